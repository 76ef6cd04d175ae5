// The memo's text store against a plain string: after every edit of a long
// run of random ones, the characters, the line count, every line's start and
// end, and the line of sampled positions must be what the string says.
#include "workbench/edit/text_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

using memo::TextStore;
using Pos = TextStore::Pos;

void ExpectSame(const TextStore& store, const std::u16string& model) {
    ASSERT_EQ(store.Size(), static_cast<Pos>(model.size()));
    ASSERT_EQ(store.Slice(0, store.Size()), model);
    std::vector<Pos> starts{0};
    for (size_t i = 0; i < model.size(); ++i) {
        if (model[i] == u'\n') starts.push_back(static_cast<Pos>(i) + 1);
    }
    ASSERT_EQ(store.LineCount(), static_cast<Pos>(starts.size()));
    // Every line of a short text, about a hundred of a long one.
    for (size_t line = 0; line < starts.size(); line += 1 + starts.size() / 100) {
        const Pos end = line + 1 < starts.size() ? starts[line + 1] - 1 : store.Size();
        ASSERT_EQ(store.LineStart(static_cast<Pos>(line)), starts[line]) << line;
        ASSERT_EQ(store.LineEnd(static_cast<Pos>(line)), end) << line;
    }
    for (Pos at = 0; at <= store.Size(); at += 1 + store.Size() / 50) {
        const auto line = std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1;
        ASSERT_EQ(store.LineOf(at), line) << at;
        if (at < store.Size()) {
            ASSERT_EQ(store.At(at), model[static_cast<size_t>(at)]) << at;
        }
    }
}

TEST(TextStore, RandomEditsMatchAPlainString) {
    std::mt19937 random(20261214);
    TextStore store;
    std::u16string model;
    const auto somePosition = [&] {
        return std::uniform_int_distribution<Pos>(0, static_cast<Pos>(model.size()))(random);
    };
    for (int round = 0; round < 600; ++round) {
        const int what = std::uniform_int_distribution<int>(0, 9)(random);
        if (what < 6) {
            // Insertions of every size: a key, a line, a paste past a piece.
            const size_t sizes[] = {1, 2, 17, 300, 5000, 9000};
            const size_t size = sizes[std::uniform_int_distribution<int>(0, 5)(random)];
            std::u16string text;
            for (size_t i = 0; i < size; ++i) {
                const int c = std::uniform_int_distribution<int>(0, 5)(random);
                text.push_back(c == 0 ? u'\n' : static_cast<char16_t>(u'a' + c));
            }
            const Pos at = somePosition();
            store.Insert(at, text);
            model.insert(static_cast<size_t>(at), text);
        } else {
            Pos from = somePosition(), to = somePosition();
            if (from > to) std::swap(from, to);
            if (what == 9) to = std::min<Pos>(to, from + 3);  // Backspace-sized
            store.Erase(from, to);
            model.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
        }
        ASSERT_NO_FATAL_FAILURE(ExpectSame(store, model)) << "round " << round;
    }
}

TEST(TextStore, EdgesOfTheText) {
    TextStore store;
    ExpectSame(store, u"");
    EXPECT_EQ(store.LineOf(0), 0);
    store.Append(u"\n\n");
    ExpectSame(store, u"\n\n");
    store.Insert(store.Size(), u"end");
    store.Insert(0, u"start");
    ExpectSame(store, u"start\n\nend");
    store.Erase(0, store.Size());
    ExpectSame(store, u"");
    // A text added piece by piece in order, as a file is taken.
    std::u16string model;
    for (int i = 0; i < 300; ++i) {
        const std::u16string piece(TextStore::kPiece / 2, i % 3 ? u'x' : u'\n');
        store.Append(piece);
        model += piece;
    }
    ExpectSame(store, model);
    TextStore other;
    other.Swap(store);
    ExpectSame(store, u"");
    ExpectSame(other, model);
}

}  // namespace

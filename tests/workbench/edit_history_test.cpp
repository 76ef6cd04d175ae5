// The memo's edit history over a text store, without a toolkit: which edits
// join into one step of the undo key, where undo and redo leave the caret,
// and that undoing every step and redoing them gives back each text in turn.
#include "workbench/edit/edit_history.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using memo::EditHistory;
using memo::TextStore;
using Kind = EditHistory::Kind;
using Pos = TextStore::Pos;

// A text and its history, edited as the memo edits them: the caret after
// each edit, undo and redo putting it where they say.
struct Edited {
    TextStore text;
    EditHistory history;
    Pos caret = 0, anchor = 0;

    explicit Edited(std::u16string_view start = {}) { history.Append(text, start); }
    void Replace(Pos from, Pos to, std::u16string_view with, Kind kind = Kind::Other) {
        history.Replace(text, from, to, with, kind, caret, anchor);
        caret = anchor = from + static_cast<Pos>(with.size());
    }
    void Type(std::u16string_view keys) {
        for (const char16_t key : keys) Replace(caret, caret, {&key, 1}, Kind::Typing);
    }
    void Backspace(int times) {
        for (int i = 0; i < times; ++i) Replace(caret - 1, caret, {}, Kind::Backspace);
    }
    std::u16string Undo() {
        const auto [a, c] = history.Undo(text, [](const EditHistory::Change&) {});
        anchor = a;
        caret = c;
        return All();
    }
    std::u16string Redo() {
        caret = anchor = history.Redo(text, [](const EditHistory::Change&) {});
        return All();
    }
    std::u16string All() const { return text.Slice(0, text.Size()); }
};

// The texts each undo step leaves, last step first, until none is left.
std::vector<std::u16string> Steps(Edited& edited) {
    std::vector<std::u16string> texts;
    while (edited.history.CanUndo()) texts.push_back(edited.Undo());
    return texts;
}

TEST(EditHistory, EditsJoinIntoStepsAsInQtsEditors) {
    struct Case {
        const char* what;
        std::vector<std::u16string> steps;
        void (*edit)(Edited&);
    };
    const Case cases[] = {
        {"typing is one step", {u""}, [](Edited& e) { e.Type(u"abc"); }},
        {"a line break typed is a step of its own, the next line's typing another",
         {u"ab\n", u"ab", u""},
         [](Edited& e) { e.Type(u"ab\ncd"); }},
        {"typing at the start of a line starts a step",
         {u"ab\n", u"ab", u""},
         [](Edited& e) {
             e.Type(u"ab");
             e.Replace(2, 2, u"\n");
             e.Type(u"c");
         }},
        {"typing joins after the caret went elsewhere and came back",
         {u""},
         [](Edited& e) {
             e.Type(u"ab");
             e.caret = e.anchor = 0;
             e.caret = e.anchor = 2;
             e.Type(u"c");
         }},
        {"typing elsewhere is a new step",
         {u"ab", u""},
         [](Edited& e) {
             e.Type(u"ab");
             e.caret = e.anchor = 0;
             e.Type(u"c");
         }},
        {"Backspace over the characters typed joins them",
         {u"abcd", u""},
         [](Edited& e) {
             e.Type(u"abcd");
             e.Backspace(3);
         }},
        {"Backspace joins only characters added one right after another",
         {u"x", u"xab", u"ab", u""},
         [](Edited& e) {
             e.Type(u"ab");
             e.caret = e.anchor = 0;
             e.Type(u"x");
             e.caret = e.anchor = 3;
             e.Backspace(3);
         }},
        {"typing joins a paste right after it",
         {u""},
         [](Edited& e) {
             e.Replace(0, 0, u"xy");
             e.Type(u"ab");
         }},
        {"a paste is a step of its own",
         {u"ab", u""},
         [](Edited& e) {
             e.Type(u"ab");
             e.Replace(2, 2, u"cd");
         }},
    };
    for (const Case& c : cases) {
        Edited edited;
        c.edit(edited);
        EXPECT_EQ(Steps(edited), c.steps) << c.what;
    }
}

TEST(EditHistory, AnInputMethodsEventIsOneStepThatTypingDoesNotJoinPastALineBreak) {
    Edited edited(u"abc");
    edited.caret = edited.anchor = 3;
    const size_t mark = edited.history.Changes();
    edited.Replace(1, 3, {}, Kind::Other);
    edited.Replace(1, 1, u"xy\nz", Kind::InputMethod);
    edited.history.GroupInputMethod(mark);
    edited.Type(u"q");
    EXPECT_EQ(edited.All(), u"axy\nzq");
    EXPECT_EQ(edited.Undo(), u"axy\nz");
    // The whole event goes back, the caret where it was before it (its first
    // change was not at the caret).
    EXPECT_EQ(edited.Undo(), u"abc");
    EXPECT_EQ(edited.caret, 3);
    EXPECT_FALSE(edited.history.CanUndo());
    EXPECT_EQ(edited.Redo(), u"axy\nz");
    EXPECT_EQ(edited.caret, 5);
}

TEST(EditHistory, UndoAndRedoPlaceTheCaretAndAWholeTextItsSelection) {
    Edited edited(u"hello");
    edited.caret = 5;
    edited.anchor = 1;
    TextStore other;
    other.Append(u"new");
    edited.history.ReplaceAll(edited.text, std::move(other), edited.caret, edited.anchor);
    EXPECT_EQ(edited.All(), u"new");
    edited.caret = edited.anchor = 0;
    edited.Replace(0, 1, {});
    EXPECT_EQ(edited.Undo(), u"new");
    EXPECT_EQ(edited.caret, 1);
    EXPECT_EQ(edited.Undo(), u"hello");
    EXPECT_EQ(edited.caret, 5);
    EXPECT_EQ(edited.anchor, 1);
    EXPECT_EQ(edited.Redo(), u"new");
    EXPECT_EQ(edited.caret, 0);
    // An edit forgets what there was to redo.
    edited.Replace(3, 3, u"!");
    EXPECT_FALSE(edited.history.CanRedo());
    edited.history.ClearUndo();
    EXPECT_FALSE(edited.history.CanUndo());
    EXPECT_EQ(edited.All(), u"new!");
}

TEST(EditHistory, RandomEditsUndoneAndRedoneGiveBackEveryText) {
    std::mt19937 random(20270102);
    Edited edited(u"start\ntext");
    std::vector<std::u16string> texts{edited.All()};
    const auto some = [&](Pos most) { return std::uniform_int_distribution<Pos>(0, most)(random); };
    for (int round = 0; round < 300; ++round) {
        const Pos from = some(edited.text.Size());
        const Pos to = std::min(edited.text.Size(), from + some(3));
        const std::u16string with(static_cast<size_t>(some(2)), round % 7 ? u'a' : u'\n');
        if (from == to && with.empty()) continue;
        // Each an edit of its own (a kind that joins nothing), so that each
        // is one step.
        edited.Replace(from, to, with, Kind::Other);
        texts.push_back(edited.All());
    }
    for (size_t i = texts.size() - 1; i > 0; --i) ASSERT_EQ(edited.Undo(), texts[i - 1]) << i;
    for (size_t i = 1; i < texts.size(); ++i) ASSERT_EQ(edited.Redo(), texts[i]) << i;
}

}  // namespace

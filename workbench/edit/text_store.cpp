#include "workbench/edit/text_store.h"

#include <algorithm>
#include <new>
#include <utility>

namespace memo {
namespace {

TextStore::Pos Breaks(std::u16string_view text) {
    return static_cast<TextStore::Pos>(std::count(text.begin(), text.end(), u'\n'));
}

}  // namespace

TextStore::Pos TextStore::LineStart(Pos line) const {
    if (line <= 0 || pieces_.empty()) return 0;
    if (line > breaks_) line = breaks_;
    // The piece holding the line-th LF; the line starts after it.
    const auto piece = std::partition_point(pieces_.begin(), pieces_.end(), [&](const Piece& p) {
        return p.firstLine + p.breaks < line;
    });
    Pos seen = piece->firstLine;
    for (size_t i = 0; i < piece->text.size(); ++i) {
        if (piece->text[i] == u'\n' && ++seen == line)
            return piece->start + static_cast<Pos>(i) + 1;
    }
    return size_;  // not reached while the counts are right
}

TextStore::Pos TextStore::LineEnd(Pos line) const {
    if (line >= breaks_) return size_;
    return LineStart(line + 1) - 1;
}

TextStore::Pos TextStore::LineOf(Pos at) const {
    if (pieces_.empty() || at <= 0) return 0;
    if (at >= size_) return breaks_;
    const Piece& piece = pieces_[PieceAt(at)];
    const auto end = piece.text.begin() + (at - piece.start);
    return piece.firstLine + static_cast<Pos>(std::count(piece.text.begin(), end, u'\n'));
}

char16_t TextStore::At(Pos at) const {
    const Piece& piece = pieces_[PieceAt(at)];
    return piece.text[static_cast<size_t>(at - piece.start)];
}

void TextStore::Read(Pos from, Pos to, const std::function<void(std::u16string_view)>& take) const {
    from = std::max<Pos>(from, 0);
    to = std::min(to, size_);
    if (from >= to) return;
    for (size_t k = PieceAt(from); from < to; ++k) {
        const Piece& piece = pieces_[k];
        const Pos offset = from - piece.start;
        const Pos length = std::min(to, piece.start + static_cast<Pos>(piece.text.size())) - from;
        take(std::u16string_view(piece.text)
                 .substr(static_cast<size_t>(offset), static_cast<size_t>(length)));
        from += length;
    }
}

std::u16string TextStore::Slice(Pos from, Pos to) const {
    std::u16string slice;
    slice.reserve(static_cast<size_t>(std::max<Pos>(0, std::min(to, size_) - from)));
    Read(from, to, [&](std::u16string_view part) { slice.append(part); });
    return slice;
}

void TextStore::Insert(Pos at, std::u16string_view text) {
    if (text.empty()) return;
    at = std::clamp<Pos>(at, 0, size_);
    if (pieces_.empty()) {
        pieces_ = Split({}, text, {});
        Renumber(0);
        return;
    }
    const size_t k = PieceAt(at);
    Piece& piece = pieces_[k];
    const auto offset = static_cast<size_t>(at - piece.start);
    if (static_cast<Pos>(piece.text.size() + text.size()) <= 2 * kPiece) {
        piece.text.insert(offset, text);  // unchanged if it throws
        piece.breaks += Breaks(text);
    } else {
        const std::u16string_view whole(piece.text);
        std::vector<Piece> parts = Split(whole.substr(0, offset), text, whole.substr(offset));
        pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(k) + 1,
                       std::make_move_iterator(parts.begin() + 1),
                       std::make_move_iterator(parts.end()));
        pieces_[k] = std::move(parts.front());
    }
    Renumber(k);
}

void TextStore::Erase(Pos from, Pos to) {
    from = std::max<Pos>(from, 0);
    to = std::min(to, size_);
    if (from >= to) return;
    const size_t first = PieceAt(from);
    const size_t last = PieceAt(to - 1);
    for (size_t k = first; k <= last; ++k) {
        Piece& piece = pieces_[k];
        const Pos begin = std::max(from, piece.start) - piece.start;
        const Pos end =
            std::min(to, piece.start + static_cast<Pos>(piece.text.size())) - piece.start;
        const auto cut = std::u16string_view(piece.text)
                             .substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
        piece.breaks -= Breaks(cut);
        piece.text.erase(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
    }
    // Emptied pieces go; a small one left first takes in its neighbour when
    // memory allows (it need not: pieces of any size above 0 work).
    pieces_.erase(std::remove_if(pieces_.begin() + static_cast<std::ptrdiff_t>(first),
                                 pieces_.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                                 [](const Piece& p) { return p.text.empty(); }),
                  pieces_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    size_t from_piece = first > 0 ? first - 1 : 0;
    if (from_piece + 1 < pieces_.size()) {
        Piece& small = pieces_[from_piece];
        Piece& next = pieces_[from_piece + 1];
        if (static_cast<Pos>(small.text.size() + next.text.size()) <= kPiece) {
            try {
                small.text.append(next.text);
                small.breaks += next.breaks;
                pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(from_piece) + 1);
            } catch (const std::bad_alloc&) {
            }
        }
    }
    if (pieces_.empty()) {
        size_ = 0;
        breaks_ = 0;
        return;
    }
    Renumber(std::min(from_piece, pieces_.size() - 1));
}

void TextStore::Clear() {
    std::vector<Piece>().swap(pieces_);
    size_ = 0;
    breaks_ = 0;
}

void TextStore::Swap(TextStore& other) noexcept {
    pieces_.swap(other.pieces_);
    std::swap(size_, other.size_);
    std::swap(breaks_, other.breaks_);
}

size_t TextStore::PieceAt(Pos at) const {
    const auto after = std::upper_bound(pieces_.begin(), pieces_.end(), at,
                                        [](Pos p, const Piece& piece) { return p < piece.start; });
    return after == pieces_.begin() ? 0 : static_cast<size_t>(after - pieces_.begin()) - 1;
}

void TextStore::Renumber(size_t from) {
    Pos start = 0;
    Pos line = 0;
    if (from > 0) {
        const Piece& before = pieces_[from - 1];
        start = before.start + static_cast<Pos>(before.text.size());
        line = before.firstLine + before.breaks;
    }
    for (size_t k = from; k < pieces_.size(); ++k) {
        pieces_[k].start = start;
        pieces_[k].firstLine = line;
        start += static_cast<Pos>(pieces_[k].text.size());
        line += pieces_[k].breaks;
    }
    size_ = start;
    breaks_ = line;
}

std::vector<TextStore::Piece> TextStore::Split(std::u16string_view a, std::u16string_view b,
                                               std::u16string_view c) {
    const size_t total = a.size() + b.size() + c.size();
    const size_t size = total <= 2 * kPiece ? total : static_cast<size_t>(kPiece);
    std::vector<Piece> pieces;
    pieces.reserve((total + size - 1) / size);
    const std::u16string_view parts[] = {a, b, c};
    for (std::u16string_view part : parts) {
        while (!part.empty()) {
            if (pieces.empty() || pieces.back().text.size() == size) {
                pieces.emplace_back();
                pieces.back().text.reserve(std::min(size, total - (pieces.size() - 1) * size));
            }
            Piece& piece = pieces.back();
            const size_t take = std::min(part.size(), size - piece.text.size());
            piece.text.append(part.substr(0, take));
            piece.breaks += Breaks(part.substr(0, take));
            part.remove_prefix(take);
        }
    }
    return pieces;
}

}  // namespace memo

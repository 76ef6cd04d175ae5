// The text of a memo: UTF-16 characters with LF between lines, held in
// pieces of a few thousand characters. Each piece knows how many line
// breaks it holds, so that an edit copies one piece, finding where a line
// starts or which line a position is on reads the pieces' counts and one
// piece, and a text of many millions of short lines costs little more than
// its characters. Positions count characters from the start of the text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace memo {

class TextStore {
public:
    using Pos = std::ptrdiff_t;

    Pos Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    // The lines: the line breaks plus one (an empty text is one empty line).
    Pos LineCount() const { return breaks_ + 1; }
    // Where the line (0 to LineCount() - 1) starts, and where it ends: the
    // position of its LF, or Size() for the last line.
    Pos LineStart(Pos line) const;
    Pos LineEnd(Pos line) const;
    // The line the position (0 to Size()) is on.
    Pos LineOf(Pos at) const;

    char16_t At(Pos at) const;
    // The characters from `from` to `to` as the pieces hold them, in order.
    void Read(Pos from, Pos to, const std::function<void(std::u16string_view)>& take) const;
    std::u16string Slice(Pos from, Pos to) const;

    // Each raises std::bad_alloc, the text left as it was, when memory runs
    // out.
    void Insert(Pos at, std::u16string_view text);
    void Append(std::u16string_view text) { Insert(size_, text); }
    void Erase(Pos from, Pos to);
    void Clear();
    void Swap(TextStore& other) noexcept;

    // Pieces are filled to this size when a text is added at the end, and
    // an edit that takes one past twice this size splits it.
    static constexpr Pos kPiece = 4096;

private:
    struct Piece {
        std::u16string text;
        Pos breaks = 0;     // LFs in text
        Pos start = 0;      // position of text's first character
        Pos firstLine = 0;  // LFs before it
    };

    // The piece holding the position (the last one for Size()).
    size_t PieceAt(Pos at) const;
    // Counts and starts again from piece `from` on.
    void Renumber(size_t from);
    // The pieces that hold a + b + c, each at most 2 * kPiece long.
    static std::vector<Piece> Split(std::u16string_view a, std::u16string_view b,
                                    std::u16string_view c);

    std::vector<Piece> pieces_;
    Pos size_ = 0;
    Pos breaks_ = 0;
};

}  // namespace memo

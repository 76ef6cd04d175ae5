// UTF-16 code units and code points: surrogate tests, pairing and splitting,
// and a code point's UTF-8 bytes.
#pragma once

namespace utf16 {

constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit < 0xE000; }
constexpr bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit < 0xE000; }

// The code point of a high and a low surrogate.
constexpr char32_t Combine(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// Appends a code point as one or two code units to `out` (anything with
// push_back of a 16-bit unit); beyond U+10FFFF, U+FFFD.
template <typename Out>
void Append(Out& out, char32_t code) {
    using Unit = typename Out::value_type;
    if (code > 0x10FFFF) code = 0xFFFD;
    if (code >= 0x10000) {
        code -= 0x10000;
        out.push_back(static_cast<Unit>(0xD800 + (code >> 10)));
        out.push_back(static_cast<Unit>(0xDC00 + (code & 0x3FF)));
    } else {
        out.push_back(static_cast<Unit>(code));
    }
}

// Appends a code point's UTF-8 bytes to `out` (a std::string or alike). A
// surrogate code point is encoded like any other, in three bytes.
template <typename Out>
void AppendUtf8(Out& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace utf16

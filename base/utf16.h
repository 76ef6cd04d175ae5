// UTF-16 code units and code points: surrogate tests, pairing and splitting.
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

}  // namespace utf16

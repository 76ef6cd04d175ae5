// What the fuzz targets share: a property check that stops the run, and the
// small, independent decoders the targets check the project's conversions
// against. Each target is an LLVMFuzzerTestOneInput; the same file is linked
// either with libFuzzer (the fuzz preset) or with replay_main.cpp, which feeds
// it the seed corpora and the kept findings in the ordinary test run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf16.h"
#include "platform/text.h"

// A property of the function under test. A failure says which and where,
// then aborts, which both libFuzzer and the replay report as a failed input.
#define FUZZ_CHECK(condition)                                         \
    do {                                                              \
        if (!(condition)) fuzz::Fail(#condition, __FILE__, __LINE__); \
    } while (false)

namespace fuzz {

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}

// The input's bytes taken two at a time as UTF-16 code units (little-endian);
// an odd last byte is dropped.
inline text::WideString WideFromBytes(const std::uint8_t* data, std::size_t size) {
    text::WideString out;
    out.reserve(size / 2);
    for (std::size_t i = 0; i + 1 < size; i += 2)
        out.push_back(static_cast<WideChar>(data[i] | (data[i + 1] << 8)));
    return out;
}

// True when every surrogate in the text is half of a high-low pair.
inline bool IsValidUtf16(text::WideView text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (utf16::IsHighSurrogate(text[i])) {
            if (i + 1 >= text.size() || !utf16::IsLowSurrogate(text[i + 1])) return false;
            ++i;
        } else if (utf16::IsLowSurrogate(text[i])) {
            return false;
        }
    }
    return true;
}

// The text with every unpaired surrogate replaced by `replacement`.
inline text::WideString ReplaceUnpaired(text::WideView text, WideChar replacement) {
    text::WideString out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (utf16::IsHighSurrogate(text[i]) && i + 1 < text.size() &&
            utf16::IsLowSurrogate(text[i + 1])) {
            out.push_back(text[i]);
            out.push_back(text[++i]);
        } else if (utf16::IsSurrogate(text[i])) {
            out.push_back(replacement);
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// One character of a UTF-8-like byte string, decoded generically: a lead
// byte, its continuation bytes, then the checks. `code` is -1 for a byte that
// starts no well-formed sequence (length 1 then).
struct Char {
    long code;
    std::size_t length;
};

// Decodes the character at `at`. `surrogates` admits the three-byte forms of
// U+D800..U+DFFF (the engine's encoding holds them); `nul` admits C0 80 for
// U+0000 (the engine's U+0000).
inline Char DecodeAt(std::string_view bytes, std::size_t at, bool surrogates, bool nul) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = lead < 0x80   ? 1
                         : lead < 0xC0 ? 0
                         : lead < 0xE0 ? 2
                         : lead < 0xF0 ? 3
                         : lead < 0xF8 ? 4
                                       : 0;
    if (length == 0 || at + length > bytes.size()) return {-1, 1};
    if (length == 1) return {lead, 1};
    long code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {-1, 1};
        code = (code << 6) | (byte(i) & 0x3F);
    }
    static constexpr long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] && !(nul && length == 2 && code == 0)) return {-1, 1};
    if (code > 0x10FFFF) return {-1, 1};
    if (code >= 0xD800 && code < 0xE000 && !surrogates) return {-1, 1};
    return {code, length};
}

// Strict UTF-8 (no surrogates, no overlong forms): the length of the longest
// well-formed prefix.
inline std::size_t Utf8ValidPrefix(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const Char one = DecodeAt(bytes, at, false, false);
        if (one.code < 0) break;
        at += one.length;
    }
    return at;
}

// The input bytes read as loosely as possible as a script text: UTF-8 where it
// is well-formed (surrogates included, so that unpaired ones reach the
// interpreter), each other byte as the character of that number.
inline text::WideString LooseText(std::string_view bytes) {
    text::WideString out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const Char one = DecodeAt(bytes, at, true, false);
        if (one.code < 0) {
            out.push_back(static_cast<unsigned char>(bytes[at]));
        } else {
            utf16::Append(out, static_cast<char32_t>(one.code));
        }
        at += one.length;
    }
    return out;
}

}  // namespace fuzz

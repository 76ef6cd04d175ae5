#include "reference/engine_text.h"

#include "base/utf16.h"

namespace zalref {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

using utf16::IsHighSurrogate;
using utf16::IsLowSurrogate;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one character at `at`: its code point (a surrogate stays as it is)
// and its length, or length 0 for malformed bytes.
struct Decoded {
    char32_t code;
    std::size_t length;
};

Decoded DecodeOne(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const std::size_t left = text.size() - at;
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t code = 0;
    // The smallest code that needs this many bytes. C3 A9 gives 0xE9, which is at least 0x80 and
    // passes; C1 81 gives 0x41 and is refused as a short form.
    char32_t least = 0;
    if (lead >= 0xC0 && lead < 0xE0) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        // A continuation byte with no lead before it, or F5 and above, which begin no character.
        return {0, 0};
    }
    if (left < length) return {0, 0};
    for (std::size_t i = 1; i < length; ++i) {
        if (!IsContinuation(byte(i))) return {0, 0};
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // C0 80 is the engine's U+0000; other short forms are malformed.
    if (code < least && !(length == 2 && code == 0)) return {0, 0};
    // Lead F4 can still go too far: F4 90 80 80 gives 0x110000.
    if (code > 0x10FFFF) return {0, 0};
    return {code, length};
}

}  // namespace

std::string ToEngine(text::WideView text, std::size_t* unpaired) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    std::size_t bad = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            utf16::AppendUtf8(out, utf16::Combine(unit, text[i + 1]));
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            utf16::AppendUtf8(out, kReplacement);
            ++bad;
        } else {
            utf16::AppendUtf8(out, unit);
        }
    }
    if (unpaired) *unpaired = bad;
    return out;
}

text::WideString FromEngine(std::string_view text) {
    text::WideString out;
    // Enough for any input, since no unit comes from less than one byte.
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const Decoded one = DecodeOne(text, at);
        if (one.length == 0) {
            out += kReplacement;
            // Only one byte is skipped, so a good character right after a bad byte is still found.
            // A cut-off E2 82 gives two U+FFFD.
            ++at;
            continue;
        }
        at += one.length;
        if (one.code == 0) {
            out += kReplacement;
        } else if (one.code >= 0x10000) {
            utf16::Append(out, one.code);
        } else if (IsHighSurrogate(one.code)) {
            // `at` already stands behind the high half. If no low half follows, it stays there and
            // the next character is decoded in its own turn.
            const Decoded next = at < text.size() ? DecodeOne(text, at) : Decoded{0, 0};
            if (next.length == 3 && IsLowSurrogate(next.code)) {
                out += static_cast<WideChar>(one.code);
                out += static_cast<WideChar>(next.code);
                at += next.length;
            } else {
                out += kReplacement;
            }
        } else if (IsLowSurrogate(one.code)) {
            // A low half that had a partner was consumed with it above, so this one stands alone.
            out += kReplacement;
        } else {
            out += static_cast<WideChar>(one.code);
        }
    }
    return out;
}

void AppendEscaped(std::string& out, std::string_view text, Escape how, std::size_t room) {
    const bool quoted = how == Escape::Quoted;
    const bool plain = how == Escape::LineBreaksOnly;
    // `room` limits what this call adds, the opening quote included, not the whole of `out`.
    const std::size_t start = out.size();
    const auto escape = [&out](char32_t unit) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
    };
    if (quoted) out += '"';
    std::size_t at = 0;
    while (at < text.size()) {
        // Tested before each character, so an escape or a character is never cut in half, but the
        // growth may pass `room` by the last one written.
        if (out.size() - start > room) return;
        const Decoded one = DecodeOne(text, at);
        if (one.length == 0) {  // malformed: passed on, read as U+FFFD later
            out += text[at++];
            continue;
        }
        const char32_t code = one.code;
        if (IsHighSurrogate(code)) {
            const Decoded next =
                at + one.length < text.size() ? DecodeOne(text, at + one.length) : Decoded{0, 0};
            if (next.length == 3 && IsLowSurrogate(next.code)) {
                // Both halves pass unchanged; taken one at a time, each would be escaped as
                // unpaired.
                out.append(text.substr(at, one.length + next.length));
                at += one.length + next.length;
                continue;
            }
        }
        switch (plain ? 0 : code) {
            case '"':
                // Without surrounding quotes a quote mark ends nothing and needs no escape; a
                // backslash is still doubled.
                out += quoted ? "\\\"" : "\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x2028 ||
                    code == 0x2029 || utf16::IsSurrogate(code)) {
                    escape(code);
                } else {
                    out.append(text.substr(at, one.length));
                }
        }
        at += one.length;
    }
    if (quoted) out += '"';
}

std::size_t CharBoundary(std::string_view text, std::size_t bytes) {
    if (bytes >= text.size()) return text.size();
    // text[end] is the first byte left out; while it continues a character, the cut moves back.
    // For 61 C3 A9 and 2 bytes, A9 is such a byte, so the result is 1.
    std::size_t end = bytes;
    while (end > 0 && IsContinuation(static_cast<unsigned char>(text[end]))) --end;
    return end;
}

}  // namespace zalref

// The reference interpreter's texts (reference/engine_text): UTF-16 to the
// engine's encoding and back, the escaping of listing entries, and the
// character boundary that a cut text ends on.
//
// The first input byte chooses the escaping (Quoted, Bare, LineBreaksOnly)
// and the room it has (unlimited, or a small number of bytes); the rest is
// taken both as UTF-16 and as the engine's bytes.
//
// Properties: ToEngine counts the unpaired surrogates it replaces; FromEngine gives valid UTF-16
// without U+0000, and the two give back valid text unchanged (U+0000 and unpaired surrogates as
// U+FFFD). An escaped text leaves nothing that breaks or hides a line (C0 and C1 controls, DEL,
// U+0000, U+2028, U+2029, an unpaired surrogate) and, quoted or bare, unescapes to the text itself,
// or to a prefix of it when it was cut for lack of room, within a character's escape of the room.
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/support.h"
#include "reference/engine_text.h"

namespace {

using text::WideString;
using text::WideView;

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

void CheckRoundTrip(WideView text) {
    std::size_t unpaired = 99;
    const std::string engine = zalref::ToEngine(text, &unpaired);
    const WideString clean = fuzz::ReplaceUnpaired(text, 0xFFFD);
    std::size_t replaced = 0;
    for (std::size_t i = 0; i < clean.size(); ++i)
        replaced += clean[i] == 0xFFFD && text[i] != 0xFFFD;
    // A pair keeps its two units, so clean and text line up unit by unit.
    FUZZ_CHECK(clean.size() == text.size());
    FUZZ_CHECK(unpaired == replaced);
    FUZZ_CHECK(engine.size() <= 3 * text.size());
    WideString expected = clean;
    for (WideChar& c : expected)
        if (c == 0) c = 0xFFFD;
    FUZZ_CHECK(zalref::FromEngine(engine) == expected);
}

void CheckFromEngine(std::string_view bytes) {
    const WideString text = zalref::FromEngine(bytes);
    FUZZ_CHECK(fuzz::IsValidUtf16(text));
    FUZZ_CHECK(text.find(u'\0') == WideString::npos);
    FUZZ_CHECK(zalref::FromEngine(zalref::ToEngine(text)) == text);
    if (fuzz::Utf8ValidPrefix(bytes) == bytes.size() && bytes.find('\0') == std::string_view::npos)
        FUZZ_CHECK(text == fuzz::LooseText(bytes));
}

// Nothing in the engine's bytes that would break or hide a line.
void CheckOneLine(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const fuzz::Char one = fuzz::DecodeAt(bytes, at, true, true);
        const long c = one.code;
        FUZZ_CHECK(c < 0 || (c >= 0x20 && !(c >= 0x7F && c < 0xA0) && c != 0x2028 && c != 0x2029));
        if (c >= 0xD800 && c < 0xDC00) {
            const fuzz::Char next = fuzz::DecodeAt(bytes, at + 3, true, true);
            FUZZ_CHECK(at + 3 < bytes.size() && next.code >= 0xDC00 && next.code < 0xE000);
            at += 3;
        } else {
            FUZZ_CHECK(!(c >= 0xDC00 && c < 0xE000));
        }
        at += one.length;
    }
}

// The text an escaped one stands for: \" \\ \n \r \t and \uXXXX (in the
// engine's encoding) undone; nothing when an escape is cut or unknown.
std::optional<std::string> Unescape(std::string_view escaped) {
    std::string out;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\') {
            out += escaped[i];
            continue;
        }
        if (i + 1 >= escaped.size()) return std::nullopt;
        const char next = escaped[++i];
        if (next == 'u') {
            if (i + 4 >= escaped.size()) return std::nullopt;
            for (std::size_t k = 1; k <= 4; ++k)
                if (!std::isxdigit(static_cast<unsigned char>(escaped[i + k]))) return std::nullopt;
            const auto code = static_cast<char32_t>(
                std::stoul(std::string(escaped.substr(i + 1, 4)), nullptr, 16));
            i += 4;
            if (code == 0) {
                out += "\xC0\x80";
            } else {
                utf16::AppendUtf8(out, code);
            }
            continue;
        }
        if (next != '"' && next != '\\' && next != 'n' && next != 'r' && next != 't')
            return std::nullopt;
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
    }
    return out;
}

void CheckEscaped(std::string_view text, zalref::Escape how, std::size_t room) {
    // A zero byte, which the engine never holds, is escaped as its U+0000.
    std::string bytes;
    for (const char c : text)
        bytes += c == '\0' ? std::string_view("\xC0\x80") : std::string_view(&c, 1);
    std::string out = "x";
    zalref::AppendEscaped(out, text, how, room);
    FUZZ_CHECK(out.starts_with("x"));
    std::string_view escaped = std::string_view(out).substr(1);
    CheckOneLine(escaped);
    if (room != std::string::npos) FUZZ_CHECK(escaped.size() <= room + 7);
    if (how == zalref::Escape::LineBreaksOnly) return;
    if (how == zalref::Escape::Quoted) {
        FUZZ_CHECK(escaped.starts_with('"'));
        escaped.remove_prefix(1);
        // Whole, it ends with the closing quote.
        if (escaped.ends_with('"') && Unescape(escaped.substr(0, escaped.size() - 1)) == bytes)
            return;
    } else if (Unescape(escaped) == bytes) {
        return;
    }
    // Cut: only for lack of room, and then a prefix of the text.
    FUZZ_CHECK(room != std::string::npos);
    const std::optional<std::string> cut = Unescape(escaped);
    FUZZ_CHECK(cut && bytes.starts_with(*cut));
}

void CheckBoundary(std::string_view bytes, std::size_t limit) {
    const std::size_t end = zalref::CharBoundary(bytes, limit);
    if (limit >= bytes.size()) {
        FUZZ_CHECK(end == bytes.size());
        return;
    }
    FUZZ_CHECK(end <= limit);
    FUZZ_CHECK(end == 0 || !IsContinuation(bytes[end]));
    for (std::size_t i = end + 1; i <= limit; ++i) FUZZ_CHECK(IsContinuation(bytes[i]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t choice = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    CheckRoundTrip(fuzz::WideFromBytes(data + 1, size - 1));
    CheckFromEngine(bytes);
    static constexpr zalref::Escape kHow[] = {zalref::Escape::Quoted, zalref::Escape::Bare,
                                              zalref::Escape::LineBreaksOnly};
    const std::size_t room = (choice & 0x80) ? std::string::npos : (choice >> 2) & 0x1F;
    CheckEscaped(bytes, kHow[(choice & 3) % 3], room);
    CheckBoundary(bytes, choice);
    return 0;
}

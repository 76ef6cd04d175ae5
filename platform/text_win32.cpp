// Text conversion with the Windows API: UTF-8 and the ANSI code page.
#include <windows.h>

#include <algorithm>
#include <climits>

#include "base/utf16.h"
#include "platform/system_error_win32.h"
#include "platform/text.h"

namespace text {
namespace {

// Input taken per call when a text is converted in pieces: 64 KiB of UTF-16.
constexpr size_t kPieceUnits = 32 * 1024;

// The flags a conversion to `codePage` takes: no best-fit mapping, so that a
// character the code page lacks becomes its default character. UTF-8 (which
// Windows may use as the ANSI code page) accepts no such flag and lacks no
// character; an unpaired surrogate becomes U+FFFD there.
DWORD NarrowFlags(UINT codePage) { return codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS; }

// How many units of `text` a piece that starts there takes: at most
// kPieceUnits, never ending between the two halves of a surrogate pair.
size_t PieceLength(WideView text) {
    if (text.size() <= kPieceUnits) return text.size();
    size_t length = kPieceUnits;
    if (utf16::IsHighSurrogate(text[length - 1]) && utf16::IsLowSurrogate(text[length])) --length;
    return length;
}

// Converts `text` (at most kPieceUnits units) into `out` from `at`, growing
// it as needed; returns the number of bytes written.
size_t Convert(UINT codePage, WideView text, Bytes& out, size_t at) {
    if (text.empty()) return 0;
    // A character past U+FFFF (a surrogate pair) is one character, which no
    // ANSI code page has: one "?", where the system writes one for each of
    // its two units.
    const auto paired = [](WideChar high, WideChar low) {
        return utf16::IsHighSurrogate(high) && utf16::IsLowSurrogate(low);
    };
    WideString single;
    if (codePage != CP_UTF8 && std::adjacent_find(text.begin(), text.end(), paired) != text.end()) {
        single.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            const bool pair = i + 1 < text.size() && paired(text[i], text[i + 1]);
            single.push_back(pair ? u'?' : text[i]);
            if (pair) ++i;
        }
        text = single;
    }
    const DWORD flags = NarrowFlags(codePage);
    const int length = static_cast<int>(text.size());
    const int size =
        WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) throw platform_win32::Failure("text conversion failed");
    if (out.size() < at + static_cast<size_t>(size)) out.resize(at + static_cast<size_t>(size));
    WideCharToMultiByte(codePage, flags, text.data(), length, out.data() + at, size, nullptr,
                        nullptr);
    return static_cast<size_t>(size);
}

// Converts the whole text in pieces; each piece is handed to `write`, or
// appended to `out` when there is no `write`.
void Run(UINT codePage, WideView text, Bytes& out, const PieceSink* write) {
    size_t done = 0;
    while (!text.empty()) {
        const size_t length = PieceLength(text);
        const size_t size = Convert(codePage, text.substr(0, length), out, write ? 0 : done);
        if (write) {
            (*write)(std::string_view(out.data(), size));
        } else {
            done += size;
        }
        text.remove_prefix(length);
    }
    if (!write) out.resize(done);
}

}  // namespace

void UseUserLocale() {}

std::string ToUtf8(WideView text) {
    Bytes bytes;
    Run(CP_UTF8, text, bytes, nullptr);
    return std::string(bytes.data(), bytes.size());
}

WideString FromUtf8(std::string_view text) {
    WideString out;
    if (text.empty()) return out;
    if (text.size() > INT_MAX) throw platform_win32::Failure("text too long to convert");
    const int length = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    if (size <= 0) throw platform_win32::Failure("text conversion failed");
    out.resize(static_cast<size_t>(size));
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), size);
    return out;
}

void ToLocale(WideView text, Bytes& out) {
    Run(GetACP(), text, out, nullptr);
    out.push_back('\0');
}

void ToLocale(WideView text, Bytes& buffer, const PieceSink& write) {
    Run(GetACP(), text, buffer, &write);
}

}  // namespace text

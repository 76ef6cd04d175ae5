// Text conversion with the Windows API: UTF-8 and the ANSI code page.
#include <windows.h>

#include <stdexcept>

#include "platform/text.h"

namespace text {
namespace {

std::string Narrow(UINT codePage, DWORD flags, WideView text) {
    std::string out;
    if (text.empty()) return out;
    const int length = static_cast<int>(text.size());
    const int size =
        WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) throw std::runtime_error("text conversion failed");
    out.resize(static_cast<size_t>(size));
    WideCharToMultiByte(codePage, flags, text.data(), length, out.data(), size, nullptr, nullptr);
    return out;
}

}  // namespace

void UseUserLocale() {}

std::string ToUtf8(WideView text) { return Narrow(CP_UTF8, 0, text); }

WideString FromUtf8(std::string_view text) {
    WideString out;
    if (text.empty()) return out;
    const int length = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    if (size <= 0) throw std::runtime_error("text conversion failed");
    out.resize(static_cast<size_t>(size));
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), size);
    return out;
}

void ToLocale(WideView text, Bytes& out) {
    const std::string narrow = Narrow(CP_ACP, WC_NO_BEST_FIT_CHARS, text);
    out.assign(narrow.begin(), narrow.end());
    out.push_back('\0');
}

}  // namespace text

// The system's wording of a Win32 error code, for the Windows services'
// messages, and what they throw when the system fails them.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

#include "platform/text.h"

namespace platform_win32 {

// A failure the system reported, its description a fixed text. Not
// std::runtime_error: that one's copy-on-write string brings some 40 KB of
// the runtime library's string code into each Windows program.
class Failure : public std::exception {
public:
    explicit Failure(const char* what) noexcept : what_(what) {}
    const char* what() const noexcept override { return what_; }

private:
    const char* what_;
};

// In UTF-8, without the final period and line break; "system error N" when
// the system has no wording for it.
inline std::string Describe(DWORD code) {
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::string text;
    if (length > 0 && message) {
        text::WideView view(message, length);
        while (!view.empty() && (view.back() == L'\n' || view.back() == L'\r' ||
                                 view.back() == L' ' || view.back() == L'.'))
            view.remove_suffix(1);
        text = text::ToUtf8(view);
    }
    if (message) LocalFree(message);
    if (text.empty()) text = "system error " + std::to_string(code);
    return text;
}

}  // namespace platform_win32

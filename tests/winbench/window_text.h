// A control's whole text read from another process, for the test programs
// that run under Wine (the driver, the edit probe): none when the program
// does not answer within the patience given (milliseconds).
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

namespace winbench_text {

inline std::optional<std::wstring> WindowText(HWND control, UINT patience) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, patience,
                             &length)) {
        return std::nullopt;
    }
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(control, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, patience, &copied);
    text.resize(copied);
    return text;
}

}  // namespace winbench_text

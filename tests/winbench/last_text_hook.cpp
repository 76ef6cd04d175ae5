// A hook DLL that the driver puts into zalbench.exe: when a control is
// destroyed, which happens only after the window's close handler has run, it
// writes the control's last text (UTF-8) to the file named by the environment
// variable WINBENCH_LAST_TEXTS, one "<control id>=<text>" line per control,
// \r and \n escaped. The text a close handler adds is seen no other way.
#include <windows.h>

#include <cstdio>
#include <string>

extern "C" __declspec(dllexport) LRESULT CALLBACK
    LastTextHook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_DESTROY && GetParent(call->hwnd)) {
        wchar_t file[MAX_PATH];
        if (GetEnvironmentVariableW(L"WINBENCH_LAST_TEXTS", file, MAX_PATH) > 0) {
            const int length = GetWindowTextLengthW(call->hwnd);
            std::wstring text(static_cast<size_t>(length) + 1, L'\0');
            text.resize(static_cast<size_t>(GetWindowTextW(call->hwnd, text.data(), length + 1)));
            std::wstring line = std::to_wstring(GetDlgCtrlID(call->hwnd)) + L"=";
            for (const wchar_t c : text) {
                if (c == L'\r') {
                    line += L"\\r";
                } else if (c == L'\n') {
                    line += L"\\n";
                } else {
                    line += c;
                }
            }
            line += L"\n";
            const int size =
                WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr,
                                    0, nullptr, nullptr);
            std::string bytes(static_cast<size_t>(size), '\0');
            WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()),
                                bytes.data(), size, nullptr, nullptr);
            if (FILE* out = _wfopen(file, L"ab")) {
                std::fwrite(bytes.data(), 1, bytes.size(), out);
                std::fclose(out);
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A hook DLL that the driver puts into zalbench.exe, to see and to time from
// inside the program what cannot be seen or timed well from outside:
//
// - When a control is destroyed, which happens only after the window's close
//   handler has run, it appends the control's last text (UTF-8) to the file
//   named by the environment variable WINBENCH_LAST_TEXTS, one
//   "<control id>=<text>" line per control, \r and \n escaped. The text a
//   close handler adds is seen no other way.
// - The registered message "WinbenchTime" sent to the main window times, on
//   the program's own thread, a click on the control whose ID is wParam
//   (lParam 0), or setting the text of the file named by the environment
//   variable WINBENCH_TEXT (UTF-8) into that control in one WM_SETTEXT
//   (lParam 1). The milliseconds are appended as one line to the file named
//   by WINBENCH_TIMES. (A text sent from another process would be copied
//   between the processes on the way, which is not what is measured.)
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::wstring Environment(const wchar_t* name) {
    wchar_t value[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

std::wstring Wide(const std::string& bytes) {
    std::wstring text(bytes.size(), L'\0');
    text.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, bytes.data(),
                                                        static_cast<int>(bytes.size()), text.data(),
                                                        static_cast<int>(text.size()))));
    return text;
}

void Append(const std::wstring& file, const std::string& bytes) {
    if (file.empty()) return;
    if (FILE* out = _wfopen(file.c_str(), L"ab")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
}

void SaveLastText(HWND control) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), length + 1)));
    std::wstring line = std::to_wstring(GetDlgCtrlID(control)) + L"=";
    for (const wchar_t c : text) {
        if (c == L'\r') {
            line += L"\\r";
        } else if (c == L'\n') {
            line += L"\\n";
        } else {
            line += c;
        }
    }
    Append(Environment(L"WINBENCH_LAST_TEXTS"), Utf8(line + L"\n"));
}

void Time(HWND window, int id, bool setText) {
    const HWND control = GetDlgItem(window, id);
    std::wstring text;
    if (setText) {
        std::ifstream in(Environment(L"WINBENCH_TEXT").c_str(), std::ios::binary);
        text = Wide(std::string((std::istreambuf_iterator<char>(in)), {}));
    }
    const auto start = std::chrono::steady_clock::now();
    if (setText) {
        SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    } else {
        SendMessageW(control, BM_CLICK, 0, 0);
    }
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;
    Append(Environment(L"WINBENCH_TIMES"), std::to_string(elapsed.count()) + "\n");
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    WinbenchHook(int code, WPARAM wParam, LPARAM lParam) {
    static const UINT time = RegisterWindowMessageW(L"WinbenchTime");
    if (code == HC_ACTION) {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (call->message == WM_DESTROY && GetParent(call->hwnd)) SaveLastText(call->hwnd);
        if (time != 0 && call->message == time) {
            Time(call->hwnd, static_cast<int>(call->wParam), call->lParam != 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

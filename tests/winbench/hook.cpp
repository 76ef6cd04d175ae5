// A hook DLL that the driver puts into zalbench.exe, to see, to time and to
// do from inside the program what cannot be seen, timed or done well from
// outside. Answers are appended as lines to the file named by the
// environment variable WINBENCH_REPORT.
//
// - When a control is destroyed, which happens only after the window's close
//   handler has run: "<control id>=<its last text>" (\r and \n escaped). The
//   text a close handler adds is seen no other way.
// - "WinbenchTime" sent to the main window times, on the program's own
//   thread, a click on the control whose ID is wParam (lParam 0), or setting
//   the text of the file named by WINBENCH_TEXT (UTF-8) into that control in
//   one WM_SETTEXT (lParam 1): "ms=<milliseconds>". (A text sent from another
//   process would be copied between the processes on the way, which is not
//   what is measured.)
// - "WinbenchFont" with a control ID in wParam: "font=<height> <face>" of the
//   font the control uses.
// - "WinbenchDpi" with a DPI in wParam: tells the window that it moved to a
//   monitor of that DPI (WM_DPICHANGED), suggesting the size that keeps its
//   client area's logical size, as Windows does.
// - "WinbenchDrop": drops the file named in the file named by WINBENCH_DROP
//   (UTF-8) on the window, as the shell does (WM_DROPFILES; the window frees
//   the drop).
// - "WinbenchMenu": the window's menu bar as the system holds it (a menu is
//   read only by its own process under Wine): "rows=<the lines the bar
//   takes>"; for each menu "menu=<caption>" and for each of its items
//   "item=<menu>.<item> <enabled|grayed|separator> <text>" (\t escaped);
//   then "open=<the menu whose popup shows, or -1>".
// - "WinbenchGrey" and "WinbenchChoose" with (menu << 8) | item in wParam:
//   grey the item out (EnableMenuItem), or post the window the item's
//   WM_COMMAND, as choosing it in the menu does.
#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/winbench/utf8.h"

namespace {

// The variable's value, whatever its length; empty when it is not set.
std::wstring Environment(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::wstring();
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    if (length == 0 || length >= size) return std::wstring();
    value.resize(length);
    return value;
}

using winbench_text::Utf8;
using winbench_text::Wide;

void Append(const std::wstring& file, const std::string& bytes) {
    if (file.empty()) return;
    if (FILE* out = _wfopen(file.c_str(), L"ab")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
}

void Report(const std::string& line) { Append(Environment(L"WINBENCH_REPORT"), line + "\n"); }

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
    Report(Utf8(line));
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
    Report("ms=" + std::to_string(elapsed.count()));
}

void ReportFont(HWND window, int id) {
    LOGFONTW font = {};
    const auto handle =
        reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(window, id), WM_GETFONT, 0, 0));
    if (!handle || !GetObjectW(handle, sizeof font, &font)) return Report("font=none");
    Report("font=" + std::to_string(font.lfHeight) + " " + Utf8(font.lfFaceName));
}

void ChangeDpi(HWND window, UINT dpi) {
    using GetDpi = UINT(WINAPI*)(HWND);
    const auto getDpi = reinterpret_cast<GetDpi>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    const int old = getDpi ? static_cast<int>(getDpi(window)) : 96;
    RECT outer, client;
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    const int frameWidth = (outer.right - outer.left) - client.right;
    const int frameHeight = (outer.bottom - outer.top) - client.bottom;
    RECT suggested = outer;
    suggested.right = outer.left + MulDiv(client.right, static_cast<int>(dpi), old) + frameWidth;
    suggested.bottom = outer.top + MulDiv(client.bottom, static_cast<int>(dpi), old) + frameHeight;
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

void DropFile(HWND window) {
    std::ifstream in(Environment(L"WINBENCH_DROP").c_str(), std::ios::binary);
    const std::wstring name = Wide(std::string((std::istreambuf_iterator<char>(in)), {}));
    // The names follow the header, each ended by a NUL, the list by another.
    const size_t size = sizeof(DROPFILES) + (name.size() + 2) * sizeof(wchar_t);
    const HGLOBAL memory = GlobalAlloc(GHND, size);
    if (!memory) return Report("drop=out of memory");
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* names = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES));
    std::copy(name.begin(), name.end(), names);
    GlobalUnlock(memory);
    SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

// Tabs and backslashes escaped, as the driver writes texts.
std::string Escaped(const std::wstring& text) {
    std::string out;
    for (const char c : Utf8(text)) {
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out;
}

std::wstring MenuText(HMENU menu, UINT item) {
    wchar_t text[256] = {};
    GetMenuStringW(menu, item, text, 256, MF_BYPOSITION);
    return text;
}

// EnumThreadWindows' callback: keeps, in the HMENU at `into`, the menu of a
// visible popup menu window of the thread.
BOOL CALLBACK FindOpenMenu(HWND window, LPARAM into) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (std::wstring(name) != L"#32768" || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HMENU*>(into) =
        reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
    return FALSE;
}

void ReportMenu(HWND window) {
    const HMENU bar = GetMenu(window);
    const int menus = bar ? GetMenuItemCount(bar) : -1;
    if (menus < 0) return Report("rows=0");
    std::vector<LONG> tops;
    for (int m = 0; m < menus; ++m) {
        RECT bounds = {};
        if (GetMenuItemRect(window, bar, static_cast<UINT>(m), &bounds) &&
            std::find(tops.begin(), tops.end(), bounds.top) == tops.end()) {
            tops.push_back(bounds.top);
        }
    }
    Report("rows=" + std::to_string(tops.size()));
    HMENU open = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindOpenMenu, reinterpret_cast<LPARAM>(&open));
    int opened = -1;
    for (int m = 0; m < menus; ++m) {
        Report("menu=" + Escaped(MenuText(bar, static_cast<UINT>(m))));
        const HMENU popup = GetSubMenu(bar, m);
        if (popup && popup == open) opened = m;
        const int items = popup ? GetMenuItemCount(popup) : 0;
        for (int i = 0; i < items; ++i) {
            const UINT state = GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION);
            const char* shown = (state & MF_SEPARATOR) ? "separator"
                                : (state & MF_GRAYED)  ? "grayed"
                                                       : "enabled";
            Report("item=" + std::to_string(m) + "." + std::to_string(i) + " " + shown + " " +
                   Escaped(MenuText(popup, static_cast<UINT>(i))));
        }
    }
    Report("open=" + std::to_string(opened));
}

// The item at (menu << 8) | item: greyed out, or its command posted.
void ToMenuItem(HWND window, int place, bool choose) {
    const HMENU popup = GetSubMenu(GetMenu(window), place >> 8);
    const auto item = static_cast<UINT>(place & 0xFF);
    if (!choose) {
        EnableMenuItem(popup, item, MF_BYPOSITION | MF_GRAYED);
        return;
    }
    const UINT id = GetMenuItemID(popup, static_cast<int>(item));
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    WinbenchHook(int code, WPARAM wParam, LPARAM lParam) {
    static const UINT time = RegisterWindowMessageW(L"WinbenchTime");
    static const UINT font = RegisterWindowMessageW(L"WinbenchFont");
    static const UINT dpi = RegisterWindowMessageW(L"WinbenchDpi");
    static const UINT drop = RegisterWindowMessageW(L"WinbenchDrop");
    static const UINT menu = RegisterWindowMessageW(L"WinbenchMenu");
    static const UINT grey = RegisterWindowMessageW(L"WinbenchGrey");
    static const UINT choose = RegisterWindowMessageW(L"WinbenchChoose");
    if (code == HC_ACTION) {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        const int id = static_cast<int>(call->wParam);
        if (call->message == WM_DESTROY && GetParent(call->hwnd)) SaveLastText(call->hwnd);
        if (time != 0 && call->message == time) Time(call->hwnd, id, call->lParam != 0);
        if (font != 0 && call->message == font) ReportFont(call->hwnd, id);
        if (dpi != 0 && call->message == dpi) ChangeDpi(call->hwnd, static_cast<UINT>(id));
        if (drop != 0 && call->message == drop) DropFile(call->hwnd);
        if (menu != 0 && call->message == menu) ReportMenu(call->hwnd);
        if (grey != 0 && call->message == grey) ToMenuItem(call->hwnd, id, false);
        if (choose != 0 && call->message == choose) ToMenuItem(call->hwnd, id, true);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

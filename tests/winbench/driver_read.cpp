// The window driver (driver.cpp). Reading the window: its controls, their texts, the focus,
// geometry and DPI, what is painted.
#include "tests/winbench/driver.h"
#include "tests/winbench/window_text.h"

namespace winbench_driver {

HWND Driver::Control(const std::string& name) const {
    if (name == "Gutter") {
        if (HWND gutter = GetDlgItem(window_, kTextGutterId)) return gutter;
        throw Failure{"no gutter"};
    }
    for (size_t i = 0; i < std::size(kControls); ++i) {
        if (Wide(name) == kControls[i]) {
            if (HWND control = GetDlgItem(window_, kFirstControlId + static_cast<int>(i))) {
                return control;
            }
            break;
        }
    }
    throw Failure{"no control " + name};
}

std::string Driver::Name(HWND control) const {
    if (!control) return "(none)";
    if (control == window_) return "(window)";
    const int id = GetDlgCtrlID(control);
    const int index = id - kFirstControlId;
    if (index >= 0 && index < static_cast<int>(std::size(kControls))) {
        return Utf8(kControls[index]);
    }
    return "(other)";
}

std::wstring Driver::Text(HWND control) const {
    std::optional<std::wstring> text = winbench_text::WindowText(control, patience);
    if (!text) throw Failure{"the program does not answer"};
    return *std::move(text);
}

void Driver::Settle(size_t inputs) {
    Foreground();
    const DWORD allowed = patience + static_cast<DWORD>(std::min<size_t>(inputs, 100000) * 50);
    for (const bool up : {false, true}) {
        INPUT marker = Key(kMarkerKey, up);
        SendInput(1, &marker, sizeof marker);
        const DWORD until = GetTickCount() + allowed;
        DWORD check = GetTickCount() + 200;
        while (((GetKeyState(kMarkerKey) & 0x8000) != 0) == up) {
            if (GetTickCount() > until) {
                throw Failure{"the program does not take input" + State()};
            }
            if (!up && GetTickCount() > check) {
                if ((GetAsyncKeyState(kMarkerKey) & 0x8000) == 0) {
                    SendInput(1, &marker, sizeof marker);
                }
                check = GetTickCount() + 200;
            }
            Sleep(5);
        }
    }
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, patience, &ignored)) {
        throw Failure{"the program does not answer"};
    }
}

std::string Driver::Describe(HWND hwnd) {
    if (!hwnd) return "none";
    wchar_t caption[128] = {}, name[64] = {};
    GetWindowTextW(hwnd, caption, 128);
    GetClassNameW(hwnd, name, 64);
    // Appended piece by piece: GCC 12 takes the concatenation of a literal
    // and this temporary for an overlapping copy (-Wrestrict).
    std::string described = "\"";
    described.append(Utf8(caption)).append("\" ").append(Utf8(name));
    if (!IsWindowVisible(hwnd)) described += " hidden";
    if (!IsWindowEnabled(hwnd)) described += " disabled";
    return described;
}

std::string Driver::State() const {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(thread_, &info);
    return " (foreground " + Describe(GetForegroundWindow()) + "; active " +
           Describe(info.hwndActive) + "; focus " + Describe(info.hwndFocus) + ")";
}

HWND Driver::InputWindow() const {
    const HWND popup = GetLastActivePopup(window_);
    const bool shown = popup && popup != window_ && IsWindowVisible(popup);
    if (!IsWindowEnabled(window_)) {
        if (shown) return popup;
        // A modal question or dialog that Wine has not activated yet (a
        // busy machine delays it, and with no window manager it may
        // never be): the last active popup is still the window.
        const HWND modal = ModalPopup();
        return modal ? modal : window_;
    }
    // A modeless dialog (Find, Replace) while it is the active window.
    return shown && GetForegroundWindow() == popup ? popup : window_;
}

HWND Driver::ModalPopup() const {
    PopupSearch search = {window_, nullptr};
    EnumThreadWindows(thread_, &Driver::IsModalPopup, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK Driver::IsModalPopup(HWND hwnd, LPARAM data) {
    auto* search = reinterpret_cast<PopupSearch*>(data);
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    if (hwnd == search->owner || GetWindow(hwnd, GW_OWNER) != search->owner ||
        !IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd) ||
        std::wstring(name) == L"tooltips_class32") {
        return TRUE;
    }
    search->found = hwnd;
    return FALSE;
}

void Driver::Foreground() {
    const HWND input = InputWindow();
    if (GetForegroundWindow() != input) SetForegroundWindow(input);
}

void Driver::Show(int how) {
    ShowWindow(window_, how);
    Settle();
}

void Driver::WaitForPaint() const {
    for (int i = 0; i < 3; ++i) {
        Ask(window_, WM_NULL);
        Sleep(100);
    }
}

void Driver::Painted(HWND control) {
    WaitForPaint();
    RECT bounds;
    GetWindowRect(control, &bounds);
    const ScreenCopy copy(bounds);
    long dark = 0;
    for (int y = 0; y < copy.height; ++y) {
        for (int x = 0; x < copy.width; ++x) {
            const unsigned char* pixel = copy.Pixel(x, y);  // blue, green, red
            if (pixel[0] + pixel[1] + pixel[2] < 3 * 85) ++dark;
        }
    }
    Say("painted=" + std::to_string(dark));
}

void Driver::ReadMenu() {
    const std::filesystem::path report(Environment(L"WINBENCH_REPORT"));
    std::error_code error;
    const auto before = std::filesystem::exists(report, error)
                            ? std::filesystem::file_size(report, error)
                            : std::uintmax_t{0};
    ToHook(L"WinbenchMenu", 0);
    std::ifstream in(report, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(before));
    std::string line;
    bool any = false;
    while (std::getline(in, line)) {
        Say(line);
        any = true;
    }
    if (!any) throw Failure{"no menu read: hook first"};
}

HWND Driver::Focus() const {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(thread_, &info)) return nullptr;
    return info.hwndFocus;
}

HWND Driver::FocusOnceThere() {
    const DWORD until = GetTickCount() + patience;
    const DWORD front = GetTickCount() + 1000;
    bool brought = false;
    HWND focus = Focus();
    while (!focus && GetTickCount() < until) {
        if (!brought && GetTickCount() > front) {
            Foreground();
            brought = true;
        }
        Sleep(10);
        focus = Focus();
    }
    return focus;
}

void Driver::Geometry() {
    RECT client;
    GetClientRect(window_, &client);
    Say("client=" + std::to_string(client.right) + " " + std::to_string(client.bottom));
    for (const wchar_t* name : kControls) {
        RECT bounds;
        const HWND control = Control(Utf8(name));
        GetWindowRect(control, &bounds);
        MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&bounds), 2);
        Say(Utf8(name) + "=" + std::to_string(bounds.left) + " " + std::to_string(bounds.top) +
            " " + std::to_string(bounds.right - bounds.left) + " " +
            std::to_string(bounds.bottom - bounds.top));
    }
}

LRESULT Driver::Ask(HWND control, UINT message, WPARAM wParam, LPARAM lParam) const {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(control, message, wParam, lParam, SMTO_ABORTIFHUNG, patience,
                             &answer)) {
        throw Failure{"the program does not answer"};
    }
    return static_cast<LRESULT>(answer);
}

void Driver::LastLine(HWND control) {
    const LRESULT last = Ask(control, EM_GETLINECOUNT) - 1;
    const LRESULT start = Ask(control, EM_LINEINDEX, static_cast<WPARAM>(last));
    const LRESULT length = Ask(control, EM_LINELENGTH, static_cast<WPARAM>(start));
    Ask(control, EM_SETSEL, static_cast<WPARAM>(start), start + length);
    Ask(control, WM_COPY);
    std::wstring line;
    if (length > 0) line = ClipboardText();
    Say("lastline=" + Escape(line));
}

std::wstring Driver::ClipboardText() {
    const DWORD until = GetTickCount() + 5000;
    while (!OpenClipboard(nullptr)) {
        if (GetTickCount() > until) throw Failure{"cannot open the clipboard"};
        Sleep(10);
    }
    std::wstring text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void Driver::View(HWND control) {
    Say("first=" + std::to_string(Ask(control, EM_GETFIRSTVISIBLELINE)));
    Say("lines=" + std::to_string(Ask(control, EM_GETLINECOUNT)));
    const LRESULT selection = Ask(control, EM_GETSEL);
    Say("selection=" + std::to_string(LOWORD(selection)) + " " + std::to_string(HIWORD(selection)));
}

SIZE Driver::Frame() const {
    RECT outer, client;
    GetWindowRect(window_, &outer);
    GetClientRect(window_, &client);
    return {(outer.right - outer.left) - client.right, (outer.bottom - outer.top) - client.bottom};
}

void Driver::Resize(const std::string& argument) {
    std::istringstream words(argument);
    int width = 0, height = 0;
    words >> width >> height;
    const SIZE frame = Frame();
    SetWindowPos(window_, nullptr, 0, 0, width + frame.cx, height + frame.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Settle();
}

void Driver::Minimum() {
    MINMAXINFO limits = {};
    Ask(window_, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    const SIZE frame = Frame();
    Say("minimum=" + std::to_string(limits.ptMinTrackSize.x - frame.cx) + " " +
        std::to_string(limits.ptMinTrackSize.y - frame.cy));
}

UINT Driver::Dpi() const {
    using GetDpi = UINT(WINAPI*)(HWND);
    const auto getDpi = reinterpret_cast<GetDpi>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    return getDpi ? getDpi(window_) : 0;
}

void Driver::Screenshot(const std::string& file) {
    WaitForPaint();
    RECT bounds;
    GetWindowRect(window_, &bounds);
    const ScreenCopy copy(bounds);
    BITMAPFILEHEADER header = {};
    header.bfType = 0x4D42;
    header.bfOffBits = sizeof header + sizeof copy.info.bmiHeader;
    header.bfSize = header.bfOffBits + static_cast<DWORD>(copy.stride * copy.height);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(&copy.info.bmiHeader), sizeof copy.info.bmiHeader);
    out.write(reinterpret_cast<const char*>(copy.bits),
              static_cast<std::streamsize>(copy.stride) * copy.height);
    if (!out) throw Failure{"cannot write " + file};
    Say("screenshot=" + std::to_string(copy.width) + " " + std::to_string(copy.height));
}

unsigned long long Driver::Picture(HWND control) {
    RECT bounds;
    GetWindowRect(control, &bounds);
    const ScreenCopy copy(bounds);
    unsigned long long sum = 1469598103934665603ull;
    for (int y = 0; y < copy.height; ++y) {
        for (int x = 0; x < copy.width; ++x) {
            const unsigned char* pixel = copy.Pixel(x, y);
            for (int i = 0; i < 3; ++i) sum = (sum ^ pixel[i]) * 1099511628211ull;
        }
    }
    return sum;
}

}  // namespace winbench_driver

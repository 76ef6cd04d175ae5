// The window driver (driver.cpp). Input as a user gives it: keys, typed text, the clipboard,
// clicks, drops, the hook's menu commands.
#include "tests/winbench/driver.h"

namespace winbench_driver {

void Driver::Attrib(const std::string& argument) {
    const size_t space = argument.rfind(' ');
    const std::wstring file = Wide(argument.substr(0, space));
    const bool readOnly = argument.substr(space + 1) == "R";
    if (!SetFileAttributesW(file.c_str(),
                            readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL)) {
        throw Failure{"cannot set the attributes of " + argument};
    }
}

void Driver::Drop(const std::string& file) {
    const DWORD size = GetEnvironmentVariableW(L"WINBENCH_DROP", nullptr, 0);
    std::wstring list(size, L'\0');
    const DWORD length = size ? GetEnvironmentVariableW(L"WINBENCH_DROP", list.data(), size) : 0;
    if (length == 0 || length >= size) throw Failure{"WINBENCH_DROP is not set"};
    list.resize(length);
    std::ofstream out(std::filesystem::path(list), std::ios::binary);
    out << file;
    out.close();
    if (!out) throw Failure{"cannot write the name to drop"};
    // Sent without waiting for the program: a question the drop raises
    // is answered by the next command.
    SendNotifyMessageW(window_, RegisterWindowMessageW(L"WinbenchDrop"), 0, 0);
    Settle();
}

INPUT Driver::Key(WORD virtualKey, bool up) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

void Driver::Send(std::vector<INPUT> inputs) {
    // Keys sent while the program has no focus go nowhere: a window just
    // started, or one whose focus Wine took away when a dialog closed,
    // has it once Wine's X driver has seen it activated.
    FocusOnceThere();
    Foreground();
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    Settle(inputs.size());
}

void Driver::Type(const std::wstring& text) {
    std::vector<INPUT> inputs;
    for (const wchar_t c : text) {
        if (c == L'\r') continue;
        if (c == L'\n') {
            inputs.push_back(Key(VK_RETURN, false));
            inputs.push_back(Key(VK_RETURN, true));
            continue;
        }
        for (const bool up : {false, true}) {
            INPUT input = {};
            input.type = INPUT_KEYBOARD;
            input.ki.wScan = c;
            input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
            inputs.push_back(input);
        }
    }
    Send(inputs);
}

void Driver::Keys(const std::string& combination) {
    const struct {
        const char* name;
        WORD modifiers[2];
        WORD key;
    } keys[] = {
        {"Tab", {}, VK_TAB},
        {"Shift+Tab", {VK_SHIFT}, VK_TAB},
        {"Ctrl+Tab", {VK_CONTROL}, VK_TAB},
        {"Ctrl+Shift+Tab", {VK_CONTROL, VK_SHIFT}, VK_TAB},
        {"Enter", {}, VK_RETURN},
        {"Ctrl+Enter", {VK_CONTROL}, VK_RETURN},
        {"Space", {}, VK_SPACE},
        {"F5", {}, VK_F5},
        {"Esc", {}, VK_ESCAPE},
        {"Backspace", {}, VK_BACK},
        {"Delete", {}, VK_DELETE},
        {"Ctrl+V", {VK_CONTROL}, 'V'},
        {"Ctrl+X", {VK_CONTROL}, 'X'},
        {"Ctrl+A", {VK_CONTROL}, 'A'},
        {"Ctrl+Z", {VK_CONTROL}, 'Z'},
        {"Ctrl+O", {VK_CONTROL}, 'O'},
        {"Ctrl+S", {VK_CONTROL}, 'S'},
        {"Ctrl+Shift+S", {VK_CONTROL, VK_SHIFT}, 'S'},
        {"Ctrl+N", {VK_CONTROL}, 'N'},
        {"Ctrl+G", {VK_CONTROL}, 'G'},
        {"Ctrl+Home", {VK_CONTROL}, VK_HOME},
        {"Ctrl+End", {VK_CONTROL}, VK_END},
        {"Ctrl+F", {VK_CONTROL}, 'F'},
        {"Ctrl+H", {VK_CONTROL}, 'H'},
        {"F3", {}, VK_F3},
        {"Shift+F3", {VK_SHIFT}, VK_F3},
        {"F8", {}, VK_F8},
        {"F1", {}, VK_F1},
        {"F10", {}, VK_F10},
        {"Alt", {}, VK_MENU},
        {"Alt+F", {VK_MENU}, 'F'},
        {"Alt+E", {VK_MENU}, 'E'},
        {"Alt+R", {VK_MENU}, 'R'},
        {"Alt+H", {VK_MENU}, 'H'},
        {"Alt+U", {VK_MENU}, 'U'},
        {"Down", {}, VK_DOWN},
        {"Right", {}, VK_RIGHT},
    };
    for (const auto& k : keys) {
        if (combination != k.name) continue;
        std::vector<INPUT> inputs;
        for (const WORD modifier : k.modifiers) {
            if (modifier) inputs.push_back(Key(modifier, false));
        }
        inputs.push_back(Key(k.key, false));
        inputs.push_back(Key(k.key, true));
        for (int i = 1; i >= 0; --i) {
            if (k.modifiers[i]) inputs.push_back(Key(k.modifiers[i], true));
        }
        return Send(inputs);
    }
    throw Failure{"unknown key " + combination};
}

void Driver::Paste(const std::wstring& text) {
    Clip(text);
    Keys("Ctrl+V");
}

void Driver::Clip(const std::wstring& text) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    if (!memory) throw Failure{"out of memory"};
    std::copy(text.c_str(), text.c_str() + text.size() + 1,
              static_cast<wchar_t*>(GlobalLock(memory)));
    GlobalUnlock(memory);
    if (!OpenClipboard(nullptr)) throw Failure{"cannot open the clipboard"};
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

void Driver::ToMenuItem(const wchar_t* message, const std::string& argument) {
    std::istringstream words(argument);
    int menu = 0, item = 0;
    if (!(words >> menu >> item)) throw Failure{"<menu> <item>"};
    ToHook(message, (menu << 8) | item);
    Settle();
}

std::wstring Driver::Environment(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    std::wstring value(size, L'\0');
    const DWORD length = size ? GetEnvironmentVariableW(name, value.data(), size) : 0;
    if (length == 0 || length >= size) throw Failure{Utf8(name) + " is not set"};
    value.resize(length);
    return value;
}

void Driver::Where(const std::string& argument) {
    std::istringstream words(argument);
    std::string name;
    int index = 0;
    words >> name >> index;
    const LRESULT at = Ask(Control(name), EM_POSFROMCHAR, static_cast<WPARAM>(index));
    Say("where=" + std::to_string(static_cast<short>(LOWORD(at))) + " " +
        std::to_string(static_cast<short>(HIWORD(at))));
}

void Driver::Write(const std::string& argument) {
    const size_t space = argument.find(' ');
    const std::string file = argument.substr(0, space);
    const std::string text =
        space == std::string::npos ? "" : Utf8(Unescape(argument.substr(space + 1)));
    std::ofstream out(std::filesystem::path(Wide(file)), std::ios::binary);
    out << text;
    if (!out) throw Failure{"cannot write " + file};
}

void Driver::Click(HWND control) {
    RECT bounds;
    GetWindowRect(control, &bounds);
    const int x = (bounds.left + bounds.right) / 2;
    const int y = (bounds.top + bounds.bottom) / 2;
    // Absolute mouse coordinates span the primary screen as 0 to 65535.
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    std::vector<INPUT> inputs(3);
    for (INPUT& input : inputs) {
        input.type = INPUT_MOUSE;
        input.mi.dx = MulDiv(x, 65536, width) + 1;
        input.mi.dy = MulDiv(y, 65536, height) + 1;
    }
    inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    Send(inputs);
}

void Driver::Hook(const std::string& dll) {
    const HMODULE module = LoadLibraryW(Wide(dll).c_str());
    const auto procedure =
        reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(module, "WinbenchHook")));
    if (!procedure || !SetWindowsHookExW(WH_CALLWNDPROC, procedure, module, thread_)) {
        throw Failure{"cannot hook " + dll};
    }
}

void Driver::ToHook(const wchar_t* name, int wParam) {
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutW(window_, RegisterWindowMessageW(name), wParam, 0, SMTO_NORMAL,
                             patience, &ignored)) {
        throw Failure{"the program does not answer"};
    }
}

void Driver::Time(const std::string& argument) {
    const size_t space = argument.find(' ');
    const std::string what = argument.substr(0, space);
    if (space == std::string::npos || (what != "click" && what != "set")) {
        throw Failure{"time click|set <control>"};
    }
    const HWND control = Control(argument.substr(space + 1));
    static const UINT message = RegisterWindowMessageW(L"WinbenchTime");
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutW(window_, message, GetDlgCtrlID(control), what == "set", SMTO_NORMAL,
                             30 * 60 * 1000, &ignored)) {
        throw Failure{"the program does not answer"};
    }
}

void Driver::Running(const std::string& typed) {
    const HWND status = Control("Status");
    WaitForPaint();
    const unsigned long long before = Picture(status);
    Foreground();
    INPUT keys[] = {Key(VK_F5, false), Key(VK_F5, true)};
    SendInput(2, keys, sizeof(INPUT));
    const DWORD until = GetTickCount() + patience;
    std::string shown;
    do {
        wchar_t content[256] = {};
        InternalGetWindowText(status, content, 256);
        shown = Utf8(content);
        if (shown == "Running...") break;
        Sleep(10);
    } while (GetTickCount() < until);
    Say("running=" + shown);
    // The screen, while the run holds the program: given a second to
    // show the new status line (a run here takes seconds).
    bool changed = false;
    for (const DWORD end = GetTickCount() + 1000; !changed && GetTickCount() < end;) {
        Sleep(50);
        changed = Picture(status) != before;
    }
    if (!typed.empty()) {
        std::vector<INPUT> held = {Key(VK_F5, false), Key(VK_F5, true), Key(VK_F5, false),
                                   Key(VK_F5, true)};
        for (const wchar_t c : Unescape(typed)) {
            for (const bool up : {false, true}) {
                INPUT input = {};
                input.type = INPUT_KEYBOARD;
                input.ki.wScan = c;
                input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
                held.push_back(input);
            }
        }
        SendInput(static_cast<UINT>(held.size()), held.data(), sizeof(INPUT));
    }
    Settle(2);
    WaitForPaint();
    const bool after = Picture(status) != before;
    Say(std::string("shown=") + (changed ? "changed" : "same") + " " +
        (after ? "changed" : "same"));
}

void Driver::DoubleClick(const std::string& argument) {
    const size_t space = argument.rfind(' ');
    const HWND control = Control(argument.substr(0, space));
    const LRESULT at =
        SendMessageW(control, EM_POSFROMCHAR, std::stoul(argument.substr(space + 1)), 0);
    POINT point = {static_cast<short>(LOWORD(at)) + 2, static_cast<short>(HIWORD(at)) + 4};
    ClientToScreen(control, &point);
    Foreground();
    SetCursorPos(point.x, point.y);
    std::vector<INPUT> inputs;
    for (int i = 0; i < 2; ++i) {
        for (const DWORD flag : {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP}) {
            INPUT input = {};
            input.type = INPUT_MOUSE;
            input.mi.dwFlags = flag;
            inputs.push_back(input);
        }
    }
    Send(inputs);
}

}  // namespace winbench_driver

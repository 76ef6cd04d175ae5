// The window driver (driver.cpp). The questions and dialogs: their captions and texts, the buttons
// pressed, the window closed or killed.
#include "tests/winbench/driver.h"

namespace winbench_driver {

std::string Driver::DialogCaption() const {
    const HWND input = InputWindow();
    if (input == window_) return "(none)";
    wchar_t caption[256] = {};
    GetWindowTextW(input, caption, 256);
    return Utf8(caption);
}

void Driver::WaitForDialog() {
    const DWORD until = GetTickCount() + patience;
    while (InputWindow() == window_) {
        if (GetTickCount() > until) throw Failure{"no dialog"};
        Sleep(20);
    }
    Settle();
    Say("dialog=" + DialogCaption());
    Say("label=" + Escape(Wide(QuestionText(InputWindow()))));
}

std::string Driver::QuestionText(HWND dialog) {
    std::string text;
    EnumChildWindows(dialog, AddStaticText, reinterpret_cast<LPARAM>(&text));
    return text;
}

BOOL CALLBACK Driver::AddStaticText(HWND child, LPARAM into) {
    wchar_t name[32] = {};
    GetClassNameW(child, name, 32);
    if (_wcsicmp(name, L"Static") != 0 || !IsWindowVisible(child)) return TRUE;
    wchar_t content[1024] = {};
    GetWindowTextW(child, content, 1024);
    if (!content[0]) return TRUE;
    auto& joined = *reinterpret_cast<std::string*>(into);
    if (!joined.empty()) joined += " | ";
    joined += Utf8(content);
    return TRUE;
}

HWND Driver::ButtonNamed(HWND dialog, const std::wstring& caption) {
    ButtonSearch search{caption};
    EnumChildWindows(dialog, StopAtButton, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK Driver::StopAtButton(HWND child, LPARAM into) {
    auto& s = *reinterpret_cast<ButtonSearch*>(into);
    wchar_t name[32] = {};
    GetClassNameW(child, name, 32);
    if (_wcsicmp(name, L"Button") != 0) return TRUE;
    wchar_t content[256] = {};
    GetWindowTextW(child, content, 256);
    std::wstring plain;
    for (const wchar_t* c = content; *c; ++c) {
        if (*c != L'&') plain += *c;
    }
    if (plain != s.caption) return TRUE;
    s.found = child;
    return FALSE;
}

void Driver::Press(const std::string& button) {
    const HWND dialog = InputWindow();
    if (dialog == window_) throw Failure{"no dialog"};
    const HWND target = ButtonNamed(dialog, Wide(button));
    if (!target) throw Failure{"no button \"" + button + "\""};
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(target), BN_CLICKED),
                        reinterpret_cast<LPARAM>(target), SMTO_ABORTIFHUNG, patience, &ignored);
    Settle();
}

void Driver::Answer(const std::string& button, bool settle) {
    const DWORD until = GetTickCount() + patience;
    while (InputWindow() == window_) {
        if (GetTickCount() > until) throw Failure{"no question"};
        Sleep(20);
    }
    Settle();
    const HWND dialog = InputWindow();
    Say("question=" + Escape(Wide(QuestionText(dialog))));
    const HWND target = ButtonNamed(dialog, Wide(button));
    if (!target) throw Failure{"no button \"" + button + "\""};
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(target), BN_CLICKED),
                 reinterpret_cast<LPARAM>(target));
    while (IsWindow(dialog) && IsWindowVisible(dialog)) {
        if (GetTickCount() > until) throw Failure{"the question stayed"};
        Sleep(20);
    }
    if (settle) Settle();
}

void Driver::Kill() {
    TerminateProcess(process_.hProcess, 9);
    WaitForSingleObject(process_.hProcess, patience);
    window_ = nullptr;
    Say("exit=killed");
}

void Driver::Close(Closing how, const std::string& answer) {
    if (how == Closing::Message) {
        PostMessageW(window_, WM_CLOSE, 0, 0);
    } else {
        Foreground();
        const WORD key = how == Closing::AltF4 ? VK_F4 : 'F';
        std::vector<INPUT> keys = {Key(VK_MENU, false), Key(key, false), Key(key, true),
                                   Key(VK_MENU, true)};
        if (how == Closing::Menu) {
            keys.push_back(Key('X', false));
            keys.push_back(Key('X', true));
        }
        SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
    }
    const DWORD until = GetTickCount() + patience;
    while (WaitForSingleObject(process_.hProcess, 20) == WAIT_TIMEOUT) {
        if (GetTickCount() > until) throw Failure{"the program did not end"};
        if (InputWindow() == window_) continue;
        if (answer.empty()) throw Failure{"a question: " + QuestionText(InputWindow())};
        Answer(answer, false);
        // Cancel keeps the window; any other answer ends the program.
        if (answer == "Cancel") {
            if (WaitForSingleObject(process_.hProcess, 1000) == WAIT_TIMEOUT) {
                Settle();
                return Say("exit=open");
            }
            break;
        }
    }
    DWORD status = 0;
    GetExitCodeProcess(process_.hProcess, &status);
    Say("exit=" + std::to_string(status));
    window_ = nullptr;
}

}  // namespace winbench_driver

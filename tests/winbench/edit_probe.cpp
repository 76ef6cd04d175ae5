// Watches the edit controls of Windows programs it starts, for tests whose
// keys come through the X server rather than from inside Wine: it gives a
// program's window the focus, tells when the program has taken the keys made
// so far, and reads the edit's text back (WM_GETTEXT).
//
// Commands come one a line on standard input, each answered by one line on
// standard output ("ok", a value, or "error=..." after which it goes on):
//
//   start <id> <command line>   run the program, wait for its first visible
//                               window; its edit is the child of that ID, or
//                               with ID 0 the first child of class Edit:
//                               "program=<n>" (from 1)
//   focus <n>                   make the program's window the foreground one
//                               and its edit the focus; "ok" once they are
//   down <n> <vk> [<ms>]        "ok" once the program has taken that key's
//   up <n> <vk> [<ms>]          press (or release) from its queue, and with
//                               it every input before it (waiting at most
//                               that long, 10 s if not given)
//   read <n>                    "text=" the edit's text, UTF-8, with \r, \n
//                               and \\ escaped
//   clear <n>                   empty the edit
//   quit                        end the programs and the probe
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/winbench/utf8.h"
#include "tests/winbench/window_text.h"

namespace {

constexpr DWORD kPatience = 10000;  // milliseconds

struct Program {
    PROCESS_INFORMATION process = {};
    HWND window = nullptr;
    HWND edit = nullptr;
    DWORD thread = 0;
};

std::vector<Program> programs;

using winbench_text::Utf8;
using winbench_text::Wide;

void Say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

struct Failure {
    std::string message;
};

struct Search {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindShown(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->process && IsWindowVisible(window) && !GetWindow(window, GW_OWNER)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

Program& Numbered(const std::string& number) {
    const size_t n = std::stoul(number);
    if (n < 1 || n > programs.size()) throw Failure{"no program " + number};
    return programs[n - 1];
}

void Start(const std::string& argument) {
    const size_t space = argument.find(' ');
    if (space == std::string::npos) throw Failure{"start <id> <command line>"};
    const int id = std::stoi(argument.substr(0, space));
    std::wstring commandLine = Wide(argument.substr(space + 1));
    Program program;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &program.process)) {
        throw Failure{"cannot start " + argument.substr(space + 1)};
    }
    WaitForInputIdle(program.process.hProcess, kPatience);
    const DWORD until = GetTickCount() + kPatience;
    while (!program.edit && GetTickCount() < until) {
        Search search = {program.process.dwProcessId, nullptr};
        EnumWindows(FindShown, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            program.window = search.found;
            program.edit = id ? GetDlgItem(search.found, id)
                              : FindWindowExW(search.found, nullptr, L"Edit", nullptr);
        }
        if (!program.edit && WaitForSingleObject(program.process.hProcess, 20) == WAIT_OBJECT_0) {
            throw Failure{"the program ended before its window showed"};
        }
    }
    if (!program.edit) throw Failure{"no window with an edit"};
    program.thread = GetWindowThreadProcessId(program.window, nullptr);
    programs.push_back(program);
    Say("program=" + std::to_string(programs.size()));
}

// The probe shares the program's input state from here on: what GetFocus
// and GetKeyState tell is the program's.
void Attach(const Program& program) {
    for (const Program& other : programs) {
        if (other.thread != program.thread) {
            AttachThreadInput(GetCurrentThreadId(), other.thread, FALSE);
        }
    }
    AttachThreadInput(GetCurrentThreadId(), program.thread, TRUE);
}

void Focus(const std::string& argument) {
    const Program& program = Numbered(argument);
    Attach(program);
    const DWORD until = GetTickCount() + kPatience;
    while (GetForegroundWindow() != program.window || GetFocus() != program.edit) {
        if (GetTickCount() > until) throw Failure{"the program's edit did not take the focus"};
        SetForegroundWindow(program.window);
        SetActiveWindow(program.window);
        SetFocus(program.edit);
        Sleep(10);
    }
    Say("ok");
}

void WaitForKey(const std::string& argument, bool down) {
    std::istringstream words(argument);
    std::string number;
    int key = 0;
    DWORD patience = kPatience;
    words >> number >> key >> patience;
    Attach(Numbered(number));
    const DWORD until = GetTickCount() + patience;
    while (((GetKeyState(key) & 0x8000) != 0) != down) {
        if (GetTickCount() > until) throw Failure{"the program did not take the key"};
        Sleep(5);
    }
    Say("ok");
}

std::wstring Text(HWND edit) {
    std::optional<std::wstring> text = winbench_text::WindowText(edit, kPatience);
    if (!text) throw Failure{"the program does not answer"};
    return *std::move(text);
}

void Read(const std::string& argument) {
    std::string out = "text=";
    for (const char c : Utf8(Text(Numbered(argument).edit))) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    Say(out);
}

void Clear(const std::string& argument) {
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutW(Numbered(argument).edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""),
                             SMTO_ABORTIFHUNG, kPatience, &ignored)) {
        throw Failure{"the program does not answer"};
    }
    Say("ok");
}

void Quit() {
    for (const Program& program : programs) {
        TerminateProcess(program.process.hProcess, 0);
        WaitForSingleObject(program.process.hProcess, kPatience);
        CloseHandle(program.process.hProcess);
        CloseHandle(program.process.hThread);
    }
    programs.clear();
}

}  // namespace

int wmain() {
    // The programs keep their state (zalbench's recovery copy) in the
    // test's folder, so that none is left in the prefix.
    if (const wchar_t* state = _wgetenv(L"WINBENCH_STATE")) {
        SetEnvironmentVariableW(L"LOCALAPPDATA", state);
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t space = line.find(' ');
        const std::string verb = line.substr(0, space);
        const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
        try {
            if (verb == "start") {
                Start(argument);
            } else if (verb == "focus") {
                Focus(argument);
            } else if (verb == "down" || verb == "up") {
                WaitForKey(argument, verb == "down");
            } else if (verb == "read") {
                Read(argument);
            } else if (verb == "clear") {
                Clear(argument);
            } else if (verb == "quit") {
                Quit();
                Say("ok");
                return 0;
            } else {
                throw Failure{"unknown command: " + verb};
            }
        } catch (const Failure& failure) {
            Say("error=" + failure.message);
        } catch (const std::exception& e) {
            Say(std::string("error=") + e.what());
        }
    }
    Quit();
    return 0;
}

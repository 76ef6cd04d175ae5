// Drives zalbench.exe as a user would, for the tests that run it under Wine:
// starts it, finds its window by caption, types and clicks through SendInput,
// and reads the controls back with WM_GETTEXT.
//
// Commands come one a line on standard input; what they read is written to
// standard output, one "name=value" line each, texts as UTF-8 with \r, \n, \t
// and \\ escaped. A command that fails writes "error=..." and ends the driver
// with status 1.
//
//   start <program>          run it (in the current folder), wait for its window
//   patience <seconds>       how long to wait for the program to answer from
//                            now on (20 seconds at start)
//   read <control>           the control's text (Text, Run, Result, Log, Stacks,
//                            Status, FileStatus; Gutter: the line numbers Text's gutter
//                            drew, a marked one with '*'; Clipboard: the
//                            clipboard's text)
//   read Menu                with the hook: the menu bar as the program holds
//                            it, in the hook's lines ("rows=", "menu=",
//                            "item=<menu>.<item> <state> <text>", "open=")
//   grey <menu> <item>       with the hook: grey the menu item out (places
//                            from 0, separators counted)
//   choose <menu> <item>     with the hook: post the window the item's
//                            WM_COMMAND, as the menu does
//   clip <text>              put the text (escapes as above) on the clipboard
//   length <control>         the length of the control's text: "length=N"
//   lastline <control>       the last line of an edit: "lastline=..."
//   hook <dll>               install the DLL's WinbenchHook in the program
//                            (see hook.cpp)
//   type <text>              type the text (escapes as above) into the focus
//   keys <key>               press a key: Tab, Shift+Tab, Ctrl+Tab,
//                            Ctrl+Shift+Tab, Enter, Space, F5, Esc, Backspace,
//                            Delete, Ctrl+Enter, Ctrl+V, Ctrl+X, Ctrl+A,
//                            Ctrl+Z, Ctrl+O, Ctrl+S, Ctrl+Shift+S, Ctrl+N,
//                            Ctrl+G, Ctrl+Home, Ctrl+End, Ctrl+F, Ctrl+H, F3,
//                            Shift+F3, F8, F1, F10, Alt (pressed and
//                            released alone), Alt+F, Alt+E, Alt+R, Alt+H,
//                            Alt+U,
//                            Down, Right
//   dialog                   wait for a dialog of the program's over the
//                            window: "dialog=<its caption>", "label=" its
//                            texts as for "answer"; the next input goes to
//                            it
//   nodialog                 "dialog=(none)" when no dialog is open over the
//                            window, else its caption (a modeless one counts
//                            while it is the active window)
//   press <button>           click the button of the dialog in front, which
//                            stays open (Find, Replace)
//   running [text]           press F5 and, while the run holds the program,
//                            read its status line without a message to it:
//                            "running=<status>", and what the screen shows of
//                            it before, during and after the run:
//                            "shown=<same|changed> <same|changed>" (during
//                            against before, after against before); with a
//                            text, then press F5 twice and type the text
//                            while the run holds it; then wait for the run to
//                            end
//   attrib <file> <R|->      make the file read-only, or writable again
//   drop <file>              with the hook: drop the file on the window
//   painted <control>        what the screen shows of the control: "painted=N"
//                            with N its pixels as dark as text
//   maximize / restore       maximise the window, or restore its size
//   paste <text>             put the text (escapes as above) on the
//                            clipboard and press Ctrl+V
//   where <control> <index>  where the control shows its character at the
//                            index: "where=X Y", in the control's client
//                            pixels
//   write <file> <text>      write the text (escapes as above) to the file,
//                            as UTF-8, e.g. to change a double's answers
//   click <control>          a left mouse click in the middle of the control
//   focus                    the control that has the keyboard focus (once
//                            one has it)
//   geometry                 the client area and each control's bounds, in
//                            device pixels: "client=W H", "<control>=L T W H"
//   dpi                      the window's DPI
//   view <control>           what an edit shows: "first=" its first visible
//                            line (a single-line edit: character), "lines=",
//                            "selection=start end"
//   resize <width> <height>  size the window for that client area (device
//                            pixels)
//   minimum                  the smallest client area the window can be sized
//                            to by the user: "minimum=W H"
//   time click <control>     with the hook installed: time a click on the
//                            control inside the program
//   time set <control>       the same for setting the text of the file named
//                            by WINBENCH_TEXT into the control (WM_SETTEXT)
//   font <control>           with the hook: report the control's font
//   dpichange <dpi>          with the hook: tell the window it moved to a
//                            monitor of that DPI
//   screenshot <file.bmp>    the window as the screen shows it, frame
//                            included, as a bitmap
//   answer <button>          wait for a question over the window, report
//                            its text ("question=..."), then click its
//                            button of that caption (without the "&"),
//                            e.g. "Don't Save"
//   doubleclick <control> <index>
//                            a double-click on the control's character at
//                            the index
//   kill                     end the program at once, as a crash would
//   use <n>                  drive the n-th program started (from 1) again;
//                            a start drives the new one, the others go on
//   sleep <seconds>          wait, the program left to itself
//   close [<button>]         close the window as the user would, report the
//                            exit status: "exit=N"; with a button, a question
//                            the close raises is answered as by "answer";
//                            after Cancel, a window still open reports
//                            "exit=open"
//   altf4 [<button>]         the same through Alt+F4
//   exit [<button>]          the same through the menu: Alt+F, then X
#include "tests/winbench/driver.h"

#include <fcntl.h>
#include <io.h>

namespace winbench_driver {

std::string Escape(const std::wstring& text) {
    std::string out;
    for (const char c : Utf8(text)) {
        switch (c) {
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::wstring Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            default:
                out += text[i];
        }
    }
    return Wide(out);
}

void Say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

Driver::~Driver() {
    for (const Program& program : programs_) {
        if (WaitForSingleObject(program.process.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(program.process.hProcess, 99);
        }
        CloseHandle(program.process.hProcess);
        CloseHandle(program.process.hThread);
    }
}

void Driver::Do(const std::string& verb, const std::string& argument) {
    if (verb == "patience") {
        patience = static_cast<DWORD>(std::stoul(argument)) * 1000;
        return;
    }
    if (verb == "start") return Start(argument);
    if (verb == "write") return Write(argument);
    if (verb == "use") return Use(std::stoul(argument));
    if (verb == "sleep") {
        Sleep(static_cast<DWORD>(std::stoul(argument)) * 1000);
        return;
    }
    if (!window_) throw Failure{"no window: start first"};
    if (verb == "read" && argument == "Menu") return ReadMenu();
    if (verb == "read" && argument == "Clipboard") {
        return Say("Clipboard=" + Escape(ClipboardText()));
    }
    if (verb == "read") return Say(argument + "=" + Escape(Text(Control(argument))));
    if (verb == "hook") return Hook(argument);
    if (verb == "type") return Type(Unescape(argument));
    if (verb == "keys") return Keys(argument);
    if (verb == "paste") return Paste(Unescape(argument));
    if (verb == "where") return Where(argument);
    if (verb == "click") return Click(Control(argument));
    if (verb == "focus") return Say("focus=" + Name(FocusOnceThere()));
    if (verb == "geometry") return Geometry();
    if (verb == "dpi") return Say("dpi=" + std::to_string(Dpi()));
    if (verb == "view") return View(Control(argument));
    if (verb == "lastline") return LastLine(Control(argument));
    if (verb == "length") {
        return Say("length=" + std::to_string(Ask(Control(argument), WM_GETTEXTLENGTH)));
    }
    if (verb == "resize") return Resize(argument);
    if (verb == "minimum") return Minimum();
    if (verb == "time") return Time(argument);
    if (verb == "font") return ToHook(L"WinbenchFont", GetDlgCtrlID(Control(argument)));
    if (verb == "dpichange") return ToHook(L"WinbenchDpi", std::stoi(argument));
    if (verb == "screenshot") return Screenshot(argument);
    if (verb == "dialog") return WaitForDialog();
    if (verb == "nodialog") return Say("dialog=" + DialogCaption());
    if (verb == "attrib") return Attrib(argument);
    if (verb == "drop") return Drop(argument);
    if (verb == "painted") return Painted(Control(argument));
    if (verb == "maximize") return Show(SW_MAXIMIZE);
    if (verb == "restore") return Show(SW_RESTORE);
    if (verb == "clip") return Clip(Unescape(argument));
    if (verb == "grey") return ToMenuItem(L"WinbenchGrey", argument);
    if (verb == "choose") return ToMenuItem(L"WinbenchChoose", argument);
    if (verb == "close") return Close(Closing::Message, argument);
    if (verb == "altf4") return Close(Closing::AltF4, argument);
    if (verb == "exit") return Close(Closing::Menu, argument);
    if (verb == "answer") return Answer(argument, true);
    if (verb == "press") return Press(argument);
    if (verb == "running") return Running(argument);
    if (verb == "doubleclick") return DoubleClick(argument);
    if (verb == "kill") return Kill();
    throw Failure{"unknown command: " + verb};
}

void Driver::Start(const std::string& program) {
    process_ = {};
    window_ = nullptr;
    std::wstring commandLine = L"\"" + Wide(program) + L"\"";
    // The program keeps its state (the recovery copy) in the case's own
    // folder, so that no case leaves one for the next.
    wchar_t folder[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
    if (length > 0 && length < MAX_PATH) {
        SetEnvironmentVariableW(L"LOCALAPPDATA", (std::wstring(folder) + L"\\state").c_str());
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process_)) {
        throw Failure{"cannot start " + program};
    }
    WaitForInputIdle(process_.hProcess, patience);
    const DWORD until = GetTickCount() + patience;
    while (!window_ && GetTickCount() < until) {
        HWND found = nullptr;
        while ((found = FindWindowExW(nullptr, found, nullptr, L"ZAL Demo"))) {
            DWORD owner = 0;
            GetWindowThreadProcessId(found, &owner);
            if (owner == process_.dwProcessId && IsWindowVisible(found)) window_ = found;
        }
        if (!window_) {
            if (WaitForSingleObject(process_.hProcess, 50) == WAIT_OBJECT_0) {
                throw Failure{"the program ended before its window showed"};
            }
        }
    }
    if (!window_) throw Failure{"no window \"ZAL Demo\""};
    thread_ = GetWindowThreadProcessId(window_, nullptr);
    programs_.push_back({process_, window_, thread_});
    AttachThreadInput(GetCurrentThreadId(), thread_, TRUE);
    SetForegroundWindow(window_);
    Settle();
}

void Driver::Use(size_t number) {
    if (number < 1 || number > programs_.size()) throw Failure{"no such program"};
    const Program& program = programs_[number - 1];
    if (WaitForSingleObject(program.process.hProcess, 0) != WAIT_TIMEOUT) {
        throw Failure{"the program ended"};
    }
    process_ = program.process;
    window_ = program.window;
    thread_ = program.thread;
    AttachThreadInput(GetCurrentThreadId(), thread_, TRUE);
    SetForegroundWindow(window_);
    Settle();
}

}  // namespace winbench_driver

using namespace winbench_driver;

int wmain() {
    // Lines end in a bare line feed, as the test reads them.
    _setmode(_fileno(stdout), _O_BINARY);
    Driver driver;
    std::string line;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
        line += buffer;
        if (line.empty() || line.back() != '\n') {
            if (!std::feof(stdin)) continue;
        }
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        const size_t space = line.find(' ');
        const std::string verb = line.substr(0, space);
        const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
        line.clear();
        if (verb.empty()) continue;
        try {
            driver.Do(verb, argument);
        } catch (const Failure& failure) {
            Say("error=" + failure.message);
            return 1;
        }
    }
    return 0;
}

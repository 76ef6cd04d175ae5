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
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Controls carry these IDs, in tab order.
const wchar_t* const kControls[] = {L"Text",   L"Run",    L"Result",    L"Log",
                                    L"Stacks", L"Status", L"FileStatus"};
constexpr int kFirstControlId = 100;
constexpr int kTextGutterId = 200;
DWORD patience = 20000;  // milliseconds for the program to answer (see "patience")
constexpr WORD kMarkerKey = VK_F24;

struct Failure {
    std::string message;
};

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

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

// What the screen shows in a rectangle, copied into a 24-bit bitmap: rows
// bottom-up, each padded to four bytes, as a .bmp file holds them.
struct ScreenCopy {
    explicit ScreenCopy(const RECT& bounds)
        : width(bounds.right - bounds.left),
          height(bounds.bottom - bounds.top),
          stride(((width * 3 + 3) / 4) * 4) {
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        screen_ = GetDC(nullptr);
        memory_ = CreateCompatibleDC(screen_);
        void* pixels = nullptr;
        bitmap_ = CreateDIBSection(screen_, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        bits = static_cast<const unsigned char*>(pixels);
        old_ = SelectObject(memory_, bitmap_);
        BitBlt(memory_, 0, 0, width, height, screen_, bounds.left, bounds.top, SRCCOPY);
        GdiFlush();
    }
    ~ScreenCopy() {
        SelectObject(memory_, old_);
        DeleteObject(bitmap_);
        DeleteDC(memory_);
        ReleaseDC(nullptr, screen_);
    }
    ScreenCopy(const ScreenCopy&) = delete;
    ScreenCopy& operator=(const ScreenCopy&) = delete;

    // The pixel at x, y from the top left: blue, green, red.
    const unsigned char* Pixel(int x, int y) const {
        return bits + static_cast<size_t>(height - 1 - y) * stride + 3 * x;
    }

    const int width, height, stride;
    BITMAPINFO info = {};
    const unsigned char* bits = nullptr;

private:
    HDC screen_ = nullptr, memory_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

class Driver {
public:
    ~Driver() {
        for (const Program& program : programs_) {
            if (WaitForSingleObject(program.process.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(program.process.hProcess, 99);
            }
            CloseHandle(program.process.hProcess);
            CloseHandle(program.process.hThread);
        }
    }

    void Do(const std::string& verb, const std::string& argument) {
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

private:
    void Start(const std::string& program) {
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
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &startup, &process_)) {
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

    void Use(size_t number) {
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

    HWND Control(const std::string& name) const {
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

    std::string Name(HWND control) const {
        if (!control) return "(none)";
        if (control == window_) return "(window)";
        const int id = GetDlgCtrlID(control);
        const int index = id - kFirstControlId;
        if (index >= 0 && index < static_cast<int>(std::size(kControls))) {
            return Utf8(kControls[index]);
        }
        return "(other)";
    }

    std::wstring Text(HWND control) const {
        DWORD_PTR length = 0;
        if (!SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, patience,
                                 &length)) {
            throw Failure{"the program does not answer"};
        }
        std::wstring text(length + 1, L'\0');
        DWORD_PTR copied = 0;
        SendMessageTimeoutW(control, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                            SMTO_ABORTIFHUNG, patience, &copied);
        text.resize(copied);
        return text;
    }

    // Waits until the program has handled the input sent so far. The driver
    // shares the program's input state; a key that nothing uses is sent after
    // that input, and the shared key state shows it down only when the
    // program took it from its queue, after everything before it.
    // A long text typed at once gets time in proportion to its length
    // (`inputs`, the key presses and releases sent before): a busy machine
    // under Wine takes tens of milliseconds for each.
    // When a window of the program takes the focus (a dialog shown, or
    // closed), Wine sets the key state to that of the X keyboard, where the
    // key was never pressed: the key shows up again although the program
    // took it. The key is then pressed anew; Wine's key state for the whole
    // screen tells that it was so reset (a key still on its way shows down
    // there).
    void Settle(size_t inputs = 0) {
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

    // A window for a message: its caption and class, whether it is shown
    // and enabled.
    static std::string Describe(HWND hwnd) {
        if (!hwnd) return "none";
        wchar_t caption[128] = {}, name[64] = {};
        GetWindowTextW(hwnd, caption, 128);
        GetClassNameW(hwnd, name, 64);
        return "\"" + Utf8(caption) + "\" " + Utf8(name) +
               (IsWindowVisible(hwnd) ? "" : " hidden") +
               (IsWindowEnabled(hwnd) ? "" : " disabled");
    }

    // Where input goes, for a failure's message.
    std::string State() const {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(thread_, &info);
        return " (foreground " + Describe(GetForegroundWindow()) + "; active " +
               Describe(info.hwndActive) + "; focus " + Describe(info.hwndFocus) + ")";
    }

    // The window that takes input: the modal dialog of the program's that
    // disabled the window, else the window (a tooltip is no dialog).
    HWND InputWindow() const {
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

    // A shown, enabled window of the program that the window owns, other
    // than a tooltip; nothing when there is none.
    struct PopupSearch {
        HWND owner;
        HWND found;
    };
    HWND ModalPopup() const {
        PopupSearch search = {window_, nullptr};
        EnumThreadWindows(thread_, &Driver::IsModalPopup, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    static BOOL CALLBACK IsModalPopup(HWND hwnd, LPARAM data) {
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

    void Foreground() {
        const HWND input = InputWindow();
        if (GetForegroundWindow() != input) SetForegroundWindow(input);
    }

    std::string DialogCaption() const {
        const HWND input = InputWindow();
        if (input == window_) return "(none)";
        wchar_t caption[256] = {};
        GetWindowTextW(input, caption, 256);
        return Utf8(caption);
    }

    void WaitForDialog() {
        const DWORD until = GetTickCount() + patience;
        while (InputWindow() == window_) {
            if (GetTickCount() > until) throw Failure{"no dialog"};
            Sleep(20);
        }
        Settle();
        Say("dialog=" + DialogCaption());
        Say("label=" + Escape(Wide(QuestionText(InputWindow()))));
    }

    static void Attrib(const std::string& argument) {
        const size_t space = argument.rfind(' ');
        const std::wstring file = Wide(argument.substr(0, space));
        const bool readOnly = argument.substr(space + 1) == "R";
        if (!SetFileAttributesW(file.c_str(),
                                readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL)) {
            throw Failure{"cannot set the attributes of " + argument};
        }
    }

    // The file's name for the hook, in the file named by WINBENCH_DROP.
    void Drop(const std::string& file) {
        const DWORD size = GetEnvironmentVariableW(L"WINBENCH_DROP", nullptr, 0);
        std::wstring list(size, L'\0');
        const DWORD length =
            size ? GetEnvironmentVariableW(L"WINBENCH_DROP", list.data(), size) : 0;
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

    void Show(int how) {
        ShowWindow(window_, how);
        Settle();
    }

    // Gives the program the time to paint what it was asked to (painting
    // comes when its queue is empty).
    void WaitForPaint() const {
        for (int i = 0; i < 3; ++i) {
            Ask(window_, WM_NULL);
            Sleep(100);
        }
    }

    // Counts the control's pixels on the screen that are darker than a
    // third of full brightness: its text and frame, none when the window's
    // background covers it.
    void Painted(HWND control) {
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

    static INPUT Key(WORD virtualKey, bool up) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = virtualKey;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        return input;
    }

    void Send(std::vector<INPUT> inputs) {
        // Keys sent while the program has no focus go nowhere: a window just
        // started, or one whose focus Wine took away when a dialog closed,
        // has it once Wine's X driver has seen it activated.
        FocusOnceThere();
        Foreground();
        SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
        Settle(inputs.size());
    }

    void Type(const std::wstring& text) {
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

    void Keys(const std::string& combination) {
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

    void Paste(const std::wstring& text) {
        Clip(text);
        Keys("Ctrl+V");
    }

    static void Clip(const std::wstring& text) {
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

    // What the hook wrote for "WinbenchMenu", line by line: the menu is the
    // program's, which another process cannot read under Wine.
    void ReadMenu() {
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

    void ToMenuItem(const wchar_t* message, const std::string& argument) {
        std::istringstream words(argument);
        int menu = 0, item = 0;
        if (!(words >> menu >> item)) throw Failure{"<menu> <item>"};
        ToHook(message, (menu << 8) | item);
        Settle();
    }

    static std::wstring Environment(const wchar_t* name) {
        const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
        std::wstring value(size, L'\0');
        const DWORD length = size ? GetEnvironmentVariableW(name, value.data(), size) : 0;
        if (length == 0 || length >= size) throw Failure{Utf8(name) + " is not set"};
        value.resize(length);
        return value;
    }

    void Where(const std::string& argument) {
        std::istringstream words(argument);
        std::string name;
        int index = 0;
        words >> name >> index;
        const LRESULT at = Ask(Control(name), EM_POSFROMCHAR, static_cast<WPARAM>(index));
        Say("where=" + std::to_string(static_cast<short>(LOWORD(at))) + " " +
            std::to_string(static_cast<short>(HIWORD(at))));
    }

    static void Write(const std::string& argument) {
        const size_t space = argument.find(' ');
        const std::string file = argument.substr(0, space);
        const std::string text =
            space == std::string::npos ? "" : Utf8(Unescape(argument.substr(space + 1)));
        std::ofstream out(std::filesystem::path(Wide(file)), std::ios::binary);
        out << text;
        if (!out) throw Failure{"cannot write " + file};
    }

    void Click(HWND control) {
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

    HWND Focus() const {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        if (!GetGUIThreadInfo(thread_, &info)) return nullptr;
        return info.hwndFocus;
    }

    // The focus, once the program has one: a window that takes the focus
    // back (after a dialog, say) has it only when Wine's X driver has seen
    // it activated, which a busy machine can delay. Without a window
    // manager, the X focus can also go nowhere when a dialog closes, and
    // Wine then takes the activation from the window that had just taken
    // it back; after a second with no focus the window is brought to the
    // front, as a window manager gives it back, and the focus is what the
    // program gives its window when activated.
    HWND FocusOnceThere() {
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

    void Geometry() {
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

    LRESULT Ask(HWND control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutW(control, message, wParam, lParam, SMTO_ABORTIFHUNG, patience,
                                 &answer)) {
            throw Failure{"the program does not answer"};
        }
        return static_cast<LRESULT>(answer);
    }

    // The last line of an edit, read on its own: a control may hold more
    // than is worth copying whole. The line is selected and copied to the
    // clipboard by the control itself: EM_GETLINE, whose buffer would cross
    // the processes, comes back cut short under the 64-bit Wine.
    void LastLine(HWND control) {
        const LRESULT last = Ask(control, EM_GETLINECOUNT) - 1;
        const LRESULT start = Ask(control, EM_LINEINDEX, static_cast<WPARAM>(last));
        const LRESULT length = Ask(control, EM_LINELENGTH, static_cast<WPARAM>(start));
        Ask(control, EM_SETSEL, static_cast<WPARAM>(start), start + length);
        Ask(control, WM_COPY);
        std::wstring line;
        if (length > 0) line = ClipboardText();
        Say("lastline=" + Escape(line));
    }

    static std::wstring ClipboardText() {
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

    void View(HWND control) {
        Say("first=" + std::to_string(Ask(control, EM_GETFIRSTVISIBLELINE)));
        Say("lines=" + std::to_string(Ask(control, EM_GETLINECOUNT)));
        const LRESULT selection = Ask(control, EM_GETSEL);
        Say("selection=" + std::to_string(LOWORD(selection)) + " " +
            std::to_string(HIWORD(selection)));
    }

    // The frame's size around the client area.
    SIZE Frame() const {
        RECT outer, client;
        GetWindowRect(window_, &outer);
        GetClientRect(window_, &client);
        return {(outer.right - outer.left) - client.right,
                (outer.bottom - outer.top) - client.bottom};
    }

    void Resize(const std::string& argument) {
        std::istringstream words(argument);
        int width = 0, height = 0;
        words >> width >> height;
        const SIZE frame = Frame();
        SetWindowPos(window_, nullptr, 0, 0, width + frame.cx, height + frame.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Settle();
    }

    void Minimum() {
        MINMAXINFO limits = {};
        Ask(window_, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        const SIZE frame = Frame();
        Say("minimum=" + std::to_string(limits.ptMinTrackSize.x - frame.cx) + " " +
            std::to_string(limits.ptMinTrackSize.y - frame.cy));
    }

    UINT Dpi() const {
        using GetDpi = UINT(WINAPI*)(HWND);
        const auto getDpi = reinterpret_cast<GetDpi>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
        return getDpi ? getDpi(window_) : 0;
    }

    void Hook(const std::string& dll) {
        const HMODULE module = LoadLibraryW(Wide(dll).c_str());
        const auto procedure = reinterpret_cast<HOOKPROC>(
            reinterpret_cast<void*>(GetProcAddress(module, "WinbenchHook")));
        if (!procedure || !SetWindowsHookExW(WH_CALLWNDPROC, procedure, module, thread_)) {
            throw Failure{"cannot hook " + dll};
        }
    }

    // A message for the hook; it answers in the file named by
    // WINBENCH_REPORT.
    void ToHook(const wchar_t* name, int wParam) {
        DWORD_PTR ignored = 0;
        if (!SendMessageTimeoutW(window_, RegisterWindowMessageW(name), wParam, 0, SMTO_NORMAL,
                                 patience, &ignored)) {
            throw Failure{"the program does not answer"};
        }
    }

    void Time(const std::string& argument) {
        const size_t space = argument.find(' ');
        const std::string what = argument.substr(0, space);
        if (space == std::string::npos || (what != "click" && what != "set")) {
            throw Failure{"time click|set <control>"};
        }
        const HWND control = Control(argument.substr(space + 1));
        static const UINT message = RegisterWindowMessageW(L"WinbenchTime");
        DWORD_PTR ignored = 0;
        if (!SendMessageTimeoutW(window_, message, GetDlgCtrlID(control), what == "set",
                                 SMTO_NORMAL, 30 * 60 * 1000, &ignored)) {
            throw Failure{"the program does not answer"};
        }
    }

    void Screenshot(const std::string& file) {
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

    // The texts of a question's static controls (its message), joined by
    // " | ".
    static std::string QuestionText(HWND dialog) {
        std::string text;
        EnumChildWindows(dialog, AddStaticText, reinterpret_cast<LPARAM>(&text));
        return text;
    }

    // EnumChildWindows' callback for QuestionText: adds a visible static
    // control's text to the std::string at `into`.
    static BOOL CALLBACK AddStaticText(HWND child, LPARAM into) {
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

    struct ButtonSearch {
        std::wstring caption;
        HWND found = nullptr;
    };

    // The button of the dialog whose caption, without "&", is `caption`.
    static HWND ButtonNamed(HWND dialog, const std::wstring& caption) {
        ButtonSearch search{caption};
        EnumChildWindows(dialog, StopAtButton, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // EnumChildWindows' callback for ButtonNamed: stops at the button whose
    // caption is the ButtonSearch's at `into`.
    static BOOL CALLBACK StopAtButton(HWND child, LPARAM into) {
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

    // What the screen shows of the control, as a checksum of its pixels.
    static unsigned long long Picture(HWND control) {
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

    void Running(const std::string& typed) {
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

    void Press(const std::string& button) {
        const HWND dialog = InputWindow();
        if (dialog == window_) throw Failure{"no dialog"};
        const HWND target = ButtonNamed(dialog, Wide(button));
        if (!target) throw Failure{"no button \"" + button + "\""};
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(target), BN_CLICKED),
                            reinterpret_cast<LPARAM>(target), SMTO_ABORTIFHUNG, patience, &ignored);
        Settle();
    }

    // Waits for a dialog over the window, reports its text and clicks the
    // button; then, unless the window is closing, waits for the program to
    // take input again.
    void Answer(const std::string& button, bool settle = true) {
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

    void DoubleClick(const std::string& argument) {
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

    void Kill() {
        TerminateProcess(process_.hProcess, 9);
        WaitForSingleObject(process_.hProcess, patience);
        window_ = nullptr;
        Say("exit=killed");
    }

    enum class Closing { Message, AltF4, Menu };

    // By a WM_CLOSE, or as the user closes a window from the keyboard: Alt+F4,
    // or File, Exit.
    void Close(Closing how, const std::string& answer) {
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

    PROCESS_INFORMATION process_ = {};
    HWND window_ = nullptr;
    DWORD thread_ = 0;
    // Every program started, the one driven among them.
    struct Program {
        PROCESS_INFORMATION process;
        HWND window;
        DWORD thread;
    };
    std::vector<Program> programs_;
};

}  // namespace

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

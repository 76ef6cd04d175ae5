// The window driver's parts (driver.cpp): the texts' escapes, the screen's
// pixels and the driver of one program's window.
#pragma once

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

#include "tests/winbench/utf8.h"

namespace winbench_driver {

// Controls carry these IDs, in tab order.
inline const wchar_t* const kControls[] = {L"Text",   L"Run",    L"Result",    L"Log",
                                           L"Stacks", L"Status", L"FileStatus"};
inline constexpr int kFirstControlId = 100;
inline constexpr int kTextGutterId = 200;
inline DWORD patience = 20000;  // milliseconds for the program to answer (see "patience")
inline constexpr WORD kMarkerKey = VK_F24;

struct Failure {
    std::string message;
};

using winbench_text::Utf8;
using winbench_text::Wide;

std::string Escape(const std::wstring& text);

std::wstring Unescape(const std::string& text);

void Say(const std::string& line);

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
    ~Driver();
    void Do(const std::string& verb, const std::string& argument);

private:
    void Start(const std::string& program);
    void Use(size_t number);
    HWND Control(const std::string& name) const;
    std::string Name(HWND control) const;
    std::wstring Text(HWND control) const;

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
    void Settle(size_t inputs = 0);

    // A window for a message: its caption and class, whether it is shown
    // and enabled.
    static std::string Describe(HWND hwnd);

    // Where input goes, for a failure's message.
    std::string State() const;

    // The window that takes input: the modal dialog of the program's that
    // disabled the window, else the window (a tooltip is no dialog).
    HWND InputWindow() const;

    // A shown, enabled window of the program that the window owns, other
    // than a tooltip; nothing when there is none.
    struct PopupSearch {
        HWND owner;
        HWND found;
    };
    HWND ModalPopup() const;
    static BOOL CALLBACK IsModalPopup(HWND hwnd, LPARAM data);
    void Foreground();
    std::string DialogCaption() const;
    void WaitForDialog();
    static void Attrib(const std::string& argument);

    // The file's name for the hook, in the file named by WINBENCH_DROP.
    void Drop(const std::string& file);
    void Show(int how);

    // Gives the program the time to paint what it was asked to (painting
    // comes when its queue is empty).
    void WaitForPaint() const;

    // Counts the control's pixels on the screen that are darker than a
    // third of full brightness: its text and frame, none when the window's
    // background covers it.
    void Painted(HWND control);
    static INPUT Key(WORD virtualKey, bool up);
    void Send(std::vector<INPUT> inputs);
    void Type(const std::wstring& text);
    void Keys(const std::string& combination);
    void Paste(const std::wstring& text);
    static void Clip(const std::wstring& text);

    // What the hook wrote for "WinbenchMenu", line by line: the menu is the
    // program's, which another process cannot read under Wine.
    void ReadMenu();
    void ToMenuItem(const wchar_t* message, const std::string& argument);
    static std::wstring Environment(const wchar_t* name);
    void Where(const std::string& argument);
    static void Write(const std::string& argument);
    void Click(HWND control);
    HWND Focus() const;

    // The focus, once the program has one: a window that takes the focus
    // back (after a dialog, say) has it only when Wine's X driver has seen
    // it activated, which a busy machine can delay. Without a window
    // manager, the X focus can also go nowhere when a dialog closes, and
    // Wine then takes the activation from the window that had just taken
    // it back; after a second with no focus the window is brought to the
    // front, as a window manager gives it back, and the focus is what the
    // program gives its window when activated.
    HWND FocusOnceThere();
    void Geometry();
    LRESULT Ask(HWND control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    // The last line of an edit, read on its own: a control may hold more
    // than is worth copying whole. The line is selected and copied to the
    // clipboard by the control itself: EM_GETLINE, whose buffer would cross
    // the processes, comes back cut short under the 64-bit Wine.
    void LastLine(HWND control);
    static std::wstring ClipboardText();
    void View(HWND control);

    // The frame's size around the client area.
    SIZE Frame() const;
    void Resize(const std::string& argument);
    void Minimum();
    UINT Dpi() const;
    void Hook(const std::string& dll);

    // A message for the hook; it answers in the file named by
    // WINBENCH_REPORT.
    void ToHook(const wchar_t* name, int wParam);
    void Time(const std::string& argument);
    void Screenshot(const std::string& file);

    // The texts of a question's static controls (its message), joined by
    // " | ".
    static std::string QuestionText(HWND dialog);

    // EnumChildWindows' callback for QuestionText: adds a visible static
    // control's text to the std::string at `into`.
    static BOOL CALLBACK AddStaticText(HWND child, LPARAM into);

    struct ButtonSearch {
        std::wstring caption;
        HWND found = nullptr;
    };

    // The button of the dialog whose caption, without "&", is `caption`.
    static HWND ButtonNamed(HWND dialog, const std::wstring& caption);

    // EnumChildWindows' callback for ButtonNamed: stops at the button whose
    // caption is the ButtonSearch's at `into`.
    static BOOL CALLBACK StopAtButton(HWND child, LPARAM into);

    // What the screen shows of the control, as a checksum of its pixels.
    static unsigned long long Picture(HWND control);
    void Running(const std::string& typed);
    void Press(const std::string& button);

    // Waits for a dialog over the window, reports its text and clicks the
    // button; then, unless the window is closing, waits for the program to
    // take input again.
    void Answer(const std::string& button, bool settle = true);
    void DoubleClick(const std::string& argument);
    void Kill();

    enum class Closing { Message, AltF4, Menu };

    // By a WM_CLOSE, or as the user closes a window from the keyboard: Alt+F4,
    // or File, Exit.
    void Close(Closing how, const std::string& answer);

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

}  // namespace winbench_driver

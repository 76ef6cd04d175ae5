// The toolkit layer on the plain Win32 API: one window class for the forms,
// EDIT controls for memos and edits, a BUTTON for buttons, a tooltip for
// hints, the common dialogs for opening and saving files, a task dialog for
// the question before unsaved changes go, a dialog made in memory for a
// number, message boxes for the other questions and the error display. The message loop runs the
// window's shortcuts (an accelerator table) and the dialog manager, so that Tab, Shift+Tab, Space
// and Enter behave as in any dialog; before them it keeps Esc from every
// control (a multi-line EDIT under the dialog manager would close the window
// on it) and gives Tab to a memo that wants tabs.
//
// The window clips its controls and moves them all in one batch when it is
// resized, then has them repainted, so that none is left unpainted or
// painted over by the window's background.
//
// The program is per-monitor DPI aware: logical pixels are scaled by the
// window's DPI, and a move to a monitor of another DPI rescales the font and
// every control.
//
// Controls carry the IDs kFirstControlId, kFirstControlId + 1, ... in the
// order of their creation, which is the tab order.
#pragma once

#include <windows.h>

#include <commdlg.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "workbench/toolkit.h"
#include "workbench/win32/controls.h"
#include "workbench/win32/dpi.h"
#include "workbench/win32/keys.h"
#include "workbench/win32/memo.h"

namespace toolkit::win32 {

inline constexpr wchar_t kWindowClass[] = L"ZalbenchForm";
inline constexpr int kFirstControlId = 100;

// A one-shot timer on the thread's message loop: a thread timer (no window),
// whose WM_TIMER the loop's DispatchMessage hands to the timer procedure.
class Win32Timer : public Timer {
public:
    explicit Win32Timer(std::function<void()> onTimeout) : onTimeout_(std::move(onTimeout)) {}
    ~Win32Timer() override { Stop(); }
    Win32Timer(const Win32Timer&) = delete;
    Win32Timer& operator=(const Win32Timer&) = delete;
    void Start(int milliseconds) override;
    void Stop() override;

private:
    static std::map<UINT_PTR, Win32Timer*>& running();
    static void CALLBACK Elapsed(HWND /*hwnd*/, UINT /*message*/, UINT_PTR id, DWORD /*time*/);
    std::function<void()> onTimeout_;
    UINT_PTR id_ = 0;
};

class Win32Window final : public Window, private Host {
public:
    explicit Win32Window(const WindowStyle& style);
    ~Win32Window() override;

    // Sizes the window for its client area's size at start (the menu bar
    // counted); on a screen too small for it, as large as the screen's work
    // area (down to its smallest size).
    void FitToClientArea();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;
    Memo& AddMemo(text::WideView /*name*/, const Bounds& bounds) override;
    Edit& AddEdit(text::WideView /*name*/, const Bounds& bounds) override;

    Button& AddButton(text::WideView /*name*/, const Bounds& bounds,
                      text::WideView caption) override;

    Label& AddLabel(text::WideView /*name*/, const Bounds& bounds) override;

    // The system's Find and Replace dialogs, as Notepad shows them: modeless,
    // owned by the window, their requests coming as the registered
    // FINDMSGSTRING message.
    void ShowFind(bool replace, const FindRequest& start,
                  std::function<void(const FindRequest&)> onRequest) override;

    void Beep() override { MessageBeep(MB_OK); }

    Timer& AddTimer(std::function<void()> onTimeout) override;

    // An EDIT control keeps one edit; its undo takes it back and does it
    // again.
    bool Redoes() const override { return false; }

    // The find dialog's part of the message loop: F3 and Shift+F3 find with
    // what the dialog holds now, the window's other shortcuts run, then the
    // dialog's keys, as in any dialog.
    static bool FindDialogMessage(MSG& message);
    void AddShortcut(const Shortcut& shortcut, std::function<void()> handler) override;

    // The menu bar as Notepad has it: a menu of the window, each item's key
    // after a tab (which the menu draws right-aligned), the bound keys in the
    // accelerator table under their items' IDs.
    void SetMenuBar(std::span<const Menu> menus) override;
    void OnMenuOpening(std::function<void(int)> onOpening) override;
    void EnableMenuItem(int menu, int item, bool enabled) override;
    void ShowMessage(text::WideView title, text::WideView message) override;
    void OnResize(std::function<void(int, int)> onResize) override;

    void OnCloseQuery(std::function<bool()> onClose) override { onClose_ = std::move(onClose); }

    void OnDropFiles(std::function<void(std::span<const text::WideString>)> onDrop) override;
    std::optional<text::WideString> AskFileToOpen(const FileDialog& dialog) override;
    std::optional<text::WideString> AskFileToSave(const FileDialog& dialog) override;
    SaveAnswer AskToSave(text::WideView question) override;
    bool AskYesNo(text::WideView question) override;

    std::optional<int> AskNumber(text::WideView title, text::WideView label, int value, int minimum,
                                 int maximum) override;

    void Show() override;
    void Close() override;

    // The window's part of the message loop for a message to it or one of
    // its controls: shortcuts first, then the dialog manager. True when the
    // message was consumed.
    bool PreTranslate(MSG& message);
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // While busy, the windows show the busy cursor and draw nothing: what
    // the program changes in them meanwhile is drawn once, when it is done.
    // Each change of an EDIT control otherwise draws at once, which under
    // Wine costs some 20 ms a change, more than setting a 100,000-character
    // text.
    static void SetBusy(bool busy);

private:
    Host& AsHost() { return *this; }
    HWND Handle() const override { return hwnd_; }

    int Scale(int logical) const override;
    int Unscale(int device) const { return MulDiv(device, kLogicalDpi, static_cast<int>(dpi_)); }

    static UINT VirtualKey(Key key);

    // The accelerator table: the shortcuts, then the menu items' bound keys.
    void MakeAccelerators();
    bool IsShortcut(WPARAM virtualKey) const;
    void Move(HWND control, int left, int top, int width, int height) override;
    Win32Memo* FindMemo(HWND hwnd) const;
    bool IsReadOnlyEdit(HWND hwnd) const;

    // The common dialog to open a file or to save to one; the full name, or
    // nothing when cancelled.
    std::optional<text::WideString> AskFile(bool save, const FileDialog& options);

    // The font at the window's DPI: the style's points, -MulDiv(points, dpi, 72).
    HFONT MakeFont() const;

    HWND AddControl(const wchar_t* windowClass, DWORD style, DWORD exStyle,
                    const text::WideString& caption, bool tabStop = true);

    Win32Button* FindButton(HWND hwnd) const;

    // A new DPI: a new font for every control, every control at its bounds
    // scaled anew.
    void Rescale(UINT dpi);

    // Tab and Shift+Tab, as the dialog manager asks for them: the next or
    // previous control in tab order; an edit reached this way that asks for
    // it (a single-line one: the memos do not) has its text selected.
    void MoveFocus(WPARAM wParam, LPARAM lParam);

    // The window's messages, each to its handler; what none handles, or a
    // handler leaves (nothing), to DefWindowProc.
    LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // A control's notification, a shortcut, a menu item.
    std::optional<LRESULT> OnCommand(WPARAM wParam, LPARAM lParam);
    // One of the menu bar's menus opens.
    std::optional<LRESULT> OnInitMenuPopup(WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> OnActivate(HWND hwnd, WPARAM wParam);
    // The busy cursor over the client area.
    std::optional<LRESULT> OnSetCursor(LPARAM lParam);
    std::optional<LRESULT> OnSize(HWND hwnd, WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> OnCtlColorStatic(WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> OnDroppedFiles(WPARAM wParam);
    // The smallest size the window takes.
    std::optional<LRESULT> OnGetMinMaxInfo(LPARAM lParam);
    // The window moved to a monitor of another DPI.
    std::optional<LRESULT> OnDpiChanged(HWND hwnd, WPARAM wParam, LPARAM lParam);
    // The close button, Alt+F4, File, Exit: closed when the form lets it.
    std::optional<LRESULT> OnClose(HWND hwnd);
    // The window is gone: nothing is sent to this object any more.
    void OnNcDestroy(HWND hwnd);

    // F3 (or, `back`, Shift+F3) in the find dialog: a search for what its
    // box holds, with its options, as its Find Next button asks it (nothing
    // while the box is empty, as the button is greyed then).
    void FindFromDialog(bool back);

    // What the find dialog asked.
    void Found(const FINDREPLACEW& asked);

    static constexpr size_t kFindLength = 1024;

    static inline bool busy_ = false;
    static inline std::vector<Win32Window*> windows_;  // those alive
    static inline HCURSOR previousCursor_ = nullptr;

    HWND hwnd_ = nullptr;
    UINT dpi_ = kLogicalDpi;
    int clientWidth_;
    int clientHeight_;
    int minClientWidth_;
    int minClientHeight_;
    text::WideString fontName_;
    int fontPoints_;
    HFONT font_ = nullptr;
    HACCEL accelerators_ = nullptr;
    HMENU menuBar_ = nullptr;  // the window's: destroyed with it
    std::vector<MenuItemBinding> menuItems_;
    std::function<void(int)> onMenuOpening_;
    HWND lastFocus_ = nullptr;
    std::vector<HWND> children_;
    std::vector<std::unique_ptr<Win32Memo>> memos_;
    std::vector<std::unique_ptr<Win32Edit>> edits_;
    std::vector<std::unique_ptr<Win32Button>> buttons_;
    std::vector<std::unique_ptr<Win32Label>> labels_;
    std::vector<std::unique_ptr<Win32Timer>> timers_;
    std::vector<ShortcutBinding> shortcuts_;
    FINDREPLACEW findReplace_ = {};
    text::WideString findWhat_, findWith_;  // the dialog's buffers
    HWND findDialog_ = nullptr;
    std::function<void(const FindRequest&)> onFind_;
    std::function<void(int, int)> onResize_;
    std::function<bool()> onClose_;
    std::function<void(std::span<const text::WideString>)> onDrop_;
    HDWP batch_ = nullptr;  // while a resize moves the controls
};

}  // namespace toolkit::win32

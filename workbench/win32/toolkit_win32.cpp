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
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <shellapi.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/system_error_win32.h"
#include "workbench/toolkit.h"

namespace toolkit {
namespace {

constexpr wchar_t kWindowClass[] = L"ZalbenchForm";
constexpr int kFirstControlId = 100;
constexpr int kFirstShortcutId = 900;
constexpr int kFirstMenuItemId = 1000;
constexpr int kLogicalDpi = 96;
// A message nothing sends, to look for.
constexpr UINT kNeverSent = WM_APP + 0x3FFF;
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = 0;

// The DPI functions of Windows 10, looked up at run time so that the program
// still starts on older systems, which then scale by the system DPI.
class DpiApi {
public:
    DpiApi() {
        if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
            Resolve(user32, "GetDpiForWindow", getDpiForWindow_);
            Resolve(user32, "AdjustWindowRectExForDpi", adjustWindowRectExForDpi_);
        }
    }

    UINT WindowDpi(HWND window) const {
        if (getDpiForWindow_) {
            if (const UINT dpi = getDpiForWindow_(window)) return dpi;
        }
        HDC screen = GetDC(nullptr);
        const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        return dpi > 0 ? static_cast<UINT>(dpi) : kLogicalDpi;
    }

    // The outer size of a form whose client area is width x height, with a
    // menu bar of one line above it or none.
    SIZE WindowSize(int width, int height, UINT dpi, bool menu) const {
        RECT rect = {0, 0, width, height};
        if (adjustWindowRectExForDpi_) {
            adjustWindowRectExForDpi_(&rect, kWindowStyle, menu, kWindowExStyle, dpi);
        } else {
            AdjustWindowRectEx(&rect, kWindowStyle, menu, kWindowExStyle);
        }
        return {rect.right - rect.left, rect.bottom - rect.top};
    }

private:
    template <typename Function>
    static void Resolve(HMODULE module, const char* name, Function& function) {
        function =
            reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }

    UINT(WINAPI* getDpiForWindow_)(HWND) = nullptr;
    BOOL(WINAPI* adjustWindowRectExForDpi_)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
};

const DpiApi& Dpi() {
    static const DpiApi api;
    return api;
}

text::WideString Terminated(text::WideView content) { return text::WideString(content); }

// Whether an edit control whose text is now `length` characters long took
// `added` after the `kept` characters it had: an EDIT control that cannot
// make room for a text keeps what it had. The control's text ends at a NUL.
bool Holds(int length, size_t kept, const text::WideString& added) {
    if (length < 0) return false;
    const size_t now = static_cast<size_t>(length);
    return now == kept + added.size() ||
           now == kept + std::char_traits<WideChar>::length(added.c_str());
}

text::WideString WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) return {};
    text::WideString content(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, content.data(), length + 1);
    content.resize(static_cast<size_t>(std::max(copied, 0)));
    return content;
}

bool IsMultiLine(HWND control) {
    return (GetWindowLongPtrW(control, GWL_STYLE) & ES_MULTILINE) != 0;
}

// What the controls need of the window they stand in.
class Host {
public:
    virtual HWND Handle() const = 0;
    // Logical pixels to the window's device pixels.
    virtual int Scale(int logical) const = 0;
    // Moves and sizes a control (device pixels), at once or in the batch of
    // a resize.
    virtual void Move(HWND control, int left, int top, int width, int height) = 0;

protected:
    ~Host() = default;
};

// The common part of every control: its window and its logical bounds,
// kept so that a DPI change can place it again.
template <typename Interface>
class Win32Control : public Interface {
public:
    Win32Control(Host& host, HWND hwnd, const Bounds& bounds)
        : host_(host), hwnd_(hwnd), bounds_(bounds) {
        Place();
    }

    HWND Handle() const { return hwnd_; }

    void SetBounds(const Bounds& bounds) override {
        bounds_ = bounds;
        Place();
    }

    void SetFocus() override { ::SetFocus(hwnd_); }

    virtual void Place() {
        const int left = host_.Scale(bounds_.left);
        const int top = host_.Scale(bounds_.top);
        host_.Move(hwnd_, left, top, host_.Scale(bounds_.left + bounds_.width) - left,
                   host_.Scale(bounds_.top + bounds_.height) - top);
    }

protected:
    ~Win32Control() = default;

    Host& host_;
    HWND hwnd_;
    Bounds bounds_;
};

// What the memos and the edits share: the selection and the caret, and the
// events an EDIT control does not send by itself (the caret moved, the focus
// taken), which a subclass of the control tells after each message.
template <typename Interface>
class Win32Text : public Win32Control<Interface> {
public:
    Win32Text(Host& host, HWND hwnd, const Bounds& bounds)
        : Win32Control<Interface>(host, hwnd, bounds) {
        SetWindowSubclass(hwnd, &Win32Text::Subclass, 0, reinterpret_cast<DWORD_PTR>(this));
    }
    ~Win32Text() { RemoveWindowSubclass(this->hwnd_, &Win32Text::Subclass, 0); }
    Win32Text(const Win32Text&) = delete;
    Win32Text& operator=(const Win32Text&) = delete;

    std::pair<size_t, size_t> Selection() const override {
        DWORD start = 0, end = 0;
        SendMessageW(this->hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        return {std::min(start, end), std::max(start, end)};
    }

    void Select(size_t anchor, size_t caret) override {
        SendMessageW(this->hwnd_, EM_SETSEL, static_cast<WPARAM>(anchor),
                     static_cast<LPARAM>(caret));
        SendMessageW(this->hwnd_, EM_SCROLLCARET, 0, 0);
    }

    CaretPlace Caret() const override {
        const auto [start, end] = Selection();
        const auto line = static_cast<int>(
            SendMessageW(this->hwnd_, EM_LINEFROMCHAR, static_cast<WPARAM>(end), 0));
        const auto lineStart =
            SendMessageW(this->hwnd_, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
        // Each line end within the selection is a CR LF, which the user
        // sees as one character.
        const auto firstLine =
            SendMessageW(this->hwnd_, EM_LINEFROMCHAR, static_cast<WPARAM>(start), 0);
        return {
            .line = line,
            .column = static_cast<int>(static_cast<LRESULT>(end) - std::max<LRESULT>(lineStart, 0)),
            .selected = static_cast<long long>(end - start) - (line - firstLine)};
    }

    void OnCaretMoved(std::function<void()> onMoved) override { onMoved_ = std::move(onMoved); }
    void OnFocus(std::function<void()> onFocus) override { onFocus_ = std::move(onFocus); }

    // The messages the control's own keys send: the control tells the
    // window EN_CHANGE for an undo, a cut, a paste or a delete, and the
    // subclass sees the caret move, as after a key.
    void Perform(EditCommand command) override {
        if (!CanPerform(command)) return;
        switch (command) {
            case EditCommand::Undo:
                SendMessageW(this->hwnd_, WM_UNDO, 0, 0);
                break;
            case EditCommand::Redo:
                break;  // the control's undo does its undone edit again
            case EditCommand::Cut:
                SendMessageW(this->hwnd_, WM_CUT, 0, 0);
                break;
            case EditCommand::Copy:
                SendMessageW(this->hwnd_, WM_COPY, 0, 0);
                break;
            case EditCommand::Paste:
                SendMessageW(this->hwnd_, WM_PASTE, 0, 0);
                break;
            case EditCommand::Delete:
                SendMessageW(this->hwnd_, WM_CLEAR, 0, 0);
                break;
            case EditCommand::SelectAll:
                SendMessageW(this->hwnd_, EM_SETSEL, 0, -1);
                break;
        }
    }

    bool CanPerform(EditCommand command) const override {
        const bool readOnly = (GetWindowLongPtrW(this->hwnd_, GWL_STYLE) & ES_READONLY) != 0;
        const auto [start, end] = Selection();
        switch (command) {
            case EditCommand::Undo:
                // A read-only EDIT control takes nothing back on Ctrl+Z.
                return !readOnly && SendMessageW(this->hwnd_, EM_CANUNDO, 0, 0) != 0;
            case EditCommand::Redo:
                return false;
            case EditCommand::Cut:
            case EditCommand::Delete:
                return !readOnly && start != end;
            case EditCommand::Copy:
                return start != end;
            case EditCommand::Paste:
                // Text in any of its formats: the system converts the others
                // to Unicode text.
                return !readOnly && IsClipboardFormatAvailable(CF_UNICODETEXT);
            case EditCommand::SelectAll:
                return GetWindowTextLengthW(this->hwnd_) > 0;
        }
        return false;
    }

protected:
    // After each message the control handled: what may have changed.
    virtual void Handled(UINT message) {
        if (message == WM_SETFOCUS && onFocus_) onFocus_();
        DWORD start = 0, end = 0;
        SendMessageW(this->hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        const int length = GetWindowTextLengthW(this->hwnd_);
        if (start != start_ || end != end_ || length != length_) {
            start_ = start;
            end_ = end;
            length_ = length;
            if (onMoved_) onMoved_();
        }
    }

private:
    static LRESULT CALLBACK Subclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR /*id*/, DWORD_PTR data) {
        auto* control = reinterpret_cast<Win32Text*>(data);
        LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
        // The dialog manager selects the whole text of an edit that Tab
        // reaches; a memo keeps its caret and selection, so that what is
        // typed next does not replace the script.
        if (message == WM_GETDLGCODE && IsMultiLine(hwnd)) result &= ~DLGC_HASSETSEL;
        // The messages sent here to look are not looked at in turn.
        if (!control->looking_ && message != WM_NCDESTROY && message != WM_GETTEXTLENGTH &&
            message != EM_GETSEL) {
            control->looking_ = true;
            control->Handled(message);
            control->looking_ = false;
        }
        return result;
    }

    std::function<void()> onMoved_;
    std::function<void()> onFocus_;
    DWORD start_ = 0, end_ = 0;
    int length_ = 0;
    bool looking_ = false;
};

// The line numbers beside a memo's EDIT control: a window of its own that
// draws, in the control's font and rows, the numbers of the lines in view.
// Its window text is the numbers drawn ("41 42 ... 60", a marked one with a
// '*' before it), for what reads the screen.
constexpr wchar_t kGutterClass[] = L"ZalbenchGutter";
constexpr int kFirstGutterId = 200;

// Lifts the EDIT control's default cap of 32,767 characters, for typed and
// pasted text alike.
void Uncap(HWND edit) { SendMessageW(edit, EM_SETLIMITTEXT, 0, 0); }

class Win32Memo : public Win32Text<Memo> {
public:
    Win32Memo(Host& host, HWND hwnd, const Bounds& bounds, int gutterId)
        : Win32Text(host, hwnd, bounds), gutterId_(gutterId) {
        Uncap(hwnd_);
        // Tab stops every four characters: a character is four dialog units.
        int tabStop = 16;
        SendMessageW(hwnd_, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
    }

    ~Win32Memo() {
        if (gutter_) DestroyWindow(gutter_);
    }
    Win32Memo(const Win32Memo&) = delete;
    Win32Memo& operator=(const Win32Memo&) = delete;

    text::WideString Text() const override { return WindowText(hwnd_); }

    void Clear() override {
        const Quiet quiet(*this);
        SetWindowTextW(hwnd_, L"");
        holdsLines_ = false;
    }

    void Append(std::span<const text::WideString> entries) override {
        if (entries.empty()) return;
        const Quiet quiet(*this);
        const int length = GetWindowTextLengthW(hwnd_);
        size_t size = 0;
        for (const text::WideString& entry : entries) size += entry.size() + 2;
        text::WideString block;
        block.reserve(size);
        bool breakFirst = holdsLines_ || length > 0;
        for (const text::WideString& entry : entries) {
            if (breakFirst) block += L"\r\n";
            breakFirst = true;
            for (const WideChar c : entry) {
                if (c != L'\n' && c != L'\r') block += c;
            }
        }
        // One text set for all the lines: the whole text into an empty
        // control, else one replacement at the end, kept out of the undo
        // buffer. The caret then goes after the last line, which scrolls it
        // into view as appending line by line would.
        // The view stays where the user scrolled it sideways, at the left
        // unless they did: the start of each line stays in view.
        SCROLLINFO across = {};
        across.cbSize = sizeof across;
        across.fMask = SIF_POS;
        GetScrollInfo(hwnd_, SB_HORZ, &across);
        if (length == 0) {
            SetWindowTextW(hwnd_, block.c_str());
        } else {
            SendMessageW(hwnd_, EM_SETSEL, length, length);
            SendMessageW(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(block.c_str()));
        }
        const int end = GetWindowTextLengthW(hwnd_);
        if (!Holds(end, static_cast<size_t>(length), block)) throw std::bad_alloc();
        SendMessageW(hwnd_, EM_SETSEL, end, end);
        SendMessageW(hwnd_, EM_SCROLLCARET, 0, 0);
        if (across.nPos == 0) {
            SendMessageW(hwnd_, WM_HSCROLL, SB_LEFT, 0);
        } else {
            SendMessageW(hwnd_, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, across.nPos), 0);
        }
        holdsLines_ = true;
    }

    void SetText(text::WideView content) override {
        // One replacement of everything, which the control's undo (Ctrl+Z)
        // takes back.
        const Quiet quiet(*this);
        const text::WideString terminated = Terminated(content);
        SendMessageW(hwnd_, EM_SETSEL, 0, -1);
        SendMessageW(hwnd_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(terminated.c_str()));
        if (!Holds(GetWindowTextLengthW(hwnd_), 0, terminated)) throw std::bad_alloc();
        SendMessageW(hwnd_, EM_SETSEL, 0, 0);
        SendMessageW(hwnd_, EM_SCROLLCARET, 0, 0);
        SendMessageW(hwnd_, WM_HSCROLL, SB_LEFT, 0);
        holdsLines_ = false;
    }

    void SetReadOnly(bool readOnly) override { SendMessageW(hwnd_, EM_SETREADONLY, readOnly, 0); }
    void SetWantTabs(bool wantTabs) override { wantTabs_ = wantTabs; }
    bool WantsTabs() const { return wantTabs_; }

    void ClearUndo() override { SendMessageW(hwnd_, EM_EMPTYUNDOBUFFER, 0, 0); }

    size_t TextLength() const override {
        return static_cast<size_t>(std::max(0, GetWindowTextLengthW(hwnd_)));
    }

    int LineCount() const override {
        return std::max(1, static_cast<int>(SendMessageW(hwnd_, EM_GETLINECOUNT, 0, 0)));
    }

    int CaretLine() const override {
        return static_cast<int>(SendMessageW(hwnd_, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0));
    }

    void GoToLine(int line) override {
        line = std::clamp(line, 0, LineCount() - 1);
        const LRESULT start = SendMessageW(hwnd_, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
        if (start < 0) return;
        SendMessageW(hwnd_, EM_SETSEL, static_cast<WPARAM>(start), start);
        SendMessageW(hwnd_, WM_HSCROLL, SB_LEFT, 0);
        SendMessageW(hwnd_, EM_SCROLLCARET, 0, 0);
    }

    void OnLineChosen(std::function<void(text::WideView)> onChosen) override {
        onLineChosen_ = std::move(onChosen);
    }
    bool ChoosesLines() const { return static_cast<bool>(onLineChosen_); }

    void ShowLine(int line) override {
        line = std::clamp(line, 0, LineCount() - 1);
        const auto first = static_cast<int>(SendMessageW(hwnd_, EM_GETFIRSTVISIBLELINE, 0, 0));
        const int rows = std::max(1, VisibleRows());
        if (line >= first && line < first + rows) return;
        const int top = line < first ? line : line - rows + 1;
        SendMessageW(hwnd_, EM_LINESCROLL, 0, top - first);
    }

    void ReplaceSelection(text::WideView with) override {
        if (GetWindowLongPtrW(hwnd_, GWL_STYLE) & ES_READONLY) return;
        const text::WideString terminated = Terminated(with);
        SendMessageW(hwnd_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(terminated.c_str()));
        SendMessageW(hwnd_, EM_SCROLLCARET, 0, 0);
    }

    void SetLineNumbers(bool shown) override {
        if (shown == (gutter_ != nullptr)) return;
        if (shown) {
            // Over the left of the control's client area, which its left
            // margin leaves to it; the control draws nothing over a sibling
            // above it.
            SetWindowLongPtrW(hwnd_, GWL_STYLE,
                              GetWindowLongPtrW(hwnd_, GWL_STYLE) | WS_CLIPSIBLINGS);
            gutter_ = CreateWindowExW(0, kGutterClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                      host_.Handle(),
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(gutterId_)),
                                      GetModuleHandleW(nullptr), this);
        } else {
            DestroyWindow(gutter_);
            gutter_ = nullptr;
            SendMessageW(hwnd_, EM_SETMARGINS, EC_LEFTMARGIN, MAKELPARAM(0, 0));
        }
        PlaceGutter();
    }

    void SetMarkedLine(int line) override {
        markedLine_ = line;
        RefreshGutter(true);
    }

    void OnChanged(std::function<void()> onChanged) override { onChanged_ = std::move(onChanged); }

    // EN_CHANGE: the user changed the text (not the program's own sets).
    void Changed() const {
        if (!quiet_ && onChanged_) onChanged_();
    }

    void Place() override {
        Win32Text::Place();
        PlaceGutter();
    }

    HWND Gutter() const { return gutter_; }

    static LRESULT CALLBACK GutterProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* memo = reinterpret_cast<Win32Memo*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (message == WM_NCDESTROY) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        if (memo && message == WM_PAINT) {
            memo->PaintGutter(hwnd);
            return 0;
        }
        if (message == WM_ERASEBKGND) return 1;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    // Tells the handler the text of the caret's line.
    void ChooseCaretLine() const {
        if (!onLineChosen_) return;
        const LRESULT start =
            SendMessageW(hwnd_, EM_LINEINDEX, static_cast<WPARAM>(CaretLine()), 0);
        if (start < 0) return;
        const auto length =
            static_cast<size_t>(SendMessageW(hwnd_, EM_LINELENGTH, static_cast<WPARAM>(start), 0));
        // Read in place from the control's buffer (EM_GETLINE cuts lines
        // short under the 64-bit Wine); the whole text where there is none.
        text::WideString line;
        if (const auto buffer = reinterpret_cast<HLOCAL>(SendMessageW(hwnd_, EM_GETHANDLE, 0, 0))) {
            if (const auto* chars = static_cast<const wchar_t*>(LocalLock(buffer))) {
                line.assign(chars + start, length);
                LocalUnlock(buffer);
            }
        } else if (const text::WideString all = WindowText(hwnd_);
                   static_cast<size_t>(start) <= all.size()) {
            line = all.substr(static_cast<size_t>(start), length);
        }
        onLineChosen_(line);
    }

protected:
    void Handled(UINT message) override {
        Win32Text::Handled(message);
        if (!gutter_) return;
        // Moved or sized (at once, or in the batch of a resize), or given a
        // new font: the gutter goes with it.
        if (message == WM_WINDOWPOSCHANGED || message == WM_SETFONT) {
            PlaceGutter();
        } else {
            RefreshGutter(false);
        }
    }

private:
    // While the program sets the text, EN_CHANGE is not the user's.
    struct Quiet {
        explicit Quiet(Win32Memo& memo) : memo_(memo), was_(memo.quiet_) { memo.quiet_ = true; }
        ~Quiet() { memo_.quiet_ = was_; }
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;
        Win32Memo& memo_;
        bool was_;
    };

    HFONT Font() const { return reinterpret_cast<HFONT>(SendMessageW(hwnd_, WM_GETFONT, 0, 0)); }

    // The height of a row and the width of a digit in the control's font.
    SIZE Cell() const {
        SIZE cell = {8, 13};
        if (HDC dc = GetDC(hwnd_)) {
            const HGDIOBJ old = SelectObject(dc, Font());
            TEXTMETRICW metrics = {};
            GetTextMetricsW(dc, &metrics);
            SIZE digit = {};
            GetTextExtentPoint32W(dc, L"9", 1, &digit);
            cell = {std::max<LONG>(digit.cx, 1), std::max<LONG>(metrics.tmHeight, 1)};
            SelectObject(dc, old);
            ReleaseDC(hwnd_, dc);
        }
        return cell;
    }

    int VisibleRows() const {
        RECT client = {};
        GetClientRect(hwnd_, &client);
        return static_cast<int>((client.bottom - client.top) / Cell().cy);
    }

    // As wide as the largest number needs, two digits at least.
    int GutterWidth() const {
        int digits = 2;
        for (int lines = LineCount(); lines >= 100; lines /= 10) ++digits;
        return static_cast<int>(cell_.cx * (digits + 1) + 4);
    }

    // Where the first line in view stands in the control's client area.
    int FirstRowTop(int first) const {
        const LRESULT at = SendMessageW(
            hwnd_, EM_POSFROMCHAR,
            static_cast<WPARAM>(SendMessageW(hwnd_, EM_LINEINDEX, static_cast<WPARAM>(first), 0)),
            0);
        return at == -1 ? 1 : static_cast<short>(HIWORD(at));
    }

    // The gutter over the left of the control's client area, as wide as its
    // numbers need, and the control's left margin as wide.
    void PlaceGutter() {
        if (!gutter_ || placing_) return;
        placing_ = true;
        cell_ = Cell();
        placedWidth_ = GutterWidth();
        RECT client = {};
        GetClientRect(hwnd_, &client);
        POINT origin = {0, 0};
        MapWindowPoints(hwnd_, host_.Handle(), &origin, 1);
        const int width = std::min<int>(placedWidth_, client.right / 2);
        SendMessageW(hwnd_, EM_SETMARGINS, EC_LEFTMARGIN, MAKELPARAM(width + 2, 0));
        SetWindowPos(gutter_, HWND_TOP, origin.x, origin.y, width, client.bottom, SWP_NOACTIVATE);
        placing_ = false;
        RefreshGutter(true);
    }

    // Repaints the gutter when what it shows changed (or always); widens or
    // narrows it when the largest number needs another width.
    void RefreshGutter(bool always) {
        if (!gutter_) return;
        const auto first = static_cast<int>(SendMessageW(hwnd_, EM_GETFIRSTVISIBLELINE, 0, 0));
        const int lines = LineCount();
        const int top = FirstRowTop(first);
        if (!always && first == shownFirst_ && lines == shownLines_ && top == shownTop_) return;
        shownFirst_ = first;
        shownLines_ = lines;
        shownTop_ = top;
        if (GutterWidth() != placedWidth_) {
            PlaceGutter();
            return;
        }
        InvalidateRect(gutter_, nullptr, TRUE);
    }

    void PaintGutter(HWND gutter) {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(gutter, &paint);
        RECT area = {};
        GetClientRect(gutter, &area);
        FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
        const HGDIOBJ old = SelectObject(dc, Font());
        SetBkMode(dc, TRANSPARENT);
        const SIZE cell = cell_;
        const auto first = static_cast<int>(SendMessageW(hwnd_, EM_GETFIRSTVISIBLELINE, 0, 0));
        const int lines = LineCount();
        // The rows of the control's client area, in the gutter's coordinates.
        POINT origin = {0, 0};
        MapWindowPoints(hwnd_, gutter, &origin, 1);
        const int firstTop = origin.y + FirstRowTop(first);
        text::WideString drawn;
        for (int line = first; line < lines; ++line) {
            const int top = firstTop + (line - first) * cell.cy;
            if (top >= area.bottom) break;
            RECT row = {0, top, area.right - cell.cx / 2 - 2, top + cell.cy};
            const bool marked = line == markedLine_;
            if (marked) {
                RECT band = {0, top, area.right, top + cell.cy};
                const HBRUSH warm = CreateSolidBrush(RGB(0xF4, 0xB4, 0xB4));
                FillRect(dc, &band, warm);
                DeleteObject(warm);
            }
            SetTextColor(dc, GetSysColor(marked ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
            // Not std::to_wstring, whose formatted printing costs the program
            // some 20 KB of the C runtime's.
            const std::wstring number = text::FromUtf8(std::to_string(line + 1));
            DrawTextW(dc, number.c_str(), static_cast<int>(number.size()), &row,
                      DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX | DT_TOP);
            if (!drawn.empty()) drawn += L' ';
            if (marked) drawn += L'*';
            drawn.append(number.begin(), number.end());
        }
        SelectObject(dc, old);
        EndPaint(gutter, &paint);
        SetWindowTextW(gutter, drawn.c_str());
    }

    bool holdsLines_ = false;  // an empty control may still hold one empty line
    bool wantTabs_ = false;
    bool quiet_ = false;
    std::function<void(text::WideView)> onLineChosen_;
    std::function<void()> onChanged_;
    int gutterId_;
    HWND gutter_ = nullptr;
    int markedLine_ = -1;
    int shownFirst_ = -1, shownLines_ = -1, shownTop_ = 0;
    SIZE cell_ = {8, 13};  // a digit's width and a row's height, as last placed
    int placedWidth_ = 0;  // the width the numbers needed, as last placed
    bool placing_ = false;
};

class Win32Edit : public Win32Text<Edit> {
public:
    Win32Edit(Host& host, HWND hwnd, const Bounds& bounds) : Win32Text(host, hwnd, bounds) {
        Uncap(hwnd_);
    }

    text::WideString Text() const override { return WindowText(hwnd_); }

    void SetText(text::WideView content) override {
        const text::WideString terminated = Terminated(content);
        if (!SetWindowTextW(hwnd_, terminated.c_str()) ||
            !Holds(GetWindowTextLengthW(hwnd_), 0, terminated)) {
            throw std::bad_alloc();
        }
        // WM_SETTEXT leaves the caret before the first character and the
        // view at the start; moving them there again would measure the whole
        // line twice more, which costs as much as the set itself on a long
        // text. Only a control that did otherwise is told.
        DWORD start = 0, end = 0;
        SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        if (start != 0 || end != 0) {
            SendMessageW(hwnd_, EM_SETSEL, 0, 0);
            SendMessageW(hwnd_, EM_SCROLLCARET, 0, 0);
        }
    }

    void SetReadOnly(bool readOnly) override { SendMessageW(hwnd_, EM_SETREADONLY, readOnly, 0); }
};

// The tooltip of one control: made at the first hint, given the next ones.
class Tooltip {
public:
    Tooltip() = default;
    ~Tooltip() {
        if (window_) DestroyWindow(window_);
    }
    Tooltip(const Tooltip&) = delete;
    Tooltip& operator=(const Tooltip&) = delete;

    void Set(HWND owner, HWND control, text::WideView hint) {
        hint_ = Terminated(hint);
        TOOLINFOW tool = {};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = owner;
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = hint_.data();
        if (window_) {
            SendMessageW(window_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
            return;
        }
        window_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                  WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        if (window_) SendMessageW(window_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }

private:
    text::WideString hint_;
    HWND window_ = nullptr;
};

class Win32Label : public Win32Control<Label> {
public:
    Win32Label(Host& host, HWND hwnd, const Bounds& bounds) : Win32Control(host, hwnd, bounds) {}

    void SetHint(text::WideView hint) override { tooltip_.Set(host_.Handle(), hwnd_, hint); }

    void SetRightAligned(bool right) override {
        LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE) & ~static_cast<LONG_PTR>(SS_RIGHT);
        if (right) style |= SS_RIGHT;
        SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
        InvalidateRect(hwnd_, nullptr, TRUE);
    }
    void SetText(text::WideView content) override {
        const text::WideString shown = Terminated(content);
        if (WindowText(hwnd_) == shown) return;
        SetWindowTextW(hwnd_, shown.c_str());
        UpdateWindow(hwnd_);
        // Under Wine the drawing reaches the screen only when the program
        // next looks for a message and finds none: a look for one that is
        // never sent gets it there before the program may hold the thread.
        MSG none;
        PeekMessageW(&none, hwnd_, kNeverSent, kNeverSent, PM_NOREMOVE);
    }

private:
    Tooltip tooltip_;
};

class Win32Button : public Win32Control<Button> {
public:
    Win32Button(Host& host, HWND hwnd, const Bounds& bounds) : Win32Control(host, hwnd, bounds) {}

    void OnClick(std::function<void()> onClick) override { onClick_ = std::move(onClick); }

    void SetHint(text::WideView hint) override { tooltip_.Set(host_.Handle(), hwnd_, hint); }

    void Click() const {
        if (onClick_) onClick_();
    }

private:
    std::function<void()> onClick_;
    Tooltip tooltip_;
};

// A small modal dialog asking for a whole number: a label, a number field,
// OK and Cancel. Its template is made in memory (dialog units, the shell's
// dialog font), so that the program needs no resource for it.
class NumberDialog {
public:
    static std::optional<int> Ask(HWND owner, text::WideView title, text::WideView label, int value,
                                  int minimum, int maximum) {
        NumberDialog dialog(value, minimum, maximum);
        std::vector<WORD> form = Template(title, label);
        const INT_PTR ended = DialogBoxIndirectParamW(
            GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(form.data()), owner,
            Procedure, reinterpret_cast<LPARAM>(&dialog));
        if (ended != IDOK) return std::nullopt;
        return dialog.value_;
    }

private:
    static constexpr WORD kField = 100;
    static constexpr WORD kButtonClass = 0x0080, kEditClass = 0x0081, kStaticClass = 0x0082;

    NumberDialog(int value, int minimum, int maximum)
        : value_(value), minimum_(minimum), maximum_(maximum) {}

    static void Append(std::vector<WORD>& form, text::WideView content) {
        for (const WideChar c : content) form.push_back(static_cast<WORD>(c));
        form.push_back(0);
    }

    static void Item(std::vector<WORD>& form, DWORD style, short x, short y, short cx, short cy,
                     WORD id, WORD windowClass, text::WideView caption) {
        if (form.size() % 2) form.push_back(0);  // each item starts on a DWORD
        form.push_back(LOWORD(style));
        form.push_back(HIWORD(style));
        form.push_back(0);  // extended style
        form.push_back(0);
        for (const short n : {x, y, cx, cy}) form.push_back(static_cast<WORD>(n));
        form.push_back(id);
        form.push_back(0xFFFF);
        form.push_back(windowClass);
        Append(form, caption);
        form.push_back(0);  // no creation data
    }

    static std::vector<WORD> Template(text::WideView title, text::WideView label) {
        std::vector<WORD> form;
        const DWORD style =
            DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
        form.push_back(LOWORD(style));
        form.push_back(HIWORD(style));
        form.push_back(0);  // extended style
        form.push_back(0);
        form.push_back(4);  // items
        for (const short n : {0, 0, 180, 62}) form.push_back(static_cast<WORD>(n));
        form.push_back(0);  // no menu
        form.push_back(0);  // the standard dialog class
        Append(form, title);
        form.push_back(8);  // points
        Append(form, L"MS Shell Dlg");
        Item(form, WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 7, 166, 10, 0xFFFF, kStaticClass, label);
        Item(form, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL, 7,
             20, 166, 14, kField, kEditClass, L"");
        Item(form, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 69, 41, 50, 14, IDOK,
             kButtonClass, L"OK");
        Item(form, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 123, 41, 50, 14, IDCANCEL,
             kButtonClass, L"Cancel");
        return form;
    }

    static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
            const auto* dialog = reinterpret_cast<const NumberDialog*>(lParam);
            SetDlgItemInt(hwnd, kField, static_cast<UINT>(dialog->value_), FALSE);
            const HWND field = GetDlgItem(hwnd, kField);
            SendMessageW(field, EM_SETSEL, 0, -1);
            SetFocus(field);
            return FALSE;  // the focus is set
        }
        auto* dialog = reinterpret_cast<NumberDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
        if (message != WM_COMMAND || !dialog) return FALSE;
        switch (LOWORD(wParam)) {
            case IDOK: {
                BOOL number = FALSE;
                const UINT value = GetDlgItemInt(hwnd, kField, &number, FALSE);
                if (!number || value < static_cast<UINT>(dialog->minimum_) ||
                    value > static_cast<UINT>(dialog->maximum_)) {
                    // Not a number in range: the field keeps the focus.
                    MessageBeep(MB_ICONWARNING);
                    const HWND field = GetDlgItem(hwnd, kField);
                    SendMessageW(field, EM_SETSEL, 0, -1);
                    SetFocus(field);
                    return TRUE;
                }
                dialog->value_ = static_cast<int>(value);
                EndDialog(hwnd, IDOK);
                return TRUE;
            }
            case IDCANCEL:
                EndDialog(hwnd, IDCANCEL);
                return TRUE;
            default:
                return FALSE;
        }
    }

    int value_;
    int minimum_;
    int maximum_;
};

struct ShortcutBinding {
    Shortcut shortcut;
    std::function<void()> handler;
};

// An item of the menu bar, whose command ID is kFirstMenuItemId + its place
// among them all; its key, when it is bound, is in the accelerator table
// under the same ID.
struct MenuItemBinding {
    std::optional<Shortcut> bound;
    std::function<void()> handler;
};

// A one-shot timer on the thread's message loop: a thread timer (no window),
// whose WM_TIMER the loop's DispatchMessage hands to the timer procedure.
class Win32Timer : public Timer {
public:
    explicit Win32Timer(std::function<void()> onTimeout) : onTimeout_(std::move(onTimeout)) {}
    ~Win32Timer() override { Stop(); }
    Win32Timer(const Win32Timer&) = delete;
    Win32Timer& operator=(const Win32Timer&) = delete;

    void Start(int milliseconds) override {
        Stop();
        id_ = SetTimer(nullptr, 0, static_cast<UINT>(std::max(milliseconds, 0)), &Elapsed);
        if (id_ != 0) running()[id_] = this;
    }

    void Stop() override {
        if (id_ == 0) return;
        KillTimer(nullptr, id_);
        running().erase(id_);
        id_ = 0;
    }

private:
    static std::map<UINT_PTR, Win32Timer*>& running() {
        static std::map<UINT_PTR, Win32Timer*> timers;
        return timers;
    }

    static void CALLBACK Elapsed(HWND /*hwnd*/, UINT /*message*/, UINT_PTR id, DWORD /*time*/) {
        const auto found = running().find(id);
        if (found == running().end()) {
            KillTimer(nullptr, id);
            return;
        }
        Win32Timer* timer = found->second;
        timer->Stop();
        timer->onTimeout_();
    }

    std::function<void()> onTimeout_;
    UINT_PTR id_ = 0;
};

class Win32Window final : public Window, private Host {
public:
    explicit Win32Window(const WindowStyle& style)
        : clientWidth_(style.clientWidth),
          clientHeight_(style.clientHeight),
          minClientWidth_(style.minClientWidth),
          minClientHeight_(style.minClientHeight),
          fontName_(style.fontName),
          fontPoints_(MulDiv(style.fontPixelHeight, 72, kLogicalDpi)) {
        hwnd_ = CreateWindowExW(kWindowExStyle, kWindowClass, Terminated(style.caption).c_str(),
                                kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), this);
        // Without its window the program would wait for messages forever.
        if (!hwnd_) throw platform_win32::Failure("the window could not be created");
        dpi_ = Dpi().WindowDpi(hwnd_);
        font_ = MakeFont();
        FitToClientArea();
        DragAcceptFiles(hwnd_, TRUE);
        windows_.push_back(this);
    }

    ~Win32Window() override {
        windows_.erase(std::find(windows_.begin(), windows_.end(), this));
        if (findDialog_) DestroyWindow(findDialog_);
        buttons_.clear();
        if (hwnd_) DestroyWindow(hwnd_);
        if (accelerators_) DestroyAcceleratorTable(accelerators_);
        if (font_) DeleteObject(font_);
    }

    // Sizes the window for its client area's size at start (the menu bar
    // counted); on a screen too small for it, as large as the screen's work
    // area (down to its smallest size).
    void FitToClientArea() {
        const bool menu = menuBar_ != nullptr;
        SIZE size = Dpi().WindowSize(Scale(clientWidth_), Scale(clientHeight_), dpi_, menu);
        bool cut = false;
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof monitor;
        if (GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor)) {
            const SIZE least =
                Dpi().WindowSize(Scale(minClientWidth_), Scale(minClientHeight_), dpi_, menu);
            const RECT& work = monitor.rcWork;
            cut = size.cy > work.bottom - work.top;
            size.cx = std::max(std::min(size.cx, work.right - work.left), least.cx);
            size.cy = std::max(std::min(size.cy, work.bottom - work.top), least.cy);
        }
        SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // A menu bar taller than one line (its captions wrapped, or a menu
        // font larger than the system's metric tells) takes the rest from
        // the window, not from the client area.
        RECT client = {};
        GetClientRect(hwnd_, &client);
        const int missing = Scale(clientHeight_) - client.bottom;
        if (menu && !cut && missing > 0) {
            SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy + missing,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }

    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    Memo& AddMemo(text::WideView /*name*/, const Bounds& bounds) override {
        const HWND hwnd = AddControl(L"EDIT",
                                     WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                                         ES_AUTOHSCROLL | ES_WANTRETURN,
                                     WS_EX_CLIENTEDGE, L"");
        memos_.push_back(std::make_unique<Win32Memo>(
            AsHost(), hwnd, bounds, kFirstGutterId + static_cast<int>(memos_.size())));
        return *memos_.back();
    }

    Edit& AddEdit(text::WideView /*name*/, const Bounds& bounds) override {
        const HWND hwnd = AddControl(L"EDIT", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, L"");
        edits_.push_back(std::make_unique<Win32Edit>(AsHost(), hwnd, bounds));
        return *edits_.back();
    }

    Button& AddButton(text::WideView /*name*/, const Bounds& bounds,
                      text::WideView caption) override {
        const HWND hwnd = AddControl(L"BUTTON", BS_PUSHBUTTON, 0, Terminated(caption));
        buttons_.push_back(std::make_unique<Win32Button>(AsHost(), hwnd, bounds));
        return *buttons_.back();
    }

    Label& AddLabel(text::WideView /*name*/, const Bounds& bounds) override {
        const HWND hwnd = AddControl(
            L"STATIC", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS | SS_CENTERIMAGE | SS_NOTIFY, 0, L"",
            false);
        labels_.push_back(std::make_unique<Win32Label>(AsHost(), hwnd, bounds));
        return *labels_.back();
    }

    // The system's Find and Replace dialogs, as Notepad shows them: modeless,
    // owned by the window, their requests coming as the registered
    // FINDMSGSTRING message.
    void ShowFind(bool replace, const FindRequest& start,
                  std::function<void(const FindRequest&)> onRequest) override {
        onFind_ = std::move(onRequest);
        if (findDialog_) {
            DestroyWindow(findDialog_);
            findDialog_ = nullptr;
        }
        findWhat_.assign(kFindLength, L'\0');
        findWith_.assign(kFindLength, L'\0');
        std::copy_n(start.what.begin(), std::min(start.what.size(), kFindLength - 1),
                    findWhat_.begin());
        std::copy_n(start.with.begin(), std::min(start.with.size(), kFindLength - 1),
                    findWith_.begin());
        findReplace_ = {};
        findReplace_.lStructSize = sizeof findReplace_;
        findReplace_.hwndOwner = hwnd_;
        findReplace_.Flags = (start.down ? FR_DOWN : 0) | (start.matchCase ? FR_MATCHCASE : 0) |
                             (start.wholeWord ? FR_WHOLEWORD : 0);
        findReplace_.lpstrFindWhat = findWhat_.data();
        findReplace_.wFindWhatLen = static_cast<WORD>(kFindLength);
        findReplace_.lpstrReplaceWith = findWith_.data();
        findReplace_.wReplaceWithLen = static_cast<WORD>(kFindLength);
        findDialog_ = replace ? ReplaceTextW(&findReplace_) : FindTextW(&findReplace_);
    }

    void Beep() override { MessageBeep(MB_OK); }

    Timer& AddTimer(std::function<void()> onTimeout) override {
        timers_.push_back(std::make_unique<Win32Timer>(std::move(onTimeout)));
        return *timers_.back();
    }

    // An EDIT control keeps one edit; its undo takes it back and does it
    // again.
    bool Redoes() const override { return false; }

    // The find dialog's part of the message loop: F3 and Shift+F3 find with
    // what the dialog holds now, the window's other shortcuts run, then the
    // dialog's keys, as in any dialog.
    static bool FindDialogMessage(MSG& message) {
        for (Win32Window* window : windows_) {
            const HWND dialog = window->findDialog_;
            if (!dialog || (message.hwnd != dialog && !IsChild(dialog, message.hwnd))) continue;
            if (message.message == WM_KEYDOWN && message.wParam == VK_F3 &&
                (GetKeyState(VK_CONTROL) & 0x8000) == 0 && (GetKeyState(VK_MENU) & 0x8000) == 0) {
                window->FindFromDialog((GetKeyState(VK_SHIFT) & 0x8000) != 0);
                return true;
            }
            if (window->accelerators_ &&
                TranslateAcceleratorW(window->hwnd_, window->accelerators_, &message)) {
                return true;
            }
            return IsDialogMessageW(dialog, &message) != FALSE;
        }
        return false;
    }

    void AddShortcut(const Shortcut& shortcut, std::function<void()> handler) override {
        shortcuts_.push_back({shortcut, std::move(handler)});
        MakeAccelerators();
    }

    // The menu bar as Notepad has it: a menu of the window, each item's key
    // after a tab (which the menu draws right-aligned), the bound keys in the
    // accelerator table under their items' IDs.
    void SetMenuBar(std::span<const Menu> menus) override {
        if (menuBar_ || !hwnd_) return;
        const HMENU bar = CreateMenu();
        if (!bar) return;
        for (const Menu& menu : menus) {
            const HMENU popup = CreatePopupMenu();
            if (!popup) continue;
            for (const MenuItem& item : menu.items) {
                if (item.caption.empty()) {
                    AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
                    continue;
                }
                text::WideString caption = item.caption;
                if (item.key) caption.append(L"\t").append(KeyName(*item.key));
                const auto id = static_cast<UINT_PTR>(kFirstMenuItemId + menuItems_.size());
                menuItems_.push_back(
                    {item.bound ? item.key : std::optional<Shortcut>(), item.onChoose});
                AppendMenuW(popup, MF_STRING, id, caption.c_str());
            }
            AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup),
                        Terminated(menu.caption).c_str());
        }
        if (!SetMenu(hwnd_, bar)) {
            DestroyMenu(bar);
            menuItems_.clear();
            return;
        }
        menuBar_ = bar;
        MakeAccelerators();
        // The client area keeps its size: the window grows by the bar.
        FitToClientArea();
    }

    void OnMenuOpening(std::function<void(int)> onOpening) override {
        onMenuOpening_ = std::move(onOpening);
    }

    void EnableMenuItem(int menu, int item, bool enabled) override {
        if (!menuBar_) return;
        if (const HMENU popup = GetSubMenu(menuBar_, menu)) {
            ::EnableMenuItem(popup, static_cast<UINT>(item),
                             MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
        }
    }

    void ShowMessage(text::WideView title, text::WideView message) override {
        // The message's lines ended by CR LF, as a message box breaks them.
        text::WideString lines;
        lines.reserve(message.size());
        for (size_t i = 0; i < message.size(); ++i) {
            if (message[i] == L'\n' && (i == 0 || message[i - 1] != L'\r')) lines += L'\r';
            lines += message[i];
        }
        MessageBoxW(hwnd_, lines.c_str(), Terminated(title).c_str(), MB_OK | MB_ICONINFORMATION);
    }

    void OnResize(std::function<void(int, int)> onResize) override {
        onResize_ = std::move(onResize);
    }

    void OnCloseQuery(std::function<bool()> onClose) override { onClose_ = std::move(onClose); }

    void OnDropFiles(std::function<void(std::span<const text::WideString>)> onDrop) override {
        onDrop_ = std::move(onDrop);
    }

    std::optional<text::WideString> AskFileToOpen(const FileDialog& dialog) override {
        return AskFile(false, dialog);
    }

    std::optional<text::WideString> AskFileToSave(const FileDialog& dialog) override {
        return AskFile(true, dialog);
    }

    SaveAnswer AskToSave(text::WideView question) override {
        const text::WideString content = Terminated(question);
        const text::WideString caption = WindowText(hwnd_);
        int chosen = IDCANCEL;
        // The task dialog of version 6 of the common controls, as the
        // system's editors ask: Save, Don't Save, Cancel. Where it is
        // missing, a message box with Yes, No and Cancel.
        using TaskDialogFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
        TaskDialogFunction taskDialog = nullptr;
        if (HMODULE controls = GetModuleHandleW(L"comctl32.dll")) {
            taskDialog = reinterpret_cast<TaskDialogFunction>(
                reinterpret_cast<void*>(GetProcAddress(controls, "TaskDialogIndirect")));
        }
        const TASKDIALOG_BUTTON buttons[] = {{IDYES, L"&Save"}, {IDNO, L"Do&n't Save"}};
        TASKDIALOGCONFIG config = {};
        config.cbSize = sizeof config;
        config.hwndParent = hwnd_;
        config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
        config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
        config.pszWindowTitle = caption.c_str();
        config.pszMainInstruction = content.c_str();
        config.cButtons = static_cast<UINT>(std::size(buttons));
        config.pButtons = buttons;
        config.nDefaultButton = IDYES;
        if (!taskDialog || FAILED(taskDialog(&config, &chosen, nullptr, nullptr))) {
            chosen = MessageBoxW(hwnd_, content.c_str(), caption.c_str(),
                                 MB_YESNOCANCEL | MB_ICONWARNING);
        }
        switch (chosen) {
            case IDYES:
                return SaveAnswer::Save;
            case IDNO:
                return SaveAnswer::DontSave;
            default:
                return SaveAnswer::Cancel;
        }
    }

    bool AskYesNo(text::WideView question) override {
        return MessageBoxW(hwnd_, Terminated(question).c_str(), WindowText(hwnd_).c_str(),
                           MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
    }

    std::optional<int> AskNumber(text::WideView title, text::WideView label, int value, int minimum,
                                 int maximum) override {
        return NumberDialog::Ask(hwnd_, title, label, value, minimum, maximum);
    }

    void Show() override {
        if (!hwnd_) return;
        ShowWindow(hwnd_, SW_SHOWDEFAULT);
        UpdateWindow(hwnd_);
    }

    void Close() override {
        if (hwnd_) SendMessageW(hwnd_, WM_CLOSE, 0, 0);
    }

    // The window's part of the message loop for a message to it or one of
    // its controls: shortcuts first, then the dialog manager. True when the
    // message was consumed.
    bool PreTranslate(MSG& message) {
        if (!hwnd_) return false;
        // Esc does nothing anywhere: it reaches neither a control nor the
        // dialog manager.
        if ((message.message == WM_KEYDOWN || message.message == WM_CHAR) &&
            message.wParam == VK_ESCAPE) {
            return true;
        }
        if (message.message == WM_KEYDOWN && message.wParam == VK_TAB) {
            if (const Win32Memo* memo = FindMemo(message.hwnd); memo && memo->WantsTabs()) {
                const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
                const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
                if (shift || control) {
                    MoveFocus(shift, 0);
                } else {
                    SendMessageW(message.hwnd, EM_REPLACESEL, TRUE,
                                 reinterpret_cast<LPARAM>(L"\t"));
                }
                return true;
            }
        }
        // A double-click in a memo that tells its chosen lines selects the
        // word as ever, then chooses the line; so does Enter in a read-only
        // one.
        if (message.message == WM_LBUTTONDBLCLK) {
            if (const Win32Memo* memo = FindMemo(message.hwnd); memo && memo->ChoosesLines()) {
                DispatchMessageW(&message);
                memo->ChooseCaretLine();
                return true;
            }
        }
        if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN &&
            (GetKeyState(VK_CONTROL) & 0x8000) == 0 && (GetKeyState(VK_MENU) & 0x8000) == 0 &&
            IsReadOnlyEdit(message.hwnd)) {
            if (const Win32Memo* memo = FindMemo(message.hwnd); memo && memo->ChoosesLines()) {
                memo->ChooseCaretLine();
                return true;
            }
        }
        if (message.message == WM_KEYDOWN && (message.lParam & (1 << 30)) &&
            IsShortcut(message.wParam)) {
            return true;  // a held key runs its shortcut once
        }
        if (accelerators_ && TranslateAcceleratorW(hwnd_, accelerators_, &message)) return true;
        // Alt with a letter opens the menu of that letter; the dialog manager
        // would first look for a control whose text has that letter after an
        // "&" (the file's name in the status line may), and take the key.
        if (menuBar_ && message.message == WM_SYSCHAR) return false;
        return IsDialogMessageW(hwnd_, &message) != FALSE;
    }

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (window) return window->Handle(hwnd, message, wParam, lParam);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    // While busy, the windows show the busy cursor and draw nothing: what
    // the program changes in them meanwhile is drawn once, when it is done.
    // Each change of an EDIT control otherwise draws at once, which under
    // Wine costs some 20 ms a change, more than setting a 100,000-character
    // text.
    static void SetBusy(bool busy) {
        busy_ = busy;
        if (busy) {
            previousCursor_ = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            // The busy pointer shows before the program holds the thread.
            GdiFlush();
            for (Win32Window* window : windows_) {
                if (window->hwnd_) SendMessageW(window->hwnd_, WM_SETREDRAW, FALSE, 0);
            }
        } else {
            for (Win32Window* window : windows_) {
                if (!window->hwnd_) continue;
                SendMessageW(window->hwnd_, WM_SETREDRAW, TRUE, 0);
                RedrawWindow(window->hwnd_, nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
            }
            SetCursor(previousCursor_ ? previousCursor_ : LoadCursorW(nullptr, IDC_ARROW));
            previousCursor_ = nullptr;
            // Keys and clicks that came while the program held the thread
            // are dropped, not carried out now: F5 pressed again during a
            // long run would run the script again, letters would land in
            // it. (Taking them out of the queue still updates the keys'
            // state.)
            MSG input;
            for (const auto& [first, last] : {std::pair<UINT, UINT>{WM_KEYFIRST, WM_KEYLAST},
                                              {WM_MOUSEFIRST, WM_MOUSELAST},
                                              {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK}}) {
                while (PeekMessageW(&input, nullptr, first, last, PM_REMOVE)) {
                }
            }
        }
    }

private:
    Host& AsHost() { return *this; }
    HWND Handle() const override { return hwnd_; }

    int Scale(int logical) const override {
        return MulDiv(logical, static_cast<int>(dpi_), kLogicalDpi);
    }
    int Unscale(int device) const { return MulDiv(device, kLogicalDpi, static_cast<int>(dpi_)); }

    static UINT VirtualKey(Key key) {
        switch (key) {
            case Key::Enter:
                return VK_RETURN;
            case Key::Delete:
                return VK_DELETE;
            case Key::F1:
                return VK_F1;
            case Key::F3:
                return VK_F3;
            case Key::F5:
                return VK_F5;
            case Key::F8:
                return VK_F8;
            case Key::A:
                return 'A';
            case Key::C:
                return 'C';
            case Key::F:
                return 'F';
            case Key::H:
                return 'H';
            case Key::G:
                return 'G';
            case Key::N:
                return 'N';
            case Key::O:
                return 'O';
            case Key::S:
                return 'S';
            case Key::V:
                return 'V';
            case Key::X:
                return 'X';
            case Key::Z:
                return 'Z';
        }
        return 0;
    }

    // The accelerator table: the shortcuts, then the menu items' bound keys.
    void MakeAccelerators() {
        std::vector<ACCEL> keys;
        const auto add = [&keys](const Shortcut& key, size_t id) {
            BYTE flags = FVIRTKEY;
            if (key.control) flags |= FCONTROL;
            if (key.shift) flags |= FSHIFT;
            keys.push_back({flags, static_cast<WORD>(VirtualKey(key.key)), static_cast<WORD>(id)});
        };
        for (size_t i = 0; i < shortcuts_.size(); ++i) {
            add(shortcuts_[i].shortcut, kFirstShortcutId + i);
        }
        for (size_t i = 0; i < menuItems_.size(); ++i) {
            if (menuItems_[i].bound) add(*menuItems_[i].bound, kFirstMenuItemId + i);
        }
        if (accelerators_) DestroyAcceleratorTable(accelerators_);
        accelerators_ = keys.empty()
                            ? nullptr
                            : CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
    }

    bool IsShortcut(WPARAM virtualKey) const {
        const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        const auto pressed = [&](const Shortcut& key) {
            return VirtualKey(key.key) == virtualKey && key.control == control &&
                   key.shift == shift;
        };
        return std::any_of(shortcuts_.begin(), shortcuts_.end(),
                           [&](const ShortcutBinding& s) { return pressed(s.shortcut); }) ||
               std::any_of(menuItems_.begin(), menuItems_.end(),
                           [&](const MenuItemBinding& m) { return m.bound && pressed(*m.bound); });
    }

    void Move(HWND control, int left, int top, int width, int height) override {
        if (batch_) {
            batch_ = DeferWindowPos(batch_, control, nullptr, left, top, width, height,
                                    SWP_NOZORDER | SWP_NOACTIVATE);
            if (batch_) return;
        }
        SetWindowPos(control, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    Win32Memo* FindMemo(HWND hwnd) const {
        for (const auto& memo : memos_) {
            if (memo->Handle() == hwnd) return memo.get();
        }
        return nullptr;
    }

    bool IsReadOnlyEdit(HWND hwnd) const {
        return GetParent(hwnd) == hwnd_ && (GetWindowLongPtrW(hwnd, GWL_STYLE) & ES_READONLY) != 0;
    }

    // The common dialog to open a file or to save to one; the full name, or
    // nothing when cancelled.
    std::optional<text::WideString> AskFile(bool save, const FileDialog& options) {
        // "Scripts (*.es;*.js)\0*.es;*.js\0All files (*.*)\0*.*\0\0"
        text::WideString filters;
        for (const FileFilter& filter : options.filters) {
            text::WideString patterns;
            for (const text::WideView pattern : filter.patterns) {
                if (!patterns.empty()) patterns += L';';
                patterns.append(pattern);
            }
            if (patterns.empty()) patterns = L"*.*";
            filters.append(filter.name).append(L" (").append(patterns).append(L")");
            filters += L'\0';
            filters.append(patterns);
            filters += L'\0';
        }
        filters += L'\0';
        // A buffer for a long path, starting with the current name when
        // saving.
        text::WideString file(32768, L'\0');
        text::WideString folder;
        if (!options.fileName.empty()) {
            const size_t slash = options.fileName.find_last_of(L"\\/");
            if (slash != text::WideView::npos) folder = options.fileName.substr(0, slash + 1);
            if (save && options.fileName.size() < file.size()) {
                std::copy(options.fileName.begin(), options.fileName.end(), file.begin());
            }
        }
        const text::WideString extension(options.defaultExtension);
        OPENFILENAMEW dialog = {};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = hwnd_;
        dialog.lpstrFilter = filters.c_str();
        dialog.nFilterIndex = 1;
        dialog.lpstrFile = file.data();
        dialog.nMaxFile = static_cast<DWORD>(file.size());
        dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
        dialog.lpstrDefExt = save && !extension.empty() ? extension.c_str() : nullptr;
        // The current folder stays where it was: exceptions.log goes there.
        dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST |
                       (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
        const BOOL chosen = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
        if (!chosen) return std::nullopt;
        return text::WideString(file.c_str());
    }

    // The font at the window's DPI: the style's points, -MulDiv(points, dpi, 72).
    HFONT MakeFont() const {
        return CreateFontW(-MulDiv(fontPoints_, static_cast<int>(dpi_), 72), 0, 0, 0, FW_NORMAL,
                           FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           fontName_.c_str());
    }

    HWND AddControl(const wchar_t* windowClass, DWORD style, DWORD exStyle,
                    const text::WideString& caption, bool tabStop = true) {
        const int id = kFirstControlId + static_cast<int>(children_.size());
        const HWND hwnd = CreateWindowExW(
            exStyle, windowClass, caption.c_str(),
            WS_CHILD | WS_VISIBLE | (tabStop ? WS_TABSTOP : 0) | style, 0, 0, 0, 0, hwnd_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
        if (font_) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        children_.push_back(hwnd);
        return hwnd;
    }

    Win32Button* FindButton(HWND hwnd) const {
        for (const auto& button : buttons_) {
            if (button->Handle() == hwnd) return button.get();
        }
        return nullptr;
    }

    // A new DPI: a new font for every control, every control at its bounds
    // scaled anew.
    void Rescale(UINT dpi) {
        dpi_ = dpi;
        if (const HFONT font = MakeFont()) {
            for (const HWND child : children_) {
                SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
            }
            if (font_) DeleteObject(font_);
            font_ = font;
        }
        for (const auto& memo : memos_) memo->Place();
        for (const auto& edit : edits_) edit->Place();
        for (const auto& button : buttons_) button->Place();
        for (const auto& label : labels_) label->Place();
    }

    // Tab and Shift+Tab, as the dialog manager asks for them: the next or
    // previous control in tab order; an edit reached this way that asks for
    // it (a single-line one: the memos do not) has its text selected.
    void MoveFocus(WPARAM wParam, LPARAM lParam) {
        const HWND next =
            lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(hwnd_, GetFocus(), wParam);
        if (!next) return;
        ::SetFocus(next);
        if (!lParam && (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)) {
            SendMessageW(next, EM_SETSEL, 0, -1);
        }
    }

    LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        static const UINT findMessage = RegisterWindowMessageW(FINDMSGSTRINGW);
        if (message == findMessage && findMessage != 0) {
            Found(*reinterpret_cast<const FINDREPLACEW*>(lParam));
            return 0;
        }
        switch (message) {
            case WM_COMMAND: {
                const int id = LOWORD(wParam);
                if (HIWORD(wParam) == EN_CHANGE) {
                    if (const Win32Memo* memo = FindMemo(reinterpret_cast<HWND>(lParam))) {
                        memo->Changed();
                    }
                    return 0;
                }
                if (Win32Button* button = FindButton(reinterpret_cast<HWND>(lParam));
                    button && HIWORD(wParam) == BN_CLICKED) {
                    button->Click();
                    return 0;
                }
                if (id == IDOK) {
                    // Enter outside a multi-line edit: on a focused button it
                    // clicks that button, as in a dialog without a default one.
                    if (Win32Button* button = FindButton(GetFocus())) button->Click();
                    return 0;
                }
                const int shortcut = id - kFirstShortcutId;
                if (HIWORD(wParam) == 1 && shortcut >= 0 &&
                    shortcut < static_cast<int>(shortcuts_.size())) {
                    if (shortcuts_[shortcut].handler) shortcuts_[shortcut].handler();
                    return 0;
                }
                // A menu item chosen (0) or its key pressed (1). The system
                // sends no command for a greyed-out item's key, nor should
                // any other sender run one.
                const int item = id - kFirstMenuItemId;
                if (HIWORD(wParam) <= 1 && lParam == 0 && item >= 0 &&
                    item < static_cast<int>(menuItems_.size())) {
                    const UINT state = GetMenuState(menuBar_, static_cast<UINT>(id), MF_BYCOMMAND);
                    if (state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED))) {
                        return 0;
                    }
                    if (menuItems_[item].handler) menuItems_[item].handler();
                    return 0;
                }
                break;
            }
            case WM_INITMENUPOPUP:
                // One of the bar's menus (not the system menu), by its place.
                if (!HIWORD(lParam) && menuBar_ && onMenuOpening_) {
                    const auto popup = reinterpret_cast<HMENU>(wParam);
                    const int count = GetMenuItemCount(menuBar_);
                    for (int menu = 0; menu < count; ++menu) {
                        if (GetSubMenu(menuBar_, menu) == popup) {
                            onMenuOpening_(menu);
                            break;
                        }
                    }
                }
                return 0;
            case WM_NEXTDLGCTL:
                MoveFocus(wParam, lParam);
                return 0;
            case WM_ACTIVATE:
                // The focus leaves with the window and comes back where it was.
                if (LOWORD(wParam) == WA_INACTIVE) {
                    const HWND focus = GetFocus();
                    if (focus && IsChild(hwnd, focus)) lastFocus_ = focus;
                } else if (!HIWORD(wParam)) {
                    const HWND focus = lastFocus_ && IsWindow(lastFocus_)
                                           ? lastFocus_
                                           : GetNextDlgTabItem(hwnd, nullptr, FALSE);
                    if (focus) ::SetFocus(focus);
                    return 0;
                }
                break;
            case WM_SETCURSOR:
                if (busy_ && LOWORD(lParam) == HTCLIENT) {
                    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
                    return TRUE;
                }
                break;
            case WM_SIZE:
                if (wParam != SIZE_MINIMIZED && onResize_) {
                    // All the controls move at once, then every one is
                    // painted anew (the window clips them, so its background
                    // never covers one).
                    batch_ = BeginDeferWindowPos(static_cast<int>(children_.size()));
                    onResize_(Unscale(LOWORD(lParam)), Unscale(HIWORD(lParam)));
                    if (batch_) EndDeferWindowPos(batch_);
                    batch_ = nullptr;
                    RedrawWindow(hwnd, nullptr, nullptr,
                                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
                }
                return 0;
            case WM_CTLCOLORSTATIC:
                // A read-only edit keeps the look of one the user types into.
                if (IsReadOnlyEdit(reinterpret_cast<HWND>(lParam))) {
                    const auto dc = reinterpret_cast<HDC>(wParam);
                    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
                    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
                    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
                }
                break;
            case WM_DROPFILES: {
                const auto drop = reinterpret_cast<HDROP>(wParam);
                std::vector<text::WideString> files;
                const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
                for (UINT i = 0; i < count; ++i) {
                    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
                    text::WideString name(static_cast<size_t>(length) + 1, L'\0');
                    name.resize(DragQueryFileW(drop, i, name.data(), length + 1));
                    files.push_back(std::move(name));
                }
                DragFinish(drop);
                if (onDrop_ && !files.empty()) onDrop_(files);
                return 0;
            }
            case WM_GETMINMAXINFO:
                if (minClientWidth_ > 0 || minClientHeight_ > 0) {
                    auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
                    // The menu bar fits on one line at the smallest width.
                    const SIZE least = Dpi().WindowSize(
                        Scale(minClientWidth_), Scale(minClientHeight_), dpi_, menuBar_ != nullptr);
                    if (minClientWidth_ > 0) limits->ptMinTrackSize.x = least.cx;
                    if (minClientHeight_ > 0) limits->ptMinTrackSize.y = least.cy;
                    return 0;
                }
                break;
            case WM_DPICHANGED: {
                Rescale(HIWORD(wParam));
                const auto* suggested = reinterpret_cast<const RECT*>(lParam);
                SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                             suggested->right - suggested->left, suggested->bottom - suggested->top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
                return 0;
            }
            case WM_CLOSE:
                if (!onClose_ || onClose_()) DestroyWindow(hwnd);
                return 0;
            case WM_DESTROY:
                PostQuitMessage(0);
                return 0;
            case WM_NCDESTROY:
                SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
                hwnd_ = nullptr;
                menuBar_ = nullptr;  // destroyed with the window
                break;
            default:
                break;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    // F3 (or, `back`, Shift+F3) in the find dialog: a search for what its
    // box holds, with its options, as its Find Next button asks it (nothing
    // while the box is empty, as the button is greyed then).
    void FindFromDialog(bool back) {
        const HWND box = GetDlgItem(findDialog_, edt1);
        const int length = GetWindowTextLengthW(box);
        if (length <= 0 || !onFind_) return;
        FindRequest request;
        request.action = back ? FindRequest::Action::FindPrevious : FindRequest::Action::FindNext;
        request.what.resize(static_cast<size_t>(length) + 1);
        request.what.resize(static_cast<size_t>(
            GetWindowTextW(box, request.what.data(), static_cast<int>(request.what.size()))));
        // The Replace dialog has no direction: down.
        const HWND up = GetDlgItem(findDialog_, rad1);
        request.down =
            !up || !IsWindowVisible(up) || SendMessageW(up, BM_GETCHECK, 0, 0) != BST_CHECKED;
        request.wholeWord = IsDlgButtonChecked(findDialog_, chx1) == BST_CHECKED;
        request.matchCase = IsDlgButtonChecked(findDialog_, chx2) == BST_CHECKED;
        onFind_(request);
    }

    // What the find dialog asked.
    void Found(const FINDREPLACEW& asked) {
        if (asked.Flags & FR_DIALOGTERM) {
            findDialog_ = nullptr;
            return;
        }
        FindRequest request;
        request.action = (asked.Flags & FR_REPLACEALL) ? FindRequest::Action::ReplaceAll
                         : (asked.Flags & FR_REPLACE)  ? FindRequest::Action::Replace
                                                       : FindRequest::Action::FindNext;
        request.what = asked.lpstrFindWhat;
        if (asked.lpstrReplaceWith) request.with = asked.lpstrReplaceWith;
        request.down =
            (asked.Flags & FR_DOWN) != 0 || request.action != FindRequest::Action::FindNext;
        request.matchCase = (asked.Flags & FR_MATCHCASE) != 0;
        request.wholeWord = (asked.Flags & FR_WHOLEWORD) != 0;
        if (onFind_) onFind_(request);
    }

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

class Win32App : public App {
public:
    Win32App() {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = Win32Window::Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(1));
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kWindowClass;
        atom_ = RegisterClassExW(&windowClass);
        WNDCLASSEXW gutterClass = {};
        gutterClass.cbSize = sizeof gutterClass;
        gutterClass.lpfnWndProc = Win32Memo::GutterProcedure;
        gutterClass.hInstance = GetModuleHandleW(nullptr);
        gutterClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        gutterClass.lpszClassName = kGutterClass;
        RegisterClassExW(&gutterClass);
    }

    std::unique_ptr<Window> NewWindow(const WindowStyle& style) override {
        return std::make_unique<Win32Window>(style);
    }

    void Run() override {
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (Win32Window::FindDialogMessage(message)) continue;
            if (PreTranslate(message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    void ShowError(text::WideView title, text::WideView message) override {
        MessageBoxW(GetActiveWindow(), Terminated(message).c_str(), Terminated(title).c_str(),
                    MB_OK | MB_ICONERROR);
    }

    void SetBusy(bool busy) override { Win32Window::SetBusy(busy); }

private:
    // Hands the message to the form it is meant for, if any.
    bool PreTranslate(MSG& message) const {
        const HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
        if (!root || GetClassWord(root, GCW_ATOM) != atom_) return false;
        auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(root, GWLP_USERDATA));
        return window && window->PreTranslate(message);
    }

    ATOM atom_ = 0;
};

}  // namespace

std::unique_ptr<App> NewApp() { return std::make_unique<Win32App>(); }

}  // namespace toolkit

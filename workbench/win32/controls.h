// The controls a form holds on the Win32 API, but the memo (memo.h): what
// every control and every text control shares, the single-line edit, the
// label and the button, and the tooltip of one control.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "workbench/toolkit.h"

namespace toolkit::win32 {

// A message nothing sends, to look for.
inline constexpr UINT kNeverSent = WM_APP + 0x3FFF;

inline text::WideString Terminated(text::WideView content) { return text::WideString(content); }

// Whether an edit control whose text is now `length` characters long took
// `added` after the `kept` characters it had: an EDIT control that cannot
// make room for a text keeps what it had. The control's text ends at a NUL.
bool Holds(int length, size_t kept, const text::WideString& added);

text::WideString WindowText(HWND window);

bool IsMultiLine(HWND control);

// Lifts the EDIT control's default cap of 32,767 characters, for typed and
// pasted text alike.
void Uncap(HWND edit);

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

class Win32Edit : public Win32Text<Edit> {
public:
    Win32Edit(Host& host, HWND hwnd, const Bounds& bounds);

    text::WideString Text() const override { return WindowText(hwnd_); }

    void SetText(text::WideView content) override;

    void SetReadOnly(bool readOnly) override { SendMessageW(hwnd_, EM_SETREADONLY, readOnly, 0); }
};

// The tooltip of one control: made at the first hint, given the next ones.
class Tooltip {
public:
    Tooltip() = default;
    ~Tooltip();
    Tooltip(const Tooltip&) = delete;
    Tooltip& operator=(const Tooltip&) = delete;
    void Set(HWND owner, HWND control, text::WideView hint);

private:
    text::WideString hint_;
    HWND window_ = nullptr;
};

class Win32Label : public Win32Control<Label> {
public:
    Win32Label(Host& host, HWND hwnd, const Bounds& bounds) : Win32Control(host, hwnd, bounds) {}

    void SetHint(text::WideView hint) override { tooltip_.Set(host_.Handle(), hwnd_, hint); }

    void SetRightAligned(bool right) override;
    void SetText(text::WideView content) override;

private:
    Tooltip tooltip_;
};

class Win32Button : public Win32Control<Button> {
public:
    Win32Button(Host& host, HWND hwnd, const Bounds& bounds) : Win32Control(host, hwnd, bounds) {}

    void OnClick(std::function<void()> onClick) override { onClick_ = std::move(onClick); }

    void SetHint(text::WideView hint) override { tooltip_.Set(host_.Handle(), hwnd_, hint); }

    void Click() const;

private:
    std::function<void()> onClick_;
    Tooltip tooltip_;
};

}  // namespace toolkit::win32

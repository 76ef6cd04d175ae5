
#include "workbench/win32/controls.h"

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

namespace toolkit::win32 {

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

// Lifts the EDIT control's default cap of 32,767 characters, for typed and
// pasted text alike.
void Uncap(HWND edit) { SendMessageW(edit, EM_SETLIMITTEXT, 0, 0); }

Win32Edit::Win32Edit(Host& host, HWND hwnd, const Bounds& bounds) : Win32Text(host, hwnd, bounds) {
    Uncap(hwnd_);
}

void Win32Edit::SetText(text::WideView content) {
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

Tooltip::~Tooltip() {
    if (window_) DestroyWindow(window_);
}

void Tooltip::Set(HWND owner, HWND control, text::WideView hint) {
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
                              WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    if (window_) SendMessageW(window_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Win32Label::SetRightAligned(bool right) {
    LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE) & ~static_cast<LONG_PTR>(SS_RIGHT);
    if (right) style |= SS_RIGHT;
    SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void Win32Label::SetText(text::WideView content) {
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

void Win32Button::Click() const {
    if (onClick_) onClick_();
}

}  // namespace toolkit::win32


#include "workbench/win32/memo.h"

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

Win32Memo::Win32Memo(Host& host, HWND hwnd, const Bounds& bounds, int gutterId)
    : Win32Text(host, hwnd, bounds), gutterId_(gutterId) {
    Uncap(hwnd_);
    // Tab stops every four characters: a character is four dialog units.
    int tabStop = 16;
    SendMessageW(hwnd_, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
}

Win32Memo::~Win32Memo() {
    if (gutter_) DestroyWindow(gutter_);
}

void Win32Memo::Clear() {
    const Quiet quiet(*this);
    SetWindowTextW(hwnd_, L"");
    holdsLines_ = false;
}

void Win32Memo::Append(std::span<const text::WideString> entries) {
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

void Win32Memo::SetText(text::WideView content) {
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

size_t Win32Memo::TextLength() const {
    return static_cast<size_t>(std::max(0, GetWindowTextLengthW(hwnd_)));
}

int Win32Memo::LineCount() const {
    return std::max(1, static_cast<int>(SendMessageW(hwnd_, EM_GETLINECOUNT, 0, 0)));
}

int Win32Memo::CaretLine() const {
    return static_cast<int>(SendMessageW(hwnd_, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0));
}

void Win32Memo::GoToLine(int line) {
    line = std::clamp(line, 0, LineCount() - 1);
    const LRESULT start = SendMessageW(hwnd_, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
    if (start < 0) return;
    SendMessageW(hwnd_, EM_SETSEL, static_cast<WPARAM>(start), start);
    SendMessageW(hwnd_, WM_HSCROLL, SB_LEFT, 0);
    SendMessageW(hwnd_, EM_SCROLLCARET, 0, 0);
}

void Win32Memo::OnLineChosen(std::function<void(text::WideView)> onChosen) {
    onLineChosen_ = std::move(onChosen);
}

void Win32Memo::ShowLine(int line) {
    line = std::clamp(line, 0, LineCount() - 1);
    const auto first = static_cast<int>(SendMessageW(hwnd_, EM_GETFIRSTVISIBLELINE, 0, 0));
    const int rows = std::max(1, VisibleRows());
    if (line >= first && line < first + rows) return;
    const int top = line < first ? line : line - rows + 1;
    SendMessageW(hwnd_, EM_LINESCROLL, 0, top - first);
}

void Win32Memo::ReplaceSelection(text::WideView with) {
    if (GetWindowLongPtrW(hwnd_, GWL_STYLE) & ES_READONLY) return;
    const text::WideString terminated = Terminated(with);
    SendMessageW(hwnd_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(terminated.c_str()));
    SendMessageW(hwnd_, EM_SCROLLCARET, 0, 0);
}

void Win32Memo::Changed() const {
    if (!quiet_ && onChanged_) onChanged_();
}

void Win32Memo::Place() {
    Win32Text::Place();
    PlaceGutter();
}

void Win32Memo::ChooseCaretLine() const {
    if (!onLineChosen_) return;
    const LRESULT start = SendMessageW(hwnd_, EM_LINEINDEX, static_cast<WPARAM>(CaretLine()), 0);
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

void Win32Memo::Handled(UINT message) {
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

}  // namespace toolkit::win32

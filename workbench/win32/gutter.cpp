// The memo's gutter: the line numbers beside its EDIT control, in its
// font and rows, and the marked line.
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

void Win32Memo::SetLineNumbers(bool shown) {
    if (shown == (gutter_ != nullptr)) return;
    if (shown) {
        // Over the left of the control's client area, which its left
        // margin leaves to it; the control draws nothing over a sibling
        // above it.
        SetWindowLongPtrW(hwnd_, GWL_STYLE, GetWindowLongPtrW(hwnd_, GWL_STYLE) | WS_CLIPSIBLINGS);
        gutter_ =
            CreateWindowExW(0, kGutterClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, host_.Handle(),
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(gutterId_)),
                            GetModuleHandleW(nullptr), this);
    } else {
        DestroyWindow(gutter_);
        gutter_ = nullptr;
        SendMessageW(hwnd_, EM_SETMARGINS, EC_LEFTMARGIN, MAKELPARAM(0, 0));
    }
    PlaceGutter();
}

void Win32Memo::SetMarkedLine(int line) {
    markedLine_ = line;
    RefreshGutter(true);
}

LRESULT CALLBACK Win32Memo::GutterProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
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

SIZE Win32Memo::Cell() const {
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

int Win32Memo::VisibleRows() const {
    RECT client = {};
    GetClientRect(hwnd_, &client);
    return static_cast<int>((client.bottom - client.top) / Cell().cy);
}

int Win32Memo::GutterWidth() const {
    int digits = 2;
    for (int lines = LineCount(); lines >= 100; lines /= 10) ++digits;
    return static_cast<int>(cell_.cx * (digits + 1) + 4);
}

int Win32Memo::FirstRowTop(int first) const {
    const LRESULT at = SendMessageW(
        hwnd_, EM_POSFROMCHAR,
        static_cast<WPARAM>(SendMessageW(hwnd_, EM_LINEINDEX, static_cast<WPARAM>(first), 0)), 0);
    return at == -1 ? 1 : static_cast<short>(HIWORD(at));
}

void Win32Memo::PlaceGutter() {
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

void Win32Memo::RefreshGutter(bool always) {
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

void Win32Memo::PaintGutter(HWND gutter) {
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

}  // namespace toolkit::win32

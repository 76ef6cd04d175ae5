
#include "workbench/win32/window.h"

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
#include "workbench/win32/dialogs.h"

namespace toolkit::win32 {

void Win32Timer::Start(int milliseconds) {
    Stop();
    id_ = SetTimer(nullptr, 0, static_cast<UINT>(std::max(milliseconds, 0)), &Elapsed);
    if (id_ != 0) running()[id_] = this;
}

void Win32Timer::Stop() {
    if (id_ == 0) return;
    KillTimer(nullptr, id_);
    running().erase(id_);
    id_ = 0;
}

std::map<UINT_PTR, Win32Timer*>& Win32Timer::running() {
    static std::map<UINT_PTR, Win32Timer*> timers;
    return timers;
}

void CALLBACK Win32Timer::Elapsed(HWND /*hwnd*/, UINT /*message*/, UINT_PTR id, DWORD /*time*/) {
    const auto found = running().find(id);
    if (found == running().end()) {
        KillTimer(nullptr, id);
        return;
    }
    Win32Timer* timer = found->second;
    timer->Stop();
    timer->onTimeout_();
}

Win32Window::Win32Window(const WindowStyle& style)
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

Win32Window::~Win32Window() {
    windows_.erase(std::find(windows_.begin(), windows_.end(), this));
    if (findDialog_) DestroyWindow(findDialog_);
    buttons_.clear();
    if (hwnd_) DestroyWindow(hwnd_);
    if (accelerators_) DestroyAcceleratorTable(accelerators_);
    if (font_) DeleteObject(font_);
}

void Win32Window::FitToClientArea() {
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

Memo& Win32Window::AddMemo(text::WideView /*name*/, const Bounds& bounds) {
    const HWND hwnd = AddControl(
        L"EDIT",
        WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN,
        WS_EX_CLIENTEDGE, L"");
    memos_.push_back(std::make_unique<Win32Memo>(AsHost(), hwnd, bounds,
                                                 kFirstGutterId + static_cast<int>(memos_.size())));
    return *memos_.back();
}

Edit& Win32Window::AddEdit(text::WideView /*name*/, const Bounds& bounds) {
    const HWND hwnd = AddControl(L"EDIT", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, L"");
    edits_.push_back(std::make_unique<Win32Edit>(AsHost(), hwnd, bounds));
    return *edits_.back();
}

Button& Win32Window::AddButton(text::WideView /*name*/, const Bounds& bounds,
                               text::WideView caption) {
    const HWND hwnd = AddControl(L"BUTTON", BS_PUSHBUTTON, 0, Terminated(caption));
    buttons_.push_back(std::make_unique<Win32Button>(AsHost(), hwnd, bounds));
    return *buttons_.back();
}

Label& Win32Window::AddLabel(text::WideView /*name*/, const Bounds& bounds) {
    const HWND hwnd =
        AddControl(L"STATIC", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS | SS_CENTERIMAGE | SS_NOTIFY,
                   0, L"", false);
    labels_.push_back(std::make_unique<Win32Label>(AsHost(), hwnd, bounds));
    return *labels_.back();
}

Timer& Win32Window::AddTimer(std::function<void()> onTimeout) {
    timers_.push_back(std::make_unique<Win32Timer>(std::move(onTimeout)));
    return *timers_.back();
}

void Win32Window::OnResize(std::function<void(int, int)> onResize) {
    onResize_ = std::move(onResize);
}

void Win32Window::OnDropFiles(std::function<void(std::span<const text::WideString>)> onDrop) {
    onDrop_ = std::move(onDrop);
}

void Win32Window::Show() {
    if (!hwnd_) return;
    ShowWindow(hwnd_, SW_SHOWDEFAULT);
    UpdateWindow(hwnd_);
}

void Win32Window::Close() {
    if (hwnd_) SendMessageW(hwnd_, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK Win32Window::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (window) return window->Handle(hwnd, message, wParam, lParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void Win32Window::SetBusy(bool busy) {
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

int Win32Window::Scale(int logical) const {
    return MulDiv(logical, static_cast<int>(dpi_), kLogicalDpi);
}

void Win32Window::Move(HWND control, int left, int top, int width, int height) {
    if (batch_) {
        batch_ = DeferWindowPos(batch_, control, nullptr, left, top, width, height,
                                SWP_NOZORDER | SWP_NOACTIVATE);
        if (batch_) return;
    }
    SetWindowPos(control, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

Win32Memo* Win32Window::FindMemo(HWND hwnd) const {
    for (const auto& memo : memos_) {
        if (memo->Handle() == hwnd) return memo.get();
    }
    return nullptr;
}

bool Win32Window::IsReadOnlyEdit(HWND hwnd) const {
    return GetParent(hwnd) == hwnd_ && (GetWindowLongPtrW(hwnd, GWL_STYLE) & ES_READONLY) != 0;
}

HWND Win32Window::AddControl(const wchar_t* windowClass, DWORD style, DWORD exStyle,
                             const text::WideString& caption, bool tabStop) {
    const int id = kFirstControlId + static_cast<int>(children_.size());
    const HWND hwnd = CreateWindowExW(
        exStyle, windowClass, caption.c_str(),
        WS_CHILD | WS_VISIBLE | (tabStop ? WS_TABSTOP : 0) | style, 0, 0, 0, 0, hwnd_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (font_) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    children_.push_back(hwnd);
    return hwnd;
}

Win32Button* Win32Window::FindButton(HWND hwnd) const {
    for (const auto& button : buttons_) {
        if (button->Handle() == hwnd) return button.get();
    }
    return nullptr;
}

LRESULT Win32Window::Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    static const UINT findMessage = RegisterWindowMessageW(FINDMSGSTRINGW);
    if (message == findMessage && findMessage != 0) {
        Found(*reinterpret_cast<const FINDREPLACEW*>(lParam));
        return 0;
    }
    std::optional<LRESULT> handled;
    switch (message) {
        case WM_COMMAND:
            handled = OnCommand(wParam, lParam);
            break;
        case WM_INITMENUPOPUP:
            handled = OnInitMenuPopup(wParam, lParam);
            break;
        case WM_NEXTDLGCTL:
            MoveFocus(wParam, lParam);
            handled = 0;
            break;
        case WM_ACTIVATE:
            handled = OnActivate(hwnd, wParam);
            break;
        case WM_SETCURSOR:
            handled = OnSetCursor(lParam);
            break;
        case WM_SIZE:
            handled = OnSize(hwnd, wParam, lParam);
            break;
        case WM_CTLCOLORSTATIC:
            handled = OnCtlColorStatic(wParam, lParam);
            break;
        case WM_DROPFILES:
            handled = OnDroppedFiles(wParam);
            break;
        case WM_GETMINMAXINFO:
            handled = OnGetMinMaxInfo(lParam);
            break;
        case WM_DPICHANGED:
            handled = OnDpiChanged(hwnd, wParam, lParam);
            break;
        case WM_CLOSE:
            handled = OnClose(hwnd);
            break;
        case WM_DESTROY:
            PostQuitMessage(0);
            handled = 0;
            break;
        case WM_NCDESTROY:
            OnNcDestroy(hwnd);
            break;
        default:
            break;
    }
    return handled ? *handled : DefWindowProcW(hwnd, message, wParam, lParam);
}

std::optional<LRESULT> Win32Window::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == EN_CHANGE) {
        if (const Win32Memo* memo = FindMemo(reinterpret_cast<HWND>(lParam))) memo->Changed();
        return 0;
    }
    if (Win32Button* button = FindButton(reinterpret_cast<HWND>(lParam));
        button && HIWORD(wParam) == BN_CLICKED) {
        button->Click();
        return 0;
    }
    if (id == IDOK) {
        // Enter outside a multi-line edit: on a focused button it clicks
        // that button, as in a dialog without a default one.
        if (Win32Button* button = FindButton(GetFocus())) button->Click();
        return 0;
    }
    const int shortcut = id - kFirstShortcutId;
    if (HIWORD(wParam) == 1 && shortcut >= 0 && shortcut < static_cast<int>(shortcuts_.size())) {
        if (shortcuts_[shortcut].handler) shortcuts_[shortcut].handler();
        return 0;
    }
    // A menu item chosen (0) or its key pressed (1). The system sends no
    // command for a greyed-out item's key, nor should any other sender run
    // one.
    const int item = id - kFirstMenuItemId;
    if (HIWORD(wParam) <= 1 && lParam == 0 && item >= 0 &&
        item < static_cast<int>(menuItems_.size())) {
        const UINT state = GetMenuState(menuBar_, static_cast<UINT>(id), MF_BYCOMMAND);
        if (state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED))) return 0;
        if (menuItems_[item].handler) menuItems_[item].handler();
        return 0;
    }
    return std::nullopt;
}

std::optional<LRESULT> Win32Window::OnInitMenuPopup(WPARAM wParam, LPARAM lParam) {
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
}

std::optional<LRESULT> Win32Window::OnActivate(HWND hwnd, WPARAM wParam) {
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
    return std::nullopt;
}

std::optional<LRESULT> Win32Window::OnSetCursor(LPARAM lParam) {
    if (busy_ && LOWORD(lParam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
    }
    return std::nullopt;
}

std::optional<LRESULT> Win32Window::OnSize(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (wParam != SIZE_MINIMIZED && onResize_) {
        // All the controls move at once, then every one is painted anew
        // (the window clips them, so its background never covers one).
        batch_ = BeginDeferWindowPos(static_cast<int>(children_.size()));
        onResize_(Unscale(LOWORD(lParam)), Unscale(HIWORD(lParam)));
        if (batch_) EndDeferWindowPos(batch_);
        batch_ = nullptr;
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    return 0;
}

std::optional<LRESULT> Win32Window::OnCtlColorStatic(WPARAM wParam, LPARAM lParam) {
    // A read-only edit keeps the look of one the user types into.
    if (IsReadOnlyEdit(reinterpret_cast<HWND>(lParam))) {
        const auto dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    return std::nullopt;
}

std::optional<LRESULT> Win32Window::OnDroppedFiles(WPARAM wParam) {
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

std::optional<LRESULT> Win32Window::OnGetMinMaxInfo(LPARAM lParam) {
    if (minClientWidth_ <= 0 && minClientHeight_ <= 0) return std::nullopt;
    auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
    // The menu bar fits on one line at the smallest width.
    const SIZE least = Dpi().WindowSize(Scale(minClientWidth_), Scale(minClientHeight_), dpi_,
                                        menuBar_ != nullptr);
    if (minClientWidth_ > 0) limits->ptMinTrackSize.x = least.cx;
    if (minClientHeight_ > 0) limits->ptMinTrackSize.y = least.cy;
    return 0;
}

std::optional<LRESULT> Win32Window::OnDpiChanged(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    Rescale(HIWORD(wParam));
    const auto* suggested = reinterpret_cast<const RECT*>(lParam);
    SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

std::optional<LRESULT> Win32Window::OnClose(HWND hwnd) {
    if (!onClose_ || onClose_()) DestroyWindow(hwnd);
    return 0;
}

void Win32Window::OnNcDestroy(HWND hwnd) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    hwnd_ = nullptr;
    menuBar_ = nullptr;  // destroyed with the window
}

}  // namespace toolkit::win32


#include "workbench/win32/keys.h"

#include <windows.h>

#include <commctrl.h>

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

#include "workbench/win32/window.h"

namespace toolkit::win32 {

void Win32Window::AddShortcut(const Shortcut& shortcut, std::function<void()> handler) {
    shortcuts_.push_back({shortcut, std::move(handler)});
    MakeAccelerators();
}

void Win32Window::SetMenuBar(std::span<const Menu> menus) {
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

void Win32Window::OnMenuOpening(std::function<void(int)> onOpening) {
    onMenuOpening_ = std::move(onOpening);
}

void Win32Window::EnableMenuItem(int menu, int item, bool enabled) {
    if (!menuBar_) return;
    if (const HMENU popup = GetSubMenu(menuBar_, menu)) {
        ::EnableMenuItem(popup, static_cast<UINT>(item),
                         MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
    }
}

bool Win32Window::PreTranslate(MSG& message) {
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
                SendMessageW(message.hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"\t"));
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

UINT Win32Window::VirtualKey(Key key) {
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

void Win32Window::MakeAccelerators() {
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

bool Win32Window::IsShortcut(WPARAM virtualKey) const {
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const auto pressed = [&](const Shortcut& key) {
        return VirtualKey(key.key) == virtualKey && key.control == control && key.shift == shift;
    };
    return std::any_of(shortcuts_.begin(), shortcuts_.end(),
                       [&](const ShortcutBinding& s) { return pressed(s.shortcut); }) ||
           std::any_of(menuItems_.begin(), menuItems_.end(),
                       [&](const MenuItemBinding& m) { return m.bound && pressed(*m.bound); });
}

void Win32Window::MoveFocus(WPARAM wParam, LPARAM lParam) {
    const HWND next =
        lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(hwnd_, GetFocus(), wParam);
    if (!next) return;
    ::SetFocus(next);
    if (!lParam && (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)) {
        SendMessageW(next, EM_SETSEL, 0, -1);
    }
}

}  // namespace toolkit::win32

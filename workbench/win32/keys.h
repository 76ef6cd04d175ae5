// The window's keys on the Win32 API: its shortcuts and the items of its
// menu bar, each under a command ID, and their keys in an accelerator table
// (keys.cpp).
#pragma once

#include <functional>
#include <optional>

#include "workbench/toolkit.h"

namespace toolkit::win32 {

inline constexpr int kFirstShortcutId = 900;
inline constexpr int kFirstMenuItemId = 1000;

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

}  // namespace toolkit::win32

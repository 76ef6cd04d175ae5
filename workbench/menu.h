// The main window's menu bar as data, as Scintilla's KeyMap holds its keys:
// each menu's items, with the key shown beside each and the command it
// runs, and the keys that run a command without a menu item of their own.
// The form builds the menu bar, its keys and F1's list from these tables.
#pragma once

#include <optional>
#include <span>

#include "workbench/toolkit.h"

class TIDEForm;
class TObject;

namespace menu {

// An item of a menu: a command of the form, or a pane's own command (whose
// key is the pane's, which the menu only names), or a separator line.
struct Item {
    // "&" before the letter that chooses it; none: a separator.
    const WideChar* caption = nullptr;
    std::optional<toolkit::Shortcut> key;
    // The form's handler, or none for a pane's command.
    void (TIDEForm::*handler)(TObject*) = nullptr;
    toolkit::EditCommand command = toolkit::EditCommand::Undo;
};

struct Menu {
    const WideChar* caption;
    std::span<const Item> items;
};

// A further key for a command the menu has (Ctrl+Enter beside F5).
struct Key {
    toolkit::Shortcut key;
    void (TIDEForm::*handler)(TObject*);
};

// File, Edit, Run and Help. The Edit menu's Redo is left out where the
// panes do not redo.
extern const std::span<const Menu> kMenuBar;
extern const std::span<const Key> kMoreKeys;

// The Edit menu's place in the menu bar, and the Run menu's, with Go to
// Failing Line's place in it.
constexpr int kEditMenu = 1;
constexpr int kRunMenu = 2;
constexpr int kFailingLineItem = 1;

}  // namespace menu

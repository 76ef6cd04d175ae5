// The main window's menu bar: File, Edit, Run and Help, each command with
// its key; the Edit menu's pane commands; F1's list of keys.
#include "workbench/menu.h"

#include <utility>
#include <vector>

#include "workbench/main.h"

namespace menu {
namespace {

using toolkit::EditCommand;
using toolkit::Shortcut;
using K = toolkit::Key;

constexpr Item kSeparator;

constexpr Item kFile[] = {
    {ZAL_WIDE("&New"), Shortcut{K::N, true}, &TIDEForm::NewClick},
    {ZAL_WIDE("&Open..."), Shortcut{K::O, true}, &TIDEForm::OpenClick},
    {ZAL_WIDE("&Save"), Shortcut{K::S, true}, &TIDEForm::SaveClick},
    {ZAL_WIDE("Save &As..."), Shortcut{K::S, true, true}, &TIDEForm::SaveAsClick},
    kSeparator,
    {ZAL_WIDE("E&xit"), std::nullopt, &TIDEForm::ExitClick},
};

constexpr Item kEdit[] = {
    {ZAL_WIDE("&Undo"), Shortcut{K::Z, true}, nullptr, EditCommand::Undo},
    {ZAL_WIDE("Re&do"), Shortcut{K::Z, true, true}, nullptr, EditCommand::Redo},
    kSeparator,
    {ZAL_WIDE("Cu&t"), Shortcut{K::X, true}, nullptr, EditCommand::Cut},
    {ZAL_WIDE("&Copy"), Shortcut{K::C, true}, nullptr, EditCommand::Copy},
    {ZAL_WIDE("&Paste"), Shortcut{K::V, true}, nullptr, EditCommand::Paste},
    {ZAL_WIDE("De&lete"), Shortcut{K::Delete}, nullptr, EditCommand::Delete},
    kSeparator,
    {ZAL_WIDE("&Find..."), Shortcut{K::F, true}, &TIDEForm::FindClick},
    {ZAL_WIDE("Find &Next"), Shortcut{K::F3}, &TIDEForm::FindNextClick},
    {ZAL_WIDE("Find Pre&vious"), Shortcut{K::F3, false, true}, &TIDEForm::FindPreviousClick},
    {ZAL_WIDE("&Replace..."), Shortcut{K::H, true}, &TIDEForm::ReplaceClick},
    {ZAL_WIDE("&Go To..."), Shortcut{K::G, true}, &TIDEForm::GoToLineClick},
    kSeparator,
    {ZAL_WIDE("Select &All"), Shortcut{K::A, true}, nullptr, EditCommand::SelectAll},
};

constexpr Item kRun[] = {
    {ZAL_WIDE("&Run"), Shortcut{K::F5}, &TIDEForm::RunKeyClick},
    {ZAL_WIDE("Go to &Failing Line"), Shortcut{K::F8}, &TIDEForm::MarkedLineClick},
};

constexpr Item kHelp[] = {
    {ZAL_WIDE("&Keys"), Shortcut{K::F1}, &TIDEForm::KeysClick},
    {ZAL_WIDE("&About zalbench"), std::nullopt, &TIDEForm::AboutClick},
};

constexpr Menu kMenus[] = {
    {ZAL_WIDE("&File"), kFile},
    {ZAL_WIDE("&Edit"), kEdit},
    {ZAL_WIDE("&Run"), kRun},
    {ZAL_WIDE("&Help"), kHelp},
};
static_assert(kMenus[menu::kEditMenu].items.data() == kEdit);
static_assert(kMenus[menu::kRunMenu].items.data() == kRun);
static_assert(kRun[menu::kFailingLineItem].handler == &TIDEForm::MarkedLineClick);

constexpr Key kKeys[] = {
    {Shortcut{K::Enter, true}, &TIDEForm::RunKeyClick},
};

// F1's name for a command: its caption without the access key's mark and
// the dots of a command that asks first.
text::WideString KeyListName(text::WideView caption) {
    text::WideString name;
    for (const WideChar c : caption) {
        if (c != u'&') name.push_back(c);
    }
    if (name.ends_with(ZAL_WIDE("..."))) name.resize(name.size() - 3);
    return name;
}

}  // namespace

const std::span<const Menu> kMenuBar = kMenus;
const std::span<const Key> kMoreKeys = kKeys;

}  // namespace menu

void TIDEForm::CreateMenu() {
    std::vector<toolkit::Menu> menus;
    for (const menu::Menu& entry : menu::kMenuBar) {
        toolkit::Menu& built = menus.emplace_back(toolkit::Menu{entry.caption, {}});
        for (const menu::Item& item : entry.items) {
            if (!item.caption) {
                built.items.emplace_back();
                continue;
            }
            if (item.handler) {
                built.items.push_back({item.caption, item.key, true,
                                       [this, handler = item.handler] { (this->*handler)(this); }});
            } else if (item.command != toolkit::EditCommand::Redo || Redoes()) {
                // The panes' own commands: their keys are the panes', which
                // the menu only names.
                editItems_.emplace_back(item.command, static_cast<int>(built.items.size()));
                built.items.push_back({item.caption, item.key, false,
                                       [this, command = item.command] { EditClick(command); }});
            } else {
                continue;
            }
            if (item.key) keys_.push_back({menu::KeyListName(item.caption), {*item.key}});
        }
    }
    OnMenuOpening = [this](int menu) { MenuOpening(menu); };
    SetMenuBar(std::move(menus));
    // No line is marked before a run.
    EnableMenuItem(menu::kRunMenu, menu::kFailingLineItem, false);
    // The keys beside the menu's, each also in F1's list under its command.
    for (const menu::Key& more : menu::kMoreKeys) {
        AddShortcut(more.key, [this, handler = more.handler](TObject*) { (this->*handler)(this); });
        for (const menu::Menu& entry : menu::kMenuBar) {
            for (const menu::Item& item : entry.items) {
                if (item.caption && item.handler == more.handler) {
                    const text::WideString name = menu::KeyListName(item.caption);
                    for (auto& [command, keys] : keys_) {
                        if (command == name) keys.push_back(more.key);
                    }
                }
            }
        }
    }
}

void TIDEForm::RunKeyClick(TObject* /*Sender*/) { Run->Click(); }

void TIDEForm::MenuOpening(int Menu) {
    if (Menu == menu::kRunMenu)
        EnableMenuItem(menu::kRunMenu, menu::kFailingLineItem, MarkedLine > 0);
    if (Menu != menu::kEditMenu) return;
    for (const auto& [command, item] : editItems_) {
        EnableMenuItem(Menu, item, ActivePane->CanPerform(command));
    }
}

void TIDEForm::EditClick(toolkit::EditCommand Command) { ActivePane->Perform(Command); }

void TIDEForm::KeysClick(TObject* /*Sender*/) {
    text::WideString keys;
    for (const auto& [name, shortcuts] : keys_) {
        keys.append(name).append(ZAL_WIDE(": "));
        for (size_t i = 0; i < shortcuts.size(); ++i) {
            if (i > 0) keys.append(ZAL_WIDE(" or "));
            keys.append(toolkit::KeyName(shortcuts[i]));
        }
        keys.append(ZAL_WIDE("\n"));
    }
    keys.append(
        ZAL_WIDE("\nIn the script, Tab puts in a tab; Ctrl+Tab and Shift+Tab go on to the next "
                 "control and back. A double-click on a Log line that names a line of the "
                 "script goes to that line."));
    ShowMessage(ZAL_WIDE("Keys"), keys);
}

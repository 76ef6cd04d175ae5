// The main window's menu bar: File, Edit, Run and Help, each command with
// its key; the Edit menu's pane commands; F1's list of keys.
#include "workbench/menu.h"

#include <utility>
#include <vector>

#include "workbench/main.h"

void TIDEForm::CreateMenu() {
    using toolkit::EditCommand;
    using toolkit::Key;
    using toolkit::Shortcut;
    const auto on = [this](void (TIDEForm::*handler)(TObject*)) {
        return [this, handler] { (this->*handler)(this); };
    };
    // The panes' own commands: their keys are the panes', which the menu
    // only names.
    std::vector<toolkit::MenuItem> edit;
    const auto paneCommand = [&](const WideChar* caption, Shortcut key, EditCommand command) {
        editItems_.emplace_back(command, static_cast<int>(edit.size()));
        edit.push_back({caption, key, false, [this, command] { EditClick(command); }});
    };
    const toolkit::MenuItem separator;
    paneCommand(ZAL_WIDE("&Undo"), {Key::Z, true}, EditCommand::Undo);
    if (Redoes()) paneCommand(ZAL_WIDE("Re&do"), {Key::Z, true, true}, EditCommand::Redo);
    edit.push_back(separator);
    paneCommand(ZAL_WIDE("Cu&t"), {Key::X, true}, EditCommand::Cut);
    paneCommand(ZAL_WIDE("&Copy"), {Key::C, true}, EditCommand::Copy);
    paneCommand(ZAL_WIDE("&Paste"), {Key::V, true}, EditCommand::Paste);
    paneCommand(ZAL_WIDE("De&lete"), {Key::Delete}, EditCommand::Delete);
    edit.push_back(separator);
    edit.push_back({ZAL_WIDE("&Find..."), Shortcut{Key::F, true}, true, on(&TIDEForm::FindClick)});
    edit.push_back({ZAL_WIDE("Find &Next"), Shortcut{Key::F3}, true, on(&TIDEForm::FindNextClick)});
    edit.push_back({ZAL_WIDE("Find Pre&vious"), Shortcut{Key::F3, false, true}, true,
                    on(&TIDEForm::FindPreviousClick)});
    edit.push_back(
        {ZAL_WIDE("&Replace..."), Shortcut{Key::H, true}, true, on(&TIDEForm::ReplaceClick)});
    edit.push_back(
        {ZAL_WIDE("&Go To..."), Shortcut{Key::G, true}, true, on(&TIDEForm::GoToLineClick)});
    edit.push_back(separator);
    paneCommand(ZAL_WIDE("Select &All"), {Key::A, true}, EditCommand::SelectAll);

    std::vector<toolkit::Menu> menus = {
        {ZAL_WIDE("&File"),
         {
             {ZAL_WIDE("&New"), Shortcut{Key::N, true}, true, on(&TIDEForm::NewClick)},
             {ZAL_WIDE("&Open..."), Shortcut{Key::O, true}, true, on(&TIDEForm::OpenClick)},
             {ZAL_WIDE("&Save"), Shortcut{Key::S, true}, true, on(&TIDEForm::SaveClick)},
             {ZAL_WIDE("Save &As..."), Shortcut{Key::S, true, true}, true,
              on(&TIDEForm::SaveAsClick)},
             separator,
             {ZAL_WIDE("E&xit"), std::nullopt, true, on(&TIDEForm::ExitClick)},
         }},
        {ZAL_WIDE("&Edit"), std::move(edit)},
        {ZAL_WIDE("&Run"),
         {
             {ZAL_WIDE("&Run"), Shortcut{Key::F5}, true, [this] { Run->Click(); }},
             {ZAL_WIDE("Go to &Failing Line"), Shortcut{Key::F8}, true,
              on(&TIDEForm::MarkedLineClick)},
         }},
        {ZAL_WIDE("&Help"),
         {
             {ZAL_WIDE("&Keys"), Shortcut{Key::F1}, true, on(&TIDEForm::KeysClick)},
             {ZAL_WIDE("&About zalbench"), std::nullopt, true, on(&TIDEForm::AboutClick)},
         }},
    };
    // F1 names each command by its caption, without the access key's mark
    // and the dots of a command that asks first.
    for (const toolkit::Menu& menu : menus) {
        for (const toolkit::MenuItem& item : menu.items) {
            if (!item.key) continue;
            text::WideString name;
            for (const WideChar c : item.caption) {
                if (c != u'&') name.push_back(c);
            }
            if (name.ends_with(ZAL_WIDE("..."))) name.resize(name.size() - 3);
            keys_.push_back({name, {*item.key}});
        }
    }
    OnMenuOpening = [this](int menu) { MenuOpening(menu); };
    SetMenuBar(std::move(menus));
    // No line is marked before a run.
    EnableMenuItem(kRunMenu, kFailingLineItem, false);
}

void TIDEForm::MenuOpening(int Menu) {
    if (Menu == kRunMenu) EnableMenuItem(kRunMenu, kFailingLineItem, MarkedLine > 0);
    if (Menu != kEditMenu) return;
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

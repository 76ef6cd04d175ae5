// The form's tests (form_test.h). The menu bar: every command with its key, the greyed items, help;
// the run's status and its marked line.
#include "tests/workbench/form_test.h"

using namespace form_test;

namespace {

// --- the menu bar -------------------------------------------------------------

using Menus = Editor;

TEST_F(Menus, EveryCommandIsInTheMenuWithItsKey) {
    // Menu, item as shown ("" a separator), its key, whether the window binds
    // the key (else the panes take it themselves).
    const struct {
        std::string menu, item, key;
        bool bound;
    } expected[] = {
        {"&File", "&New", "Ctrl+N", true},
        {"&File", "&Open...", "Ctrl+O", true},
        {"&File", "&Save", "Ctrl+S", true},
        {"&File", "Save &As...", "Ctrl+Shift+S", true},
        {"&File", "", "", true},
        {"&File", "E&xit", "", true},
        {"&Edit", "&Undo", "Ctrl+Z", false},
        {"&Edit", "Re&do", "Ctrl+Shift+Z", false},
        {"&Edit", "", "", true},
        {"&Edit", "Cu&t", "Ctrl+X", false},
        {"&Edit", "&Copy", "Ctrl+C", false},
        {"&Edit", "&Paste", "Ctrl+V", false},
        {"&Edit", "De&lete", "Del", false},
        {"&Edit", "", "", true},
        {"&Edit", "&Find...", "Ctrl+F", true},
        {"&Edit", "Find &Next", "F3", true},
        {"&Edit", "Find Pre&vious", "Shift+F3", true},
        {"&Edit", "&Replace...", "Ctrl+H", true},
        {"&Edit", "&Go To...", "Ctrl+G", true},
        {"&Edit", "", "", true},
        {"&Edit", "Select &All", "Ctrl+A", false},
        {"&Run", "&Run", "F5", true},
        {"&Run", "Go to &Failing Line", "F8", true},
        {"&Help", "&Keys", "F1", true},
        {"&Help", "&About zalbench", "", true},
    };
    std::vector<std::string> shown, wanted;
    for (const toolkit::Menu& menu : window->menus) {
        for (const toolkit::MenuItem& item : menu.items) {
            shown.push_back(text::ToUtf8(menu.caption) + "|" + text::ToUtf8(item.caption) + "|" +
                            (item.key ? text::ToUtf8(toolkit::KeyName(*item.key)) : "") + "|" +
                            (item.bound ? "bound" : "named"));
            // Every item but a separator does something.
            EXPECT_EQ(static_cast<bool>(item.onChoose), !item.caption.empty()) << shown.back();
        }
    }
    for (const auto& item : expected) {
        wanted.push_back(item.menu + "|" + item.item + "|" + item.key + "|" +
                         (item.bound ? "bound" : "named"));
    }
    EXPECT_EQ(shown, wanted);
    // No key is bound twice: a toolkit would run neither, or both.
    std::vector<std::string> keys;
    for (const auto& [shortcut, handler] : window->shortcuts) {
        keys.push_back(text::ToUtf8(toolkit::KeyName(shortcut)));
    }
    for (const toolkit::Menu& menu : window->menus) {
        for (const toolkit::MenuItem& item : menu.items) {
            if (item.key && item.bound) keys.push_back(text::ToUtf8(toolkit::KeyName(*item.key)));
        }
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

TEST_F(Menus, EachItemDoesWhatItsKeyDoes) {
    const struct {
        std::string menu, item;
        std::function<void()> check;
    } items[] = {
        {"File", "Save As...", [&] { EXPECT_EQ(window->dialogs.back().kind, "save"); }},
        {"File", "Open...", [&] { EXPECT_EQ(window->dialogs.back().kind, "open"); }},
        {"Edit", "Go To...",
         [&] { EXPECT_TRUE(window->questions.back().starts_with("Go to line|")); }},
        {"Edit", "Find...", [&] { EXPECT_EQ(window->finds.back().first, "find"); }},
        {"Edit", "Replace...", [&] { EXPECT_EQ(window->finds.back().first, "replace"); }},
        {"Run", "Run", [&] { EXPECT_EQ(Calls().at(2), "RunText(\"typed before\", \"\", 1)"); }},
    };
    for (const auto& item : items) {
        EXPECT_TRUE(window->Choose(item.menu, item.item)) << item.item;
        item.check();
    }
    // Exit closes as the close button does: unsaved changes are asked about
    // first, and Cancel keeps the window.
    Text().Type(u"!");
    EXPECT_TRUE(window->Choose("File", "Exit"));
    EXPECT_FALSE(window->closed);
    EXPECT_EQ(window->questions.back(), "Save changes to Untitled?");
    window->saveAnswers = {toolkit::SaveAnswer::DontSave};
    EXPECT_TRUE(window->Choose("File", "Exit"));
    EXPECT_TRUE(window->closed);
}

TEST_F(Menus, EditCommandsGoToThePaneWithTheFocusAndAreGreyedWhereTheyCannotAct) {
    using toolkit::EditCommand;
    const std::vector<std::string> commands = {"Undo",  "Redo",   "Cut",       "Copy",
                                               "Paste", "Delete", "Select All"};
    for (const std::string& command : commands) {
        EXPECT_TRUE(window->Choose("Edit", command));
    }
    EXPECT_EQ(events(), (Lines{"undo Text", "redo Text", "cut Text", "copy Text", "paste Text",
                               "delete Text", "select all Text"}));
    // Log has the focus now, and what it cannot do is greyed out each time
    // the menu opens.
    fake::Memo& log = *window->memos.at("Log");
    log.Enter();
    log.able = {{EditCommand::Undo, false},    {EditCommand::Redo, false},
                {EditCommand::Cut, false},     {EditCommand::Copy, true},
                {EditCommand::Paste, false},   {EditCommand::Delete, false},
                {EditCommand::SelectAll, true}};
    events().clear();
    for (const std::string& command : commands) window->Choose("Edit", command);
    EXPECT_EQ(events(), (Lines{"copy Log", "select all Log"}));
    for (const std::string& command : commands) {
        const bool greyed = window->disabled.contains(window->ItemAt("Edit", command));
        EXPECT_EQ(greyed, command != "Copy" && command != "Select All") << command;
    }
    // The commands whose keys the window binds stay as they were.
    EXPECT_FALSE(window->disabled.contains(window->ItemAt("Edit", "Find...")));
    window->edits.at("Result")->Enter();
    window->Choose("Edit", "Cut");
    EXPECT_FALSE(window->disabled.contains(window->ItemAt("Edit", "Cut")));
    EXPECT_EQ(events().back(), "cut Result");
}

TEST_F(Menus, HelpNamesEveryKeyAndTheVersions) {
    EXPECT_TRUE(window->Press(toolkit::Key::F1, false));
    ASSERT_EQ(window->messages.size(), 1u);
    const std::string keys = window->messages.back();
    EXPECT_TRUE(keys.starts_with("Keys|New: Ctrl+N\n")) << keys;
    for (const char* line :
         {"\nSave As: Ctrl+Shift+S\n", "\nCopy: Ctrl+C\n", "\nDelete: Del\n",
          "\nRedo: Ctrl+Shift+Z\n", "\nFind Previous: Shift+F3\n", "\nRun: F5 or Ctrl+Enter\n",
          "\nGo to Failing Line: F8\n", "\nKeys: F1\n"}) {
        EXPECT_NE(keys.find(line), std::string::npos) << line;
    }
    EXPECT_TRUE(window->Choose("Help", "About zalbench"));
    EXPECT_EQ(window->messages.back(), "About zalbench|zalbench " ZALBENCH_VERSION
                                       "\n\nZAL.dll: DLL version "
                                       "GetVersion");
}

TEST_F(Finding, ARunSaysItRunsBeforeTheBusyCursorAndTheStatusComesBackAfter) {
    Text().Select(3, 3);
    auto& status = *window->labels.at("Status");
    status.history.clear();
    window->Click("Run");
    ASSERT_GE(status.history.size(), 2u);
    EXPECT_EQ(status.history.front().first, "Running...");
    // Before the busy cursor, and before Text was read for the run.
    EXPECT_EQ(status.history.front().second, 0u);
    EXPECT_EQ(events().front(), "busy");
    EXPECT_EQ(status.shown, "Text  Ln 1, Col 4");
}

TEST_F(Finding, AFailedRunMarksItsLineUntilTheLineIsEditedOrTheNextRun) {
    // Go to Failing Line is greyed out, and F8 runs nothing, while no line
    // is marked.
    const auto failingLine = window->ItemAt("Run", "Go to Failing Line");
    const auto greyed = [&] {
        window->onMenuOpening(failingLine.first);
        return window->disabled.contains(failingLine);
    };
    EXPECT_TRUE(greyed());
    EXPECT_FALSE(window->Press(toolkit::Key::F8, false));
    Text().typed = u"1\r\n2\r\n3\r\n4\r\n5";
    Answer("GetLog", "Error: boom\r\n\tat [text]:3\r\n");
    window->Click("Run");
    EXPECT_FALSE(greyed());
    EXPECT_EQ(IDEForm->MarkedLine, 3);
    EXPECT_EQ(Text().markedLine, 2);
    EXPECT_EQ(Text().shownLine, 2);
    EXPECT_TRUE(Text().lineNumbers);
    // F8 goes to it.
    Text().caretLine = 0;
    EXPECT_TRUE(window->Press(toolkit::Key::F8, false));
    EXPECT_EQ(Text().caretLine, 2);
    // Lines added or taken above move it with its line; an edit elsewhere
    // leaves it.
    Text().Select(1, 1);
    Text().Type(u"\r\nnew");  // line 1 split: one line more above
    EXPECT_EQ(Text().markedLine, 3);
    Text().Select(Text().typed.size(), Text().typed.size());
    Text().Type(u"!");
    EXPECT_EQ(Text().markedLine, 3);
    Text().Select(0, 6);  // "1\r\nnew" and its line break go
    Text().Type(u"");
    EXPECT_EQ(Text().markedLine, 2);
    EXPECT_EQ(Script(), "\r\n2\r\n3\r\n4\r\n5!");
    // An edit of the marked line takes the mark away.
    Text().Select(6, 6);  // after "3"
    Text().Type(u"x");
    EXPECT_EQ(Text().markedLine, -1);
    EXPECT_EQ(IDEForm->MarkedLine, 0);
    EXPECT_TRUE(greyed());
    // A run names it again; a run with no error clears it.
    window->Click("Run");
    EXPECT_EQ(Text().markedLine, 2);
    Answer("GetLog", "fine\r\n");
    window->Click("Run");
    EXPECT_EQ(Text().markedLine, -1);
}

}  // namespace

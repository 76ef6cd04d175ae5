// The window tests (window_test.h). The menu bar, its greyed items, the run that holds the window.
#include "tests/winbench/window_test.h"

using namespace winbench_test;

namespace {

// The items of each "read Menu", in order: "<menu>.<item> <state> <text>".
std::vector<std::vector<std::string>> MenuReads(const Report& report) {
    std::vector<std::vector<std::string>> reads;
    for (const std::string& item : report.All("item")) {
        if (reads.empty() || item.rfind("0.0 ", 0) == 0) reads.emplace_back();
        reads.back().push_back(item);
    }
    return reads;
}

// The Edit menu's pane commands in a read: Undo, Cut, Copy, Paste, Delete and
// Select All by their letters when enabled, '-' when greyed out.
std::string PaneCommands(const std::vector<std::string>& read) {
    const std::pair<const char*, char> commands[] = {{"1.0 ", 'U'}, {"1.2 ", 'T'}, {"1.3 ", 'C'},
                                                     {"1.4 ", 'P'}, {"1.5 ", 'L'}, {"1.13 ", 'A'}};
    std::string shown;
    for (const auto& [place, letter] : commands) {
        char state = '?';
        for (const std::string& item : read) {
            if (item.rfind(place, 0) != 0) continue;
            const std::string rest = item.substr(std::string(place).size());
            state = rest.rfind("enabled ", 0) == 0  ? letter
                    : rest.rfind("grayed ", 0) == 0 ? '-'
                                                    : '!';
        }
        shown += state;
    }
    return shown;
}

// The menu bar as Windows holds it: every command with its key after a tab,
// the access keys' "&" kept, separators where the form put them; on one line
// at the smallest width too.
TEST_F(Workbench, MenuBarHoldsEveryCommandWithItsKey) {
    const Report report = Drive("start zalbench.exe\nhook " + WindowsPath(kHook) +
                                "\nread Menu\nresize 600 400\nread Menu\ngeometry\nclose\n");
    const std::vector<std::string> menus = {"&File", "&Edit", "&Run", "&Help"};
    std::vector<std::string> twice = menus;
    twice.insert(twice.end(), menus.begin(), menus.end());
    EXPECT_EQ(report.All("menu"), twice);
    const std::vector<std::string> items = {
        "0.0 enabled &New\tCtrl+N",
        "0.1 enabled &Open...\tCtrl+O",
        "0.2 enabled &Save\tCtrl+S",
        "0.3 enabled Save &As...\tCtrl+Shift+S",
        "0.4 separator ",
        "0.5 enabled E&xit",
        "1.0 enabled &Undo\tCtrl+Z",
        "1.1 separator ",
        "1.2 enabled Cu&t\tCtrl+X",
        "1.3 enabled &Copy\tCtrl+C",
        "1.4 enabled &Paste\tCtrl+V",
        "1.5 enabled De&lete\tDel",
        "1.6 separator ",
        "1.7 enabled &Find...\tCtrl+F",
        "1.8 enabled Find &Next\tF3",
        "1.9 enabled Find Pre&vious\tShift+F3",
        "1.10 enabled &Replace...\tCtrl+H",
        "1.11 enabled &Go To...\tCtrl+G",
        "1.12 separator ",
        "1.13 enabled Select &All\tCtrl+A",
        "2.0 enabled &Run\tF5",
        "2.1 grayed Go to &Failing Line\tF8",
        "3.0 enabled &Keys\tF1",
        "3.1 enabled &About zalbench",
    };
    const auto reads = MenuReads(report);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0], items);
    EXPECT_EQ(report("open"), "-1");
    // One line of menus, at the start and at the smallest size, whose client
    // area keeps its size under the bar.
    EXPECT_EQ(report.All("rows"), (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(report("client"), "600 400");
    EXPECT_EQ(report("Stacks"), "364 8 228 384");
    EXPECT_EQ(report("exit"), "0");
}

// Before the Edit menu opens, its pane commands are greyed out where the
// pane with the focus cannot carry them out.
TEST_F(Workbench, EditMenuGreysWhatTheFocusedPaneCannotDo) {
    UseDouble("recording");
    const std::string look = "keys Alt+E\nread Menu\nkeys Esc\nkeys Esc\n";
    const Report report =
        Drive("start zalbench.exe\nhook " + WindowsPath(kHook) + "\nclip x\n" + look +  // 0
              "type abc\n" + look +                                                     // 1
              "keys Ctrl+A\n" + look +                                                  // 2
              "keys Ctrl+Tab\nkeys Tab\nkeys Tab\nfocus\n" + look +                     // 3: Log
              "keys Ctrl+End\n" + look +                                                // 4
              "close Don't Save\n");
    const auto reads = MenuReads(report);
    ASSERT_EQ(reads.size(), 5u);
    EXPECT_EQ(PaneCommands(reads[0]), "---P--");  // a fresh, empty Text
    EXPECT_EQ(PaneCommands(reads[1]), "U--P-A");  // typed into
    EXPECT_EQ(PaneCommands(reads[2]), "UTCPLA");  // and selected
    EXPECT_EQ(report("focus"), "Log");
    // Read-only: no undo, cut, paste or delete; Tab reached it without
    // selecting its text.
    EXPECT_EQ(PaneCommands(reads[3]), "-----A");
    EXPECT_EQ(PaneCommands(reads[4]), "-----A");
    EXPECT_EQ(report.All("open"), std::vector<std::string>(5, "1"));
}

// Alt with a menu's letter, Alt alone then the letter, and F10 open the menu
// bar, as in Notepad: from an edit, from the button, and with an "&" in the
// file's name in the status line (which the dialog manager would take for a
// control's access key).
TEST_F(Workbench, MenusOpenFromTheKeyboard) {
    UseDouble("recording");
    const std::string file = WindowsPath(dir.path() / "a&e.es");
    WriteFile(dir.path() / "a&e.es", "x");
    const std::string read = "read Menu\nkeys Esc\nkeys Esc\n";
    const Report report =
        Drive("start zalbench.exe\nhook " + WindowsPath(kHook) + "\nkeys Alt+F\n" + read +
                  "keys Alt\ntype e\n" + read + "keys F10\nread Menu\nkeys Down\n" + read +
                  "keys Ctrl+Tab\nfocus\nkeys Alt+H\n" + read + "keys Shift+Tab\ndrop " + file +
                  "\nread FileStatus\nkeys Alt+E\n" + read + "focus\nread Text\nclose\n",
              {{"WINBENCH_DROP", WindowsPath(dir.path() / "drop.txt")}});
    // F10 highlights the bar, Down opens its first menu.
    EXPECT_EQ(report.All("open"), (std::vector<std::string>{"0", "1", "-1", "0", "3", "1"}));
    EXPECT_EQ(report.All("focus"), (std::vector<std::string>{"Run", "Text"}));
    EXPECT_EQ(report("FileStatus"), "a&e.es");
    EXPECT_EQ(report("Text"), "x");  // no letter reached the script
    EXPECT_EQ(report("exit"), "0");
}

// Each item chosen from the keyboard does what its key does, in the pane
// that has the focus; F1 and About show their messages; Exit closes the
// window as its close button does, asking first.
TEST_F(Workbench, MenuItemsDoWhatTheirKeysDo) {
    UseDouble("recording");
    const std::string edit = "keys Alt+E\ntype ";
    const Report report = Drive(
        // A paste into the fresh script is an edit of the user's: the
        // status line marks the script unsaved.
        "start zalbench.exe\nclip q\nread FileStatus\n" + edit +
        "p\nread FileStatus\ntype abc\nkeys Ctrl+A\n" + edit + "t\nread Text\nread Clipboard\n" +
        edit + "p\n" + edit + "p\nread Text\n" + edit + "u\nread Text\n" + edit + "a\n" + edit +
        "l\nread Text\n"
        // Copy from Log, which has the focus.
        "keys Ctrl+Tab\nkeys Tab\nkeys Tab\n" +
        edit + "a\n" + edit + "c\nread Clipboard\nfocus\n" +
        "keys Alt+R\ntype r\nread Result\nfocus\n"
        "keys F1\ndialog\nanswer OK\nkeys Alt+H\ntype a\ndialog\nanswer OK\n"
        "type y\nkeys Alt+F\ntype n\nanswer Don't Save\nread Text\n"
        "type z\nexit Cancel\nread Text\nexit Don't Save\n");
    EXPECT_EQ(report.All("FileStatus"), (std::vector<std::string>{"Untitled", "Untitled *"}));
    EXPECT_EQ(report("Text", 0), "");  // cut
    EXPECT_EQ(report("Clipboard", 0), "qabc");
    EXPECT_EQ(report("Text", 1), "qabcqabc");  // pasted twice
    EXPECT_EQ(report("Text", 2), "qabc");      // the last paste taken back
    EXPECT_EQ(report("Text", 3), "");          // all selected, deleted
    EXPECT_EQ(report("Clipboard", 1), " DLL version GetVersion");
    EXPECT_EQ(report.All("focus"), (std::vector<std::string>{"Log", "Text"}));
    EXPECT_EQ(report("Result"), "RunText");
    EXPECT_EQ(Count(Calls(), "RunText("), 1u) << Calls();
    EXPECT_EQ(report.All("dialog"), (std::vector<std::string>{"Keys", "About zalbench"}));
    // Every command's key, one a line, the lines broken as a message box
    // breaks them.
    const std::string keys = report("label", 0);
    for (const char* line : {"New: Ctrl+N\r\n", "\r\nFind Next: F3\r\n",
                             "\r\nRun: F5 or Ctrl+Enter\r\n", "\r\nKeys: F1\r\n"}) {
        EXPECT_NE(keys.find(line), std::string::npos) << line << "\n" << keys;
    }
    EXPECT_NE(report("label", 1).find("zalbench " ZAL_VERSION), std::string::npos)
        << report("label", 1);
    EXPECT_NE(report("label", 1).find("ZAL.dll: DLL version GetVersion"), std::string::npos)
        << report("label", 1);
    // New and Exit asked first; Cancel kept the window and the script.
    // (The first two: the messages, answered OK.)
    const std::vector<std::string> questions = report.All("question");
    ASSERT_EQ(questions.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(questions.begin() + 2, questions.end()),
              std::vector<std::string>(3, "Save changes to Untitled?"));
    EXPECT_EQ(report("Text", 4), "");
    EXPECT_EQ(report("Text", 5), "z");
    EXPECT_EQ(report.All("exit"), (std::vector<std::string>{"open", "0"}));
}

// A greyed-out item runs neither from its key nor from its command.
TEST_F(Workbench, AGreyedOutItemDoesNotRun) {
    const Report report = Drive("start zalbench.exe\nhook " + WindowsPath(kHook) +
                                "\ntype abc\ngrey 0 0\nkeys Ctrl+N\nnodialog\nchoose 0 0\n"
                                "nodialog\nread Text\nchoose 3 0\ndialog\nanswer OK\n"
                                "close Don't Save\n");
    EXPECT_EQ(report.All("dialog"), (std::vector<std::string>{"(none)", "(none)", "Keys"}));
    EXPECT_EQ(report("Text"), "abc");
    EXPECT_EQ(report("exit"), "0");
}

// While a run holds the program, the status line says so, on the screen
// (the busy pointer with it: the form's tests see its order); afterwards the
// status line tells the caret's place again. Keys pressed while the run
// holds the window are dropped when it returns: F5 twice runs nothing more,
// letters do not land in the script; what was typed before stays.
TEST_F(Workbench, ARunSaysItRunsWhileItHoldsTheWindow) {
    UseDouble("recording");
    const Report report = Drive(
        "start zalbench.exe\nread FileStatus\ntype x = 1\nrunning abc\nread Status\n"
        "read FileStatus\nread Text\nkeys F5\nclose Don't Save\n",
        {{"ZAL_DOUBLE_RUN_MS", "3000"}});
    EXPECT_EQ(report("running"), "Running...");
    // A picture of the status line while the run held the window differs
    // from the one before it; after it, the line is as before.
    EXPECT_EQ(report("shown"), "changed same");
    EXPECT_EQ(report("Status"), "Text  Ln 1, Col 6");
    EXPECT_EQ(report("Text"), "x = 1");
    // The run of the first F5 and the one after it.
    EXPECT_EQ(Count(Calls(), "RunText(\"x = 1\""), 2u) << Calls();
    // The file's name, and that the script is not saved.
    EXPECT_EQ(report("FileStatus", 0), "Untitled");
    EXPECT_EQ(report("FileStatus", 1), "Untitled *");
}

}  // namespace

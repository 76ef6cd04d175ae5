// The window tests (window_test.h). Finding the way: Ctrl+F, the gutter, F3 in the find dialog.
#include "tests/winbench/window_test.h"

using namespace winbench_test;

namespace {

// The numbers Text's gutter drew, and the one marked ('*'), or 0.
struct Gutter {
    std::vector<int> numbers;
    int marked = 0;
};
Gutter GutterOf(const std::string& drawn) {
    Gutter gutter;
    std::istringstream words(drawn);
    std::string word;
    while (words >> word) {
        const bool marked = word.front() == '*';
        gutter.numbers.push_back(std::stoi(marked ? word.substr(1) : word));
        if (marked) gutter.marked = gutter.numbers.back();
    }
    return gutter;
}

// Line numbers beside the script that follow its scrolls and edits, the
// line a run failed on marked (F8 goes to it), the caret's place in the
// status line, and find and replace through the system's dialogs.
TEST_F(Workbench, CtrlFAndTheGutterFindTheWayInTheScript) {
    UseDouble("recording");
    // A last line wider than Log.
    Answer("GetLog", "Uncaught ReferenceError: boom\r\n\tat [text]:42\r\n" + std::string(300, 'w'));
    std::string script;
    for (int i = 1; i <= 60; ++i)
        script += (i > 1 ? "\\nline " : "line ") + std::to_string(100 + i);
    // Each line "line 1NN" and its CR LF: 10 characters.
    const std::string look = "view Text\nread Gutter\nread Status\n";
    const Report report =
        Drive("start zalbench.exe\ntype " + script + "\nkeys F5\nwhere Log 0\n" + look +  // 0
              "keys F8\n" + look +                    // 1: to the mark
              "keys Ctrl+Home\n" + look +             // 2
              "keys Ctrl+End\nkeys Enter\n" + look +  // 3: a line more
              "keys Backspace\n" + look +             // 4
              "keys Ctrl+Home\nkeys Ctrl+F\ndialog\ntype line 15\npress Find Next\n" + look +  // 5
              "keys F3\n" + look +  // 6: F3 in the dialog: Find Next there, as in Notepad
              "keys Esc\nnodialog\nfocus\nkeys Shift+F3\n" + look +  // 7
              "keys Ctrl+H\ndialog\ntype line\nkeys Tab\ntype L\npress Replace All\n" +
              "keys Esc\nnodialog\nfocus\nread Text\nread Status\nkeys Ctrl+Z\nread Text\n"
              "close Don't Save\n");
    // The gutter numbers the lines in view, from the first one, as many as
    // Text shows.
    for (size_t i = 0; i <= 7; ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const Gutter gutter = GutterOf(report("Gutter", i));
        ASSERT_FALSE(gutter.numbers.empty()) << report("Gutter", i);
        EXPECT_EQ(gutter.numbers.front(), std::stoi(report("first", i)) + 1);
        EXPECT_GE(gutter.numbers.size(), 20u);
        for (size_t n = 1; n < gutter.numbers.size(); ++n) {
            EXPECT_EQ(gutter.numbers[n], gutter.numbers[n - 1] + 1);
        }
    }
    // Log shows the start of its lines: its last line, wider than it, did
    // not scroll it sideways.
    const std::vector<int> logStart = Numbers(report("where"));
    ASSERT_EQ(logStart.size(), 2u);
    EXPECT_GE(logStart[0], 0);
    EXPECT_LT(logStart[0], 10);
    // The run marked line 42 and showed it; F8 went there.
    EXPECT_EQ(GutterOf(report("Gutter", 0)).marked, 42);
    EXPECT_EQ(report("Status", 0), "Text  Ln 60, Col 9");
    EXPECT_EQ(report("selection", 1), "410 410");
    EXPECT_EQ(report("Status", 1), "Text  Ln 42, Col 1");
    EXPECT_EQ(report("Status", 2), "Text  Ln 1, Col 1");
    EXPECT_EQ(report("first", 2), "0");
    // A line added at the end: the numbers reach it; taken away, they do not.
    EXPECT_EQ(GutterOf(report("Gutter", 3)).numbers.back(), 61);
    EXPECT_EQ(report("Status", 3), "Text  Ln 61, Col 1");
    EXPECT_EQ(GutterOf(report("Gutter", 4)).numbers.back(), 60);
    EXPECT_EQ(GutterOf(report("Gutter", 4)).marked, 42);  // an edit elsewhere keeps the mark
    // Find Next from the start, F3 on; Shift+F3 back.
    EXPECT_EQ(report("dialog"), "Find");
    EXPECT_EQ(report("selection", 5), "490 497");
    EXPECT_EQ(report("Status", 5), "Text  Ln 50, Col 8, 7 selected");
    EXPECT_EQ(report("selection", 6), "500 507");
    EXPECT_EQ(report("selection", 7), "490 497");
    EXPECT_EQ(report.All("focus"), (std::vector<std::string>{"Text", "Text"}));
    // Replace All: every match, one edit that one Ctrl+Z takes back.
    EXPECT_EQ(report("dialog", 2), "Replace");
    EXPECT_EQ(report("Text", 0).substr(0, 14), "L 101\r\nL 102\r\n");
    EXPECT_EQ(report("Status", 8), "Text  Ln 1, Col 1    Replaced 60 matches");
    EXPECT_EQ(report("Text", 1).substr(0, 20), "line 101\r\nline 102\r\n");
}

// F3 and Shift+F3 while the Find dialog has the keyboard search for what
// its box holds then (nothing while it is empty), F3 the way chosen in it,
// Shift+F3 once the other way; the window's F3 goes on that way. A selection
// across lines counts each line end as one.
TEST_F(Workbench, F3InTheFindDialogFindsWhatItsBoxHolds) {
    UseDouble("recording");
    // f0 ... "foo bar" at 10, "foo3 x" at 19.
    const std::string look = "view Text\n";
    const Report report = Drive(
        "start zalbench.exe\ntype foo3 bar\\nfoo bar\\nfoo3 x\nkeys Ctrl+Home\n"
        "keys Ctrl+F\ndialog\nkeys F3\n" +
        look +                                           // 0: an empty box finds nothing
        "type foo\nkeys F3\n" + look +                   // 1
        "keys F3\n" + look +                             // 2
        "type 3\nkeys F3\n" + look +                     // 3: "foo3"
        "keys Alt+U\nkeys F3\n" + look +                 // 4: up
        "keys Shift+F3\n" + look +                       // 5: down, once
        "keys F3\n" + look +                             // 6: up again
        "keys Esc\nnodialog\nfocus\nkeys F3\n" + look +  // 7: the window's F3, up
        "keys Ctrl+A\nread Status\nclose Don't Save\n");
    const std::vector<std::string> expected = {"0 0", "0 3",   "10 13", "19 23",
                                               "0 4", "19 23", "0 4",   "19 23"};
    EXPECT_EQ(report.All("selection"), expected);
    EXPECT_EQ(report("Status"), "Text  Ln 3, Col 7, 23 selected");
}

}  // namespace

// The window tests (window_test.h). Ctrl+G, the Log line that leads to the script, files byte for
// byte, long texts, tab stops, the library's failures, the window at 144 DPI.
#include "tests/winbench/window_test.h"

using namespace winbench_test;

namespace {

// Ctrl+G asks for a line and puts the caret at its start, in view; Esc and
// Cancel leave the caret where it was.
TEST_F(Workbench, CtrlGGoesToTheLineAsked) {
    UseDouble("recording");
    std::string script;
    for (int i = 1; i <= 60; ++i)
        script += (i > 1 ? "\\nline " : "line ") + std::to_string(100 + i);
    // Each line "line 1NN" and its CR LF: 10 characters.
    const Report report =
        Drive("start zalbench.exe\ntype " + script +
              "\nkeys Ctrl+Home\nkeys Ctrl+G\ndialog\ntype 40\nkeys Enter\n"
              "nodialog\nfocus\nview Text\nwhere Text 390\n"
              "keys Ctrl+G\ndialog\ntype 3\nkeys Esc\nnodialog\nfocus\nview Text\n"
              "keys Ctrl+G\ndialog\ntype 5\nanswer Cancel\nnodialog\nfocus\n"
              "view Text\n"
              // Past the last line: said so, as Notepad says it, and asked again.
              "keys Ctrl+G\ndialog\ntype 61\nkeys Enter\ndialog\nanswer OK\ndialog\n"
              "answer Cancel\nnodialog\nview Text\nclose Don't Save\n");
    EXPECT_EQ(
        report.All("dialog"),
        (std::vector<std::string>{"Go to line", "(none)", "Go to line", "(none)", "Go to line",
                                  "(none)", "Go to line", "Go to line", "Go to line", "(none)"}));
    const std::vector<std::string> questions = report.All("question");
    EXPECT_NE(std::find(questions.begin(), questions.end(),
                        "The line number is beyond the total number of lines"),
              questions.end());
    EXPECT_EQ(report("label"), "Line number (1 to 60):");
    EXPECT_EQ(report.All("focus"), (std::vector<std::string>{"Text", "Text", "Text"}));
    EXPECT_EQ(report.All("selection"), std::vector<std::string>(4, "390 390"));
    // In view: the caret's line is within Text's 322 pixels, nothing scrolled
    // after.
    EXPECT_LE(std::stoi(report("first", 0)), 39);
    const std::vector<int> where = Numbers(report("where"));
    ASSERT_EQ(where.size(), 2u);
    EXPECT_GE(where[1], 0);
    EXPECT_LT(where[1], 322);
    EXPECT_EQ(report("first", 1), report("first", 0));
    EXPECT_EQ(report("first", 2), report("first", 0));
}

TEST_F(Workbench, AnErrorLineInLogLeadsToTheLine) {
    UseDouble("recording");
    Answer("GetLog", "Error: boom\r\n\tat f ([text]:12)\r\n\tat g ([text]:7)");
    std::string script;
    for (int i = 1; i <= 60; ++i) script += "line " + std::to_string(100 + i) + "\\n";
    // Each line "line 1NN" and its CR LF: 10 characters.
    const Report report =
        Drive("start zalbench.exe\ntype " + script +
              "\nkeys F5\n"
              // A double-click on the second Log line; Enter on the last one.
              "doubleclick Log 16\nfocus\nview Text\n"
              "keys Ctrl+Tab\nkeys Tab\nkeys Tab\nkeys Ctrl+End\nkeys Enter\nfocus\nview Text\n"
              "close Don't Save\n");
    EXPECT_EQ(report.All("focus"), (std::vector<std::string>{"Text", "Text"}));
    EXPECT_EQ(report("selection", 0), "110 110");
    EXPECT_EQ(report("selection", 1), "60 60");
    // In view: the first line shown is at most the caret's.
    EXPECT_LE(std::stoi(report("first", 0)), 11);
    EXPECT_LE(std::stoi(report("first", 1)), 6);
}

TEST_F(Workbench, AFileOpenedAndSavedUneditedStaysByteForByteTheSame) {
    UseDouble("recording");
    const std::string files[] = {
        "var s = \"a\xE2\x80\xA8"
        "b\"; s.length\r\n",  // line separator, CR LF
        "a\xE2\x80\xA9"
        "b\nc",  // paragraph separator, LF
        "\"a\xEF\xB7\x90"
        "b\xEF\xB7\x91\"\rc",  // U+FDD0, U+FDD1, CR
        "\xEF\xBB\xBF\xEF\xBB\xBF"
        "a\n",                                   // a mark, then U+FEFF
        "\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBC",  // U+FFFE, U+FFFF, U+FFFC
        "\x01\t\x0B\x0C\x1B\x7F\xC2\x85\r\n",    // controls
        "\xF0\x9F\x98\x80\n\n\n",                // beyond the BMP, empty lines
    };
    const auto in = [&](const std::string& name) { return WindowsPath(dir.path() / name); };
    std::string commands = "start zalbench.exe\nhook " + WindowsPath(kHook) + "\n";
    for (size_t i = 0; i < std::size(files); ++i) {
        const std::string name = "file" + std::to_string(i) + ".es";
        WriteFile(dir.path() / name, files[i]);
        commands += "drop " + in(name) + "\nkeys Ctrl+S\n";
    }
    const Report report =
        Drive(commands + "read Log\nclose\n", {{"WINBENCH_DROP", in("drop.txt")}});
    for (size_t i = 0; i < std::size(files); ++i) {
        const std::string name = "file" + std::to_string(i) + ".es";
        EXPECT_EQ(ReadFile(dir.path() / name), files[i]) << name;
        EXPECT_NE(report("Log").find("Saved \"" + in(name) + "\""), std::string::npos) << name;
    }
}

TEST_F(Workbench, LongTextsArriveWholeAndInView) {
    UseDouble("recording");
    const std::string result = "start" + std::string(100000, 'r');
    Answer("RunText", result);
    std::ostringstream log, functions;
    for (int i = 1; i <= 10000; ++i) log << "line " << i << "\r\n";
    for (int i = 1; i <= 500; ++i) functions << "f" << i << "()\r\n";
    Answer("GetLog", log.str());
    Answer("GetFunctionStack", functions.str());
    const Report report = Drive(
        "start zalbench.exe\nclick Run\nread Result\nview Result\nview Log\nview Stacks\n"
        "paste " +
        std::string(40000, 'p') + "\nread Text\nclose Don't Save\n");
    EXPECT_EQ(report("Result"), result);
    // Result shows its start; Log and Stacks end with their last line in view.
    EXPECT_EQ(report("first", 0), "0");
    EXPECT_EQ(report("selection", 0), "0 0");
    // (Either shows fewer than 50 lines at a time.)
    EXPECT_EQ(report("lines", 1), "10000");
    EXPECT_GT(std::stoi(report("first", 1)), 10000 - 50);
    EXPECT_EQ(report("lines", 2), "507");  // 4 headings, 3 default entries, 500 functions
    EXPECT_GT(std::stoi(report("first", 2)), 507 - 50);
    // Nothing caps what is pasted into Text either.
    EXPECT_EQ(report("Text").size(), 40000u);
    EXPECT_EQ(report("exit"), "0");
}

TEST_F(Workbench, TabStopsAreFourCharactersApart) {
    // A pasted tab: the character after it stands four average character
    // widths on, 20 to 28 pixels in Tahoma 8 (Wine scales tab stops by the
    // system font's width), where the default eight are 40 to 56.
    const Report report =
        Drive("start zalbench.exe\npaste \\tX\nwhere Text 0\nwhere Text 1\nclose Don't Save\n");
    const std::vector<int> tab = Numbers(report("where", 0));
    const std::vector<int> after = Numbers(report("where", 1));
    ASSERT_EQ(tab.size(), 2u);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_GE(after[0] - tab[0], 16);
    EXPECT_LE(after[0] - tab[0], 34);
}

TEST_F(Workbench, RunWithoutInterfaceAddsOneLine) {
    const Report report = Drive("start zalbench.exe\nclick Run\nread Log\nread Result\nclose\n");
    const std::string log = report("Log");
    EXPECT_EQ(log.rfind("DLL error!\r\n", 0), 0u) << log;
    EXPECT_EQ(Count(log, "\r\n"), 1u) << log;
    EXPECT_GT(log.size(), std::string("DLL error!\r\n").size());
    EXPECT_EQ(report("Result"), "");
    EXPECT_EQ(report("exit"), "0");
}

TEST_F(Workbench, ReleaseFailureAddsItsLineAtClose) {
    UseDouble("free_fails");
    const Report report = Drive("start zalbench.exe\nhook " + WindowsPath(kHook) + "\nclose\n");
    EXPECT_EQ(report("exit"), "0");
    // The hook saw the controls' last texts as the window went.
    const Report last(ReadFile(dir.path() / "report"));
    EXPECT_EQ(last("103"),
              " DLL version GetVersion\r\nОшибка освобождения интерфейса ZAL_INTERFACE");
    EXPECT_NE(Calls().find("FreeZALInterface"), std::string::npos);
}

// Run with a prefix whose screen has 144 dots per inch (ctest's
// winbench.dpi144).
TEST(WorkbenchAt144Dpi, ClientAreaAndControlsScaledByOneAndAHalf) {
    TempDir dir;
    fs::copy_file(kWindowsBuild / "bin" / "zalbench.exe", dir.path() / "zalbench.exe");
    ProcessOptions options;
    options.directory = dir.path();
    options.env = {{"WINEPREFIX", screen.prefix},
                   {"DISPLAY", screen.display},
                   {"LC_ALL", "C.UTF-8"},
                   {"WINBENCH_REPORT", WindowsPath(dir.path() / "report")}};
    options.input = "start zalbench.exe\nhook " + WindowsPath(kHook) +
                    "\nfont Text\nfont Stacks\ndpi\ngeometry\nminimum\nclose\n";
    const auto result = RunUnderWine(kDriver, {}, options);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const Report report(result.out);
    EXPECT_EQ(report("dpi"), "144");
    ExpectScaledByOneAndAHalf(report);
    // Tahoma 8 points at 144 DPI: -MulDiv(8, 144, 72).
    const Report hook(ReadFile(dir.path() / "report"));
    EXPECT_EQ(hook("font", 0), "-16 Tahoma");
    EXPECT_EQ(hook("font", 1), "-16 Tahoma");
    EXPECT_EQ(report("exit"), "0");
}

}  // namespace

// zalbench.exe under Wine on a virtual X screen, driven as a user would drive
// it: winbench_driver.exe (driver.cpp) starts it, types and clicks through
// SendInput and reads the controls back. The test starts its own Xvfb and
// uses the Wine prefix named by WINBENCH_PREFIX (made by a ctest fixture,
// with the screen's DPI set there); each case gets a fresh folder holding
// zalbench.exe and, when the case wants one, a double as ZAL.dll.
// This file: Binding, the window's geometry and DPI, its keys.
#include "tests/winbench/window_test.h"

#include <gtest/gtest.h>

using namespace winbench_test;

namespace {

TEST_F(Workbench, BindingLineForEachLibrary) {
    const struct {
        const char* variant;  // empty: no ZAL.dll at all
        const char* line;
    } cases[] = {
        {"recording", " DLL version 1.0 \xD0\x96"},
        {"", "DLL error!"},
        {"no_get", "Ошибка инициализации GetZAL"},
        {"no_free", "Ошибка инициализации FreeZAL"},
        {"get_fails", "Ошибка инициализации интерфейса ZAL_INTERFACE"},
        // Success reported, but no interface (a null pointer, a null table).
        {"no_interface", "Ошибка инициализации интерфейса ZAL_INTERFACE"},
        {"null_table", "Ошибка инициализации интерфейса ZAL_INTERFACE"},
    };
    Answer("GetVersion", "1.0 \xD0\x96");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        fs::remove(dir.path() / "ZAL.dll");
        if (*c.variant) UseDouble(c.variant);
        fs::remove(dir.path() / "calls");
        const Report report = Drive("start zalbench.exe\nread Log\nclick Run\nread Log\nclose\n");
        EXPECT_EQ(report("Log"), c.line);
        if (std::string(c.variant) != "recording") {
            // Unbound: Run says so under the binding line, and nothing of the
            // library but its entry points is called.
            EXPECT_EQ(report("Log", 1), c.line + std::string("\r\n") + kUnbound);
            EXPECT_TRUE(Calls().empty() || Calls() == "GetZALInterface\n") << Calls();
        }
        EXPECT_EQ(report("exit"), "0");
    }
}

// A log of 140 million characters (280 MB as UTF-16): Log shows it, or, when
// the window cannot hold it, one line says so; Result and Stacks are as
// usual and the program goes on. (Its own ctest entry: it takes minutes.)
using WorkbenchHugeLog = Workbench;
TEST_F(WorkbenchHugeLog, IsShownOrSaidNotToBe) {
    UseDouble("recording");
    // (bench/winbench/largest_log.sh tries other sizes through the variable,
    // each a whole number of lines.)
    const char* size = std::getenv("WINBENCH_LOG_CHARACTERS");
    const size_t kLog = size ? std::stoul(size) : 140'000'000;
    const std::string text = "Zal interpreter log line, long enough to fill the window: 0123456789";
    const std::u16string line = std::u16string(text.begin(), text.end()) + u"\r\n";
    ASSERT_EQ(line.size(), 70u);
    {
        std::u16string block;
        while (block.size() < (1u << 20)) block += line;
        std::ofstream out(dir.path() / "texts" / "GetLog.utf16", std::ios::binary);
        for (size_t written = 0; written < kLog; written += block.size()) {
            const size_t n = std::min(block.size(), kLog - written);
            out.write(reinterpret_cast<const char*>(block.data()),
                      static_cast<std::streamsize>(n * sizeof(char16_t)));
        }
    }
    const Report report = Drive(
        "patience 600\nstart zalbench.exe\nclick Run\nlength Log\nlastline Log\nread Result\n"
        "read Stacks\ntype goes on\nread Text\nclose Don't Save\n");
    const size_t shown = std::stoul(report("length"));
    if (shown > 1000) {
        // Every line, without the line feeds the splitter leaves at the front.
        EXPECT_EQ(shown, kLog - 2);
        EXPECT_EQ(report("lastline"), text);
    } else {
        EXPECT_EQ(report("lastline"),
                  "Log could not show a text of " + std::to_string(kLog) + " characters");
    }
    EXPECT_EQ(report("Result"), "RunText");
    EXPECT_EQ(report("Stacks"),
              "Var stack:\r\nGetVarStack\r\nParam stack:\r\nGetParamStack\r\n"
              "Object stack:\r\nGetObjectStack\r\nFunction stack:\r\nGetFunctionStack");
    // The program still answers: the script typed after the run is there.
    EXPECT_EQ(report("Text"), "goes on");
    EXPECT_EQ(report("exit"), "0");
    std::printf("[ figures  ] Log took %zu of %zu characters\n", shown, kLog);
}

// A ZAL.dll in the folder the workbench is started from is not loaded; one
// in a folder on PATH is.
TEST_F(Workbench, LibraryInTheCurrentFolderIsNotLoaded) {
    fs::create_directory(dir.path() / "program");
    fs::rename(dir.path() / "zalbench.exe", dir.path() / "program" / "zalbench.exe");
    UseDouble("recording");
    Report report = Drive("start program\\zalbench.exe\nread Log\nclose\n");
    EXPECT_EQ(report("Log"), "DLL error!");
    EXPECT_EQ(report("exit"), "0");

    fs::create_directory(dir.path() / "path");
    fs::rename(dir.path() / "ZAL.dll", dir.path() / "path" / "ZAL.dll");
    report = Drive("start program\\zalbench.exe\nread Log\nclose\n",
                   {{"WINEPATH", WindowsPath(dir.path() / "path")}});
    EXPECT_EQ(report("Log"), " DLL version GetVersion");
    EXPECT_EQ(report("exit"), "0");
}

TEST_F(Workbench, WindowGeometryTabOrderAndResizing) {
    UseDouble("recording");
    const Report report = Drive(
        "start zalbench.exe\ndpi\ngeometry\nminimum\nfocus\n"
        "keys Ctrl+Tab\nfocus\nkeys Tab\nfocus\nkeys Tab\nfocus\nkeys Tab\nfocus\n"
        "keys Tab\nfocus\nkeys Shift+Tab\nfocus\n"
        "resize 1200 800\ngeometry\npainted Run\nresize 600 400\ngeometry\npainted Run\n"
        "resize 700 450\ngeometry\npainted Run\nmaximize\nrestore\npainted Run\n"
        "close\n");
    EXPECT_EQ(report("dpi"), "96");
    EXPECT_EQ(report("client"), "868 532");
    EXPECT_EQ(report("Text"), "8 8 511 322");
    EXPECT_EQ(report("Run"), "8 336 75 25");
    EXPECT_EQ(report("Result"), "89 338 430 21");
    EXPECT_EQ(report("Log"), "8 384 511 140");
    EXPECT_EQ(report("Stacks"), "525 8 335 516");
    EXPECT_EQ(report("minimum"), "600 400");
    const std::vector<std::string> focus = {"Text",   "Run",  "Result", "Log",
                                            "Stacks", "Text", "Stacks"};
    EXPECT_EQ(report.All("focus"), focus);
    // Larger: the left column and Stacks share the extra width, Text and Log
    // the extra height, each in proportion to its size.
    EXPECT_EQ(report("client", 1), "1200 800");
    EXPECT_EQ(report("Text", 1), "8 8 711 508");
    EXPECT_EQ(report("Run", 1), "8 522 75 25");
    EXPECT_EQ(report("Result", 1), "89 524 630 21");
    EXPECT_EQ(report("Log", 1), "8 570 711 222");
    EXPECT_EQ(report("Stacks", 1), "725 8 467 784");
    // Smaller, down to the smallest size: the same shares taken away.
    EXPECT_EQ(report("client", 2), "600 400");
    EXPECT_EQ(report("Text", 2), "8 8 350 230");
    EXPECT_EQ(report("Run", 2), "8 244 75 25");
    EXPECT_EQ(report("Result", 2), "89 246 269 21");
    EXPECT_EQ(report("Log", 2), "8 292 350 100");
    EXPECT_EQ(report("Stacks", 2), "364 8 228 384");
    EXPECT_EQ(report("client", 3), "700 450");
    EXPECT_EQ(report("Text", 3), "8 8 410 265");
    EXPECT_EQ(report("Run", 3), "8 279 75 25");
    EXPECT_EQ(report("Result", 3), "89 281 329 21");
    EXPECT_EQ(report("Log", 3), "8 327 410 115");
    EXPECT_EQ(report("Stacks", 3), "424 8 268 434");
    // After every resize, and a maximise and restore, the screen shows the
    // button: its frame and caption (some 40 dark pixels of its 75 x 25),
    // neither the window's background (none) nor an area never painted (all
    // dark). (A maximised window itself reads back black under Wine here.)
    const std::vector<std::string> painted = report.All("painted");
    ASSERT_EQ(painted.size(), 4u);
    for (const std::string& pixels : painted) {
        EXPECT_GT(std::stoi(pixels), 20) << pixels;
        EXPECT_LT(std::stoi(pixels), 75 * 25 / 4) << pixels;
    }
    EXPECT_EQ(report("exit"), "0");
}

TEST_F(Workbench, MovingToAMonitorOfAnotherDpiRescalesFontAndControls) {
    // Wine keeps the frame it had, so the client area comes out a little
    // larger than 1.5 times 868 x 532 and the layout shares the rest: the
    // margins and the fixed sizes show the new scale.
    const Report report = Drive("start zalbench.exe\nhook " + WindowsPath(kHook) +
                                "\nfont Text\ndpichange 144\ngeometry\nfont Text\n"
                                "font Run\nfont Log\nclose\n");
    const std::vector<int> client = Numbers(report("client"));
    const std::vector<int> text = Numbers(report("Text"));
    const std::vector<int> run = Numbers(report("Run"));
    const std::vector<int> result = Numbers(report("Result"));
    const std::vector<int> log = Numbers(report("Log"));
    const std::vector<int> stacks = Numbers(report("Stacks"));
    ASSERT_EQ(client.size(), 2u);
    for (const auto* bounds : {&text, &run, &result, &log, &stacks}) ASSERT_EQ(bounds->size(), 4u);
    EXPECT_GE(client[0], 1302);
    EXPECT_GE(client[1], 798);
    EXPECT_EQ(text[0], 12);
    EXPECT_EQ(text[1], 12);
    EXPECT_EQ(run[2], 113);
    EXPECT_EQ(run[3], 38);
    EXPECT_EQ(result[3], 32);
    EXPECT_NEAR(stacks[0] + stacks[2], client[0] - 12, 1);
    EXPECT_NEAR(stacks[1] + stacks[3], client[1] - 12, 1);
    EXPECT_NEAR(log[1] + log[3], client[1] - 12, 1);
    const Report hook(ReadFile(dir.path() / "report"));
    EXPECT_EQ(hook("font", 0), "-11 Tahoma");
    EXPECT_EQ(hook("font", 1), "-16 Tahoma");
    EXPECT_EQ(hook("font", 2), "-16 Tahoma");
    EXPECT_EQ(hook("font", 3), "-16 Tahoma");
    EXPECT_EQ(report("exit"), "0");
}

TEST_F(Workbench, TypedScriptRunsFromTheMouseAndTheKeys) {
    UseDouble("recording");
    Answer("RunText", "result \xD0\x97");
    Answer("GetLog", "A\r\n\r\nB\r\n");
    Answer("GetVarStack", "v1\r\nv2\r\n");
    Answer("GetFunctionStack", "");
    // A click, then a run from F5 with other answers.
    const Report report = Drive(
        "start zalbench.exe\ntype x = 1;\\nx\nview Text\nclick Run\n"
        "read Result\nread Log\nread Stacks\nfocus\nview Text\n"
        "write texts/RunText.txt 2\nwrite texts/GetLog.txt second\\r\\n\n"
        "write texts/GetVarStack.txt\n"
        "keys F5\nread Result\nread Log\nread Stacks\nclose Don't Save\n");
    const std::string calls = Calls();
    EXPECT_NE(calls.find("\nRunText(\"x = 1;\\r\\nx\", \"\", 1)\nGetLog()\nGetVarStack()\n"
                         "GetParamStack()\nGetObjectStack()\nGetFunctionStack()\n"),
              std::string::npos)
        << calls;
    EXPECT_EQ(Count(calls, "RunText("), 2u) << calls;
    EXPECT_EQ(report("Result"), "result \xD0\x97");
    // "A", a lone line feed, and "\nB": three lines, none broken again.
    EXPECT_EQ(report("Log"), "A\r\n\r\nB");
    EXPECT_EQ(report("Stacks"),
              "Var stack:\r\nv1\r\nv2\r\nParam stack:\r\nGetParamStack\r\n"
              "Object stack:\r\nGetObjectStack\r\nFunction stack:");
    // The focus back in Text, its caret where it was.
    EXPECT_EQ(report("focus"), "Text");
    EXPECT_EQ(report("selection", 1), report("selection", 0));
    // The second run replaced everything: nothing accumulated.
    EXPECT_EQ(report("Result", 1), "2");
    EXPECT_EQ(report("Log", 1), "second");
    EXPECT_EQ(report("Stacks", 1),
              "Var stack:\r\nParam stack:\r\nGetParamStack\r\n"
              "Object stack:\r\nGetObjectStack\r\nFunction stack:");
    EXPECT_EQ(report("exit"), "0");
}

TEST_F(Workbench, EachKeyRunsOnceAndTheFocusReturns) {
    UseDouble("recording");
    const Report report = Drive(
        "start zalbench.exe\ntype a\nkeys Ctrl+Enter\nfocus\n"
        "keys Ctrl+Tab\nfocus\nkeys Enter\nfocus\n"
        "keys Ctrl+Tab\nkeys Space\nfocus\nread Text\nclose Don't Save\n");
    EXPECT_EQ(Count(Calls(), "RunText(\"a\", \"\", 1)"), 3u) << Calls();
    const std::vector<std::string> focus = {"Text", "Run", "Text", "Text"};
    EXPECT_EQ(report.All("focus"), focus);
    EXPECT_EQ(report("Text"), "a");  // no key reached the script
    EXPECT_EQ(report("exit"), "0");
}

TEST_F(Workbench, AnEditorsKeysTabEscAndReadOnlyOutputs) {
    UseDouble("recording");
    Answer("RunText", "result");
    Answer("GetLog", "log");
    const std::string outputs[] = {"Result", "Log", "Stacks"};
    std::string commands =
        "start zalbench.exe\ntype if (x)\\n\nkeys Tab\ntype y();\nread Text\nfocus\n"
        "keys Ctrl+Tab\nfocus\nkeys Shift+Tab\nfocus\ntype !\nkeys Shift+Tab\nfocus\n"
        "keys Ctrl+Tab\nkeys Ctrl+Tab\nkeys Ctrl+Shift+Tab\nfocus\nkeys F5\n"
        "keys Ctrl+Tab\nkeys Tab\n";
    // Typing, deleting, pasting and cutting in each output changes nothing.
    // (The run comes from F5 and each output is reached by Tab: under Wine,
    // and more often on a loaded machine, a click followed by focus changes
    // can hold up the driver's input.)
    for (size_t i = 0; i < std::size(outputs); ++i) {
        commands +=
            "focus\ntype typed\nkeys Backspace\nkeys Delete\npaste pasted\n"
            "keys Ctrl+A\nkeys Ctrl+X\nkeys Enter\nkeys Tab\n";
    }
    // Esc in every control (from Text, where the last Tab went): the window
    // stays, nothing changes.
    commands += "keys Esc\nkeys Ctrl+Tab\nkeys Esc\n";
    for (size_t i = 0; i < std::size(outputs); ++i) commands += "keys Tab\nkeys Esc\n";
    commands += "focus\nread Text\nread Result\nread Log\naltf4 Don't Save\n";
    const Report report = Drive(commands);
    EXPECT_EQ(report("Text"), "if (x)\r\n\ty();");
    const std::vector<std::string> focus = {"Text",   "Run", "Text",   "Stacks", "Text",
                                            "Result", "Log", "Stacks", "Stacks"};
    EXPECT_EQ(report.All("focus"), focus);
    // Shift+Tab back into Text kept its caret: what was typed next went in
    // at the end, replacing nothing.
    EXPECT_EQ(report("Text", 1), "if (x)\r\n\ty();!");
    EXPECT_EQ(report("Result"), "result");
    EXPECT_EQ(report("Log"), "log");
    EXPECT_EQ(Count(Calls(), "RunText("), 1u) << Calls();
    // Alt+F4 closes the window as the close button does.
    EXPECT_EQ(report("exit"), "0");
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ScreenForTheRun);
    return RUN_ALL_TESTS();
}

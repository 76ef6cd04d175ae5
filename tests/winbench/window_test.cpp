// zalbench.exe under Wine on a virtual X screen, driven as a user would drive
// it: winbench_driver.exe (driver.cpp) starts it, types and clicks through
// SendInput and reads the controls back. The test starts its own Xvfb and
// uses the Wine prefix named by WINBENCH_PREFIX (made by a ctest fixture,
// with the screen's DPI set there); each case gets a fresh folder holding
// zalbench.exe and, when the case wants one, a double as ZAL.dll.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/example_output.h"
#include "tests/support/process.h"
#include "tests/winbench/screen.h"

namespace fs = std::filesystem;
using testing_support::ProcessOptions;
using testing_support::ReadFile;
using testing_support::RunUnderWine;
using testing_support::TempDir;
using testing_support::WriteFile;
using winbench::WindowsPath;

namespace {

const fs::path kWindowsBuild = ZAL_WINDOWS_BUILD_DIR;
const fs::path kDriver = WINBENCH_DRIVER;
const fs::path kHook = WINBENCH_HOOK;
const std::string kUnbound = "Run: no ZAL_INTERFACE, the interpreter library is not bound";

// The X display and the Wine prefix every case runs in.
struct Screen {
    std::string display;
    std::string prefix;
};
Screen screen;

// A virtual X screen for the whole run; Wine's server of the prefix stays up
// between the cases and is stopped with the screen.
class ScreenForTheRun : public ::testing::Environment {
public:
    void SetUp() override {
        const char* prefix = std::getenv("WINBENCH_PREFIX");
        if (!prefix || !*prefix) throw std::runtime_error("WINBENCH_PREFIX is not set");
        screen.prefix = prefix;
        virtualScreen_ = std::make_unique<winbench::VirtualScreen>();
        virtualScreen_->UsePrefix(screen.prefix);
        screen.display = virtualScreen_->display();
    }

    void TearDown() override { virtualScreen_.reset(); }

private:
    std::unique_ptr<winbench::VirtualScreen> virtualScreen_;
};

// What the driver reported: "name=value" lines, values unescaped.
class Report {
public:
    explicit Report(const std::string& out) {
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t equals = line.find('=');
            if (equals == std::string::npos) continue;
            entries_.emplace_back(line.substr(0, equals), Unescape(line.substr(equals + 1)));
        }
    }

    // The n-th value of that name (from 0), or "(missing)".
    std::string operator()(const std::string& name, size_t n = 0) const {
        for (const auto& [key, value] : entries_) {
            if (key == name && n-- == 0) return value;
        }
        return "(missing)";
    }

    std::vector<std::string> All(const std::string& name) const {
        std::vector<std::string> values;
        for (const auto& [key, value] : entries_) {
            if (key == name) values.push_back(value);
        }
        return values;
    }

private:
    static std::string Unescape(const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\\' || i + 1 == text.size()) {
                out += text[i];
                continue;
            }
            const char c = text[++i];
            out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
        }
        return out;
    }

    std::vector<std::pair<std::string, std::string>> entries_;
};

std::vector<int> Numbers(const std::string& text) {
    std::istringstream words(text);
    std::vector<int> numbers;
    int n;
    while (words >> n) numbers.push_back(n);
    return numbers;
}

// The window's client area, minimum size and controls at 1.5 times their
// logical size, from the driver's "geometry" and "minimum".
void ExpectScaledByOneAndAHalf(const Report& report) {
    EXPECT_EQ(report("client"), "1302 798");
    EXPECT_EQ(report("minimum"), "900 600");
    const struct {
        const char* name;
        std::vector<int> logical;
    } controls[] = {
        {"Text", {8, 8, 511, 322}},  {"Run", {8, 336, 75, 25}},      {"Result", {89, 338, 430, 21}},
        {"Log", {8, 384, 511, 140}}, {"Stacks", {525, 8, 335, 516}},
    };
    for (const auto& c : controls) {
        const std::vector<int> device = Numbers(report(c.name));
        ASSERT_EQ(device.size(), 4u) << c.name;
        for (size_t i = 0; i < 4; ++i) {
            // Rounding to whole pixels moves an edge by at most one.
            EXPECT_NEAR(device[i], c.logical[i] * 1.5, 1.0) << c.name << " " << i;
        }
    }
}

// Runs the driver's commands (one a line) in that folder, with the variables
// given on top of the screen's, and checks that it ran them all.
Report DriveIn(const fs::path& folder, const std::string& commands,
               std::map<std::string, std::string> env = {}) {
    ProcessOptions options;
    options.directory = folder;
    options.env = std::move(env);
    options.env.emplace("WINEPREFIX", screen.prefix);
    options.env.emplace("DISPLAY", screen.display);
    options.env.emplace("LC_ALL", "C.UTF-8");
    options.env.emplace("WINBENCH_REPORT", WindowsPath(folder / "report"));
    options.input = commands;
    const auto result = RunUnderWine(kDriver, {}, options);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    return Report(result.out);
}

class Workbench : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(kWindowsBuild / "bin" / "zalbench.exe", dir.path() / "zalbench.exe");
        fs::create_directory(dir.path() / "texts");
    }

    // Puts the double of that variant next to the program as ZAL.dll.
    void UseDouble(const std::string& variant) {
        fs::copy_file(kWindowsBuild / "doubles" / variant / "ZAL.dll", dir.path() / "ZAL.dll");
    }

    void Answer(const std::string& operation, const std::string& content) {
        WriteFile(dir.path() / "texts" / (operation + ".txt"), content);
    }

    // Runs the driver's commands (one a line) in the test's folder and checks
    // that it ran them all.
    Report Drive(const std::string& commands, std::map<std::string, std::string> env = {}) {
        env.emplace("ZAL_DOUBLE_TEXTS", WindowsPath(dir.path() / "texts"));
        env.emplace("ZAL_DOUBLE_RECORD", WindowsPath(dir.path() / "calls"));
        return DriveIn(dir.path(), commands, std::move(env));
    }

    std::string Calls() const {
        return fs::exists(dir.path() / "calls") ? ReadFile(dir.path() / "calls") : "";
    }

    TempDir dir;
};

size_t Count(const std::string& text, const std::string& piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
        ++count;
    }
    return count;
}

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

TEST_F(Workbench, ScriptsOpenAndSaveThroughTheCommonDialogs) {
    UseDouble("recording");
    WriteFile(dir.path() / "cyrillic.es", "var \xD0\xB6 = 1;\nprint(\xD0\xB6);\n");
    WriteFile(dir.path() / "bom.js",
              "\xEF\xBB\xBF"
              "a\r\nb");
    WriteFile(dir.path() / "latin1.es", "caf\xE9");
    const auto in = [&](const std::string& name) { return WindowsPath(dir.path() / name); };
    // The same as the driver types it, backslashes escaped.
    const auto typed = [&](const std::string& name) {
        std::string escaped;
        for (const char c : in(name))
            escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return escaped;
    };
    const Report report = Drive(
        // No file yet: Ctrl+S asks; the name gets ".es".
        "start zalbench.exe\ntype typed\\nline\nkeys Ctrl+S\ndialog\ntype " + typed("saved") +
            "\nkeys Enter\nnodialog\n"
            // Opened through the dialog: LF ends, a byte-order mark, not UTF-8.
            "keys Ctrl+O\ndialog\ntype " +
            typed("cyrillic.es") + "\nkeys Enter\nread Text\nfocus\nkeys Ctrl+O\ndialog\ntype " +
            typed("bom.js") + "\nkeys Enter\nread Text\nkeys Ctrl+O\ndialog\ntype " +
            typed("latin1.es") +
            "\nkeys Enter\nread Text\n"
            // Ctrl+S writes back to the file opened, without a dialog.
            "type c\nkeys Ctrl+S\nnodialog\n"
            // Ctrl+Shift+S asks.
            "keys Ctrl+Shift+S\ndialog\ntype " +
            typed("copy") +
            "\nkeys Enter\nnodialog\n"
            // A file that cannot be replaced: the old one stays.
            "attrib " +
            in("copy.es") + " R\ntype d\nkeys Ctrl+S\nattrib " + in("copy.es") +
            " -\n"
            // Dropped, over the unsaved "d": a missing file, then one that
            // opens; Ctrl+Z does not bring the other script back.
            "hook " +
            WindowsPath(kHook) + "\ndrop " + in("gone.es") +
            "\nanswer Don't Save\nread Text\ndrop " + in("cyrillic.es") +
            "\nanswer Don't Save\nread Text\nkeys Ctrl+Z\nread Text\nread Log\nclose\n",
        {{"WINBENCH_DROP", in("drop.txt")}});
    const std::vector<std::string> dialogs = {"Save As", "(none)", "Open",    "Open",
                                              "Open",    "(none)", "Save As", "(none)"};
    EXPECT_EQ(report.All("dialog"), dialogs);
    EXPECT_EQ(ReadFile(dir.path() / "saved.es"), "typed\r\nline");
    EXPECT_EQ(report("Text", 0), "var \xD0\xB6 = 1;\r\nprint(\xD0\xB6);\r\n");
    EXPECT_EQ(report("focus"), "Text");
    EXPECT_EQ(report("Text", 1), "a\r\nb");
    EXPECT_EQ(report("Text", 2), "a\r\nb");  // latin1.es refused
    // Written back in the form they came in: the byte-order mark kept.
    EXPECT_EQ(ReadFile(dir.path() / "bom.js"),
              "\xEF\xBB\xBF"
              "ca\r\nb");
    EXPECT_EQ(ReadFile(dir.path() / "copy.es"),
              "\xEF\xBB\xBF"
              "ca\r\nb");
    EXPECT_EQ(report("Text", 3), "cda\r\nb");  // gone.es refused
    EXPECT_EQ(report("Text", 4), "var \xD0\xB6 = 1;\r\nprint(\xD0\xB6);\r\n");
    EXPECT_EQ(report("Text", 5), "var \xD0\xB6 = 1;\r\nprint(\xD0\xB6);\r\n");
    const std::string question = "Save changes to copy.es?";
    EXPECT_EQ(report.All("question"), (std::vector<std::string>{question, question}));
    const std::string log = report("Log");
    for (const std::string& line : {
             "Saved \"" + in("saved.es") + "\"",
             "Opened \"" + in("cyrillic.es") + "\"",
             "Cannot open \"" + in("latin1.es") + "\": not UTF-8 text (byte 0xE9 at offset 3)",
             "Saved \"" + in("bom.js") + "\"",
             "Saved \"" + in("copy.es") + "\"",
             "Cannot save \"" + in("copy.es") + "\": Access denied",
             "Cannot open \"" + in("gone.es") + "\": ",
         }) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    EXPECT_EQ(report("exit"), "0");
}

TEST_F(Workbench, UnsavedChangesAreAskedForAndSurviveAKilledWindow) {
    UseDouble("recording");
    const Report report = Drive(
        "start zalbench.exe\ntype one\\ntwo\nclose Cancel\nread Text\n"
        // Ended during (here: after) a run: the next start gives it back.
        "keys F5\nread Log\nkill\nstart zalbench.exe\nread Text\nread Log\n"
        // Ctrl+N asks; Don't Save empties Text; then the window closes at once.
        // (The keys wait for the new window to have the keyboard: with no
        // window manager, the killed window's focus goes nowhere at first.)
        "focus\nkeys Ctrl+N\nanswer Don't Save\nread Text\nclose\n");
    EXPECT_EQ(report.All("question"),
              (std::vector<std::string>{"Save changes to Untitled?", "Save changes to Untitled?"}));
    EXPECT_EQ(report.All("exit"), (std::vector<std::string>{"open", "killed", "0"}));
    EXPECT_EQ(report("Text", 0), "one\r\ntwo");
    EXPECT_EQ(report("Text", 1), "one\r\ntwo");
    EXPECT_NE(report("Log", 1).find("\r\nRecovered the unsaved script copied at 20"),
              std::string::npos)
        << report("Log");
    EXPECT_EQ(report("Text", 2), "");
    EXPECT_FALSE(fs::exists(dir.path() / "state" / "zalbench" / "recovery-1.es"));
}

TEST_F(Workbench, TwoWindowsKeepTheirOwnCopiesAndAKilledOnesComesBack) {
    UseDouble("recording");
    const fs::path copies = dir.path() / "state" / "zalbench";
    const Report report = Drive(
        // A: typed, never run; its copy is written once typing pauses.
        "start zalbench.exe\ntype typed in a\nsleep 4\n"
        // B, while A lives: it takes nothing of A's, so its close asks
        // nothing and A's copy stays.
        "start zalbench.exe\nread Text\nread Log\nclose\n"
        // A killed, C gives its script back.
        "use 1\nkill\nstart zalbench.exe\nread Text\nread Log\n"
        // C types: the copy it took over is its own, and follows.
        "type +\nsleep 4\n");
    EXPECT_EQ(report.All("exit"), (std::vector<std::string>{"0", "killed"}));
    EXPECT_EQ(report("Text", 0), "");
    EXPECT_EQ(report("Log", 0).find("Recovered"), std::string::npos) << report("Log", 0);
    EXPECT_EQ(report("Text", 1), "typed in a");
    EXPECT_NE(report("Log", 1).find("\r\nRecovered the unsaved script copied at 20"),
              std::string::npos)
        << report("Log", 1);
    EXPECT_EQ(ReadFile(copies / "recovery-1.es"), "+typed in a");
    EXPECT_FALSE(fs::exists(copies / "recovery-2.es"));
}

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

// --- the release archive as a user gets it ---------------------------------

// The archive unpacked into a folder whose path has Cyrillic letters and
// spaces (ctest's winbench.archive, after the package step of the build the
// window tests run).
class ReleaseArchiveUnpacked : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path parent = dir.path() / "Мои программы" / "ZAL front ends";
        fs::create_directories(parent);
        ProcessOptions options;
        options.directory = parent;
        const auto unpacked = testing_support::RunProcess(
            CMAKE_COMMAND, {"-E", "tar", "xf", RELEASE_ARCHIVE_PATH}, options);
        ASSERT_EQ(unpacked.status, 0) << unpacked.err;
        folder = parent / fs::path(RELEASE_ARCHIVE_PATH).stem();
        ASSERT_TRUE(fs::exists(folder / "zalrun.exe")) << folder;
    }

    testing_support::ProcessResult Zalrun(const fs::path& from) const {
        ProcessOptions options;
        options.directory = from;
        // On the screen too: Wine's desktop, started by the first program
        // in the prefix, serves the later ones (zalbench's window).
        options.env = {
            {"WINEPREFIX", screen.prefix}, {"DISPLAY", screen.display}, {"LC_ALL", "C.UTF-8"}};
        return RunUnderWine(folder / "zalrun.exe", {}, options);
    }

    TempDir dir;
    fs::path folder;
};

TEST_F(ReleaseArchiveUnpacked, ZalrunRunsTheShippedScript) {
    const auto run = Zalrun(folder);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string expected = testing_support::WithCrLf(testing_support::kExampleOutput);
    ASSERT_EQ(run.out.substr(0, expected.size()), expected);
    EXPECT_TRUE(testing_support::StartsWithPausePrompt(run.out.substr(expected.size()))) << run.out;
}

TEST_F(ReleaseArchiveUnpacked, ZalrunStartedFromAnotherFolderFindsItsOwnLibrary) {
    const fs::path other = dir.path() / "другая папка";
    fs::create_directory(other);
    WriteFile(other / "script.es", "print('from elsewhere'); 'ran elsewhere'\r\n");
    const auto run = Zalrun(other);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("[Interpreter version: " ZAL_REFERENCE_VERSION_TEXT "]"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Result: ran elsewhere\r\n+++Log+++\r\nfrom elsewhere"),
              std::string::npos)
        << run.out;
}

TEST_F(ReleaseArchiveUnpacked, ZalbenchRunsATypedScript) {
    // The example as the driver types it: \r, \n, \t and \\ escaped.
    std::string typed;
    for (const char c : ReadFile(folder / "script.es")) {
        if (c == '\r') continue;  // Enter makes the line end
        typed += c == '\n'   ? std::string("\\n")
                 : c == '\\' ? std::string("\\\\")
                             : std::string(1, c);
    }
    const Report report = DriveIn(folder, "start zalbench.exe\nread Log\ntype " + typed +
                                              "\nclick Run\nread Result\nclose Don't Save\n");
    EXPECT_EQ(report("Log"), " DLL version " ZAL_REFERENCE_VERSION_TEXT);
    EXPECT_EQ(report("Result"), "found 10 primes");
    EXPECT_EQ(report("exit"), "0");
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ScreenForTheRun);
    return RUN_ALL_TESTS();
}

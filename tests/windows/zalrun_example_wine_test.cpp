// zalrun.exe with the project's Windows ZAL.dll under Wine: the README's
// output for examples/script.es, every line ended by CR LF; and the scripts
// that test the library's bounds on the Windows programs' own stack.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/example_output.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

TEST(WindowsZalrunExample, PrintsTheExampleScriptsRunWithCrLf) {
    TempDir dir;
    fs::copy_file(EXAMPLE_SCRIPT, dir.path() / "script.es");
    fs::copy_file(fs::path(ZAL_WINDOWS_BUILD_DIR) / "bin" / "zalrun.exe",
                  dir.path() / "zalrun.exe");
    fs::copy_file(fs::path(ZAL_WINDOWS_BUILD_DIR) / "bin" / "ZAL.dll", dir.path() / "ZAL.dll");
    ProcessOptions options;
    options.directory = dir.path();
    options.env = {{"LC_ALL", "C.UTF-8"}};
    const ProcessResult run = RunUnderWine(dir.path() / "zalrun.exe", {}, options);

    EXPECT_EQ(run.status, 0) << run.err;
    const std::string expected = WithCrLf(std::string(kExampleOutput));
    ASSERT_EQ(run.out.substr(0, expected.size()), expected);
    // Then the command interpreter's pause prompt.
    EXPECT_TRUE(StartsWithPausePrompt(run.out.substr(expected.size()))) << run.out;
}

// What the library bounds, on the path a Windows user takes: deep recursion
// on the main thread's stack of a Windows program (far smaller than
// Linux's), a run that never ends (the bound set to a second through the
// environment, which Wine passes on), and a modern script.
TEST(WindowsZalrunBounds, DeepRecursionAndEndlessRunsEndUnderWine) {
    const struct {
        const char* script;
        const char* result;
        const char* log;
    } cases[] = {
        {"function deep(n) { return deep(n + 1) + 1; }\r\ndeep(0)",
         "Result: InternalError: stack overflow\r\n", "more frames left out"},
        {"var n = 0;\r\nfor (;;) n++;", "Result: Error: the script was stopped after 1 s\r\n",
         "Uncaught Error: the script was stopped after 1 s\r\n\tat <eval> (script.es:"},
        {"class A { static of(...xs) { return xs.at(-1) ?? 'none'; } }\r\nA.of(...'ab')",
         "Result: b\r\n", "+++Log+++\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        TempDir dir;
        WriteFile(dir.path() / "script.es", c.script);
        fs::copy_file(fs::path(ZAL_WINDOWS_BUILD_DIR) / "bin" / "zalrun.exe",
                      dir.path() / "zalrun.exe");
        fs::copy_file(fs::path(ZAL_WINDOWS_BUILD_DIR) / "bin" / "ZAL.dll", dir.path() / "ZAL.dll");
        ProcessOptions options;
        options.directory = dir.path();
        options.env = {{"LC_ALL", "C.UTF-8"}, {"ZAL_RUN_SECONDS", "1"}};
        const ProcessResult run = RunUnderWine(dir.path() / "zalrun.exe", {}, options);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(c.result), std::string::npos) << run.out.substr(0, 2000);
        EXPECT_NE(run.out.find(c.log), std::string::npos) << run.out.substr(0, 2000);
    }
}

}  // namespace

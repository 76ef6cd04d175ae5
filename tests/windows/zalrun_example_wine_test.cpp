// zalrun.exe with the project's Windows ZAL.dll on examples/script.es, under
// Wine: the README's output, every line ended by CR LF.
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

}  // namespace

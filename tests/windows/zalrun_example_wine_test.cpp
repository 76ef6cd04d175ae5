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

// The text with each line feed as CR LF, the CR LF already there kept.
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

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
    // Then the command interpreter's pause prompt: Windows' own, or Wine's.
    const std::string pause = run.out.substr(expected.size());
    EXPECT_TRUE(pause.rfind("Press any key to continue . . . ", 0) == 0 ||
                pause.rfind("Press any key to continue... ", 0) == 0)
        << pause;
}

}  // namespace

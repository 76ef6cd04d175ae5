// zalrun.exe with the project's Windows ZAL.dll on examples/script.es, under
// Wine: the README's output, every line ended by CR LF.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
    const std::string expected = WithCrLf(
        "\n"
        "[Interpreter version: ZAL reference interpreter " ZAL_VERSION
        ", MuJS 1.3.2]\n"
        "\n"
        "Translating\n"
        "\n"
        "\n"
        "\n"
        "***END***\n"
        "Result: found 10 primes\n"
        "+++Log+++\n"
        "Primes below 30: 2 3 5 7 11 13 17 19 23 29\n"
        "found 10 primes, the largest is 29\n"
        "+++Variable stack+++\n"
        "found = 10\n"
        "primes = Array(10)\n"
        "range = Object\n"
        "title = \"Primes below 30\"\n"
        "+++Object stack+++\n"
        "primes = [2, 3, 5, 7, 11, 13, 17, 19, 23, 29]\n"
        "range = {from: 2, to: 30}\n"
        "+++Parameter stack+++\n"
        "\n"
        "+++Function stack+++\n"
        "collect(from, to)\n"
        "isPrime(n)\n");
    ASSERT_EQ(run.out.substr(0, expected.size()), expected);
    // Then the command interpreter's pause prompt: Windows' own, or Wine's.
    const std::string pause = run.out.substr(expected.size());
    EXPECT_TRUE(pause.rfind("Press any key to continue . . . ", 0) == 0 ||
                pause.rfind("Press any key to continue... ", 0) == 0)
        << pause;
}

}  // namespace

// zalrun with the project's ZAL.dll on examples/script.es: the whole output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/example_output.h"
#include "tests/support/process.h"

namespace {

using namespace testing_support;

// Runs the program without arguments in a temporary folder that holds the copy as script.es, so it
// has to find the script there by itself. The UTF-8 locale keeps the output independent of the
// caller's settings.
TEST(ZalrunExample, PrintsTheExampleScriptsRun) {
    TempDir dir;
    std::filesystem::copy_file(EXAMPLE_SCRIPT, dir.path() / "script.es");
    ProcessOptions options;
    options.directory = dir.path();
    options.env = {{"LC_ALL", "C.UTF-8"}};
    const ProcessResult run = RunProcess(ZALRUN_PATH, {}, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, std::string(kExampleOutput) + "Press any key to continue . . . \n");
}

}  // namespace

// zalrun with the project's ZAL.dll on examples/script.es: the whole output.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/process.h"

namespace {

using namespace testing_support;

TEST(ZalrunExample, PrintsTheExampleScriptsRun) {
    TempDir dir;
    std::filesystem::copy_file(EXAMPLE_SCRIPT, dir.path() / "script.es");
    ProcessOptions options;
    options.directory = dir.path();
    options.env = {{"LC_ALL", "C.UTF-8"}};
    const ProcessResult run = RunProcess(ZALRUN_PATH, {}, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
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
              "Primes below 30: 2 3 5 7 11 13 17 19 23 29\r\n"
              "found 10 primes, the largest is 29\n"
              "+++Variable stack+++\n"
              "found = 10\r\n"
              "primes = Array(10)\r\n"
              "range = Object\r\n"
              "title = \"Primes below 30\"\n"
              "+++Object stack+++\n"
              "primes = [2, 3, 5, 7, 11, 13, 17, 19, 23, 29]\r\n"
              "range = {from: 2, to: 30}\n"
              "+++Parameter stack+++\n"
              "\n"
              "+++Function stack+++\n"
              "collect(from, to)\r\n"
              "isPrime(n)\n"
              "Press any key to continue . . . \n");
}

}  // namespace

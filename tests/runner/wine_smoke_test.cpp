// zalrun.exe runs under Wine next to the Windows recording double: the
// harness that launches Windows programs works end to end.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/process.h"

namespace fs = std::filesystem;

TEST(WindowsZalrun, RunsUnderWineWithTheRecordingDouble) {
    const testing_support::TempDir dir;
    // Both files go into one folder because Windows searches the program's own folder for a
    // library.
    fs::copy_file(fs::path(ZAL_WINDOWS_BUILD_DIR) / "bin" / "zalrun.exe",
                  dir.path() / "zalrun.exe");
    fs::copy_file(fs::path(ZAL_WINDOWS_BUILD_DIR) / "doubles" / "recording" / "ZAL.dll",
                  dir.path() / "ZAL.dll");
    testing_support::ProcessOptions options;
    options.directory = dir.path();
    options.env = {{"LC_ALL", "C.UTF-8"}, {"ZAL_DOUBLE_RECORD", (dir.path() / "calls").string()}};
    // Values left in the tester's shell could change what the double answers.
    options.unset = {"ZAL_DOUBLE_TEXTS", "ZAL_DOUBLE_SAY"};

    const testing_support::ProcessResult r =
        testing_support::RunUnderWine(dir.path() / "zalrun.exe", {}, options);

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("***END***"), std::string::npos) << r.out;
    // The first recorded line is 15 letters and a line feed, 16 bytes. With no record at all
    // ReadFile gives an empty string, and the comparison fails.
    EXPECT_EQ(testing_support::ReadFile(dir.path() / "calls").substr(0, 16), "GetZALInterface\n");
}

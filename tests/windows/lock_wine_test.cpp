// The file lock of the Windows build under Wine, through lock_probe.exe: one
// handle at a time holds it, in the probe and against another process, and a
// process ended at once lets it go.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/process.h"

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

TEST(WindowsLock, OneHolderAtATimeAndAKilledHoldersLockGoes) {
    TempDir dir;
    ProcessOptions options;
    options.env = {{"LC_ALL", "C.UTF-8"}};
    const ProcessResult run =
        RunUnderWine(fs::path(ZAL_WINDOWS_BUILD_DIR) / "probes" / "lock_probe.exe",
                     {WindowsPath(dir.path() / "a.lock")}, options);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::string out = run.out;
    std::erase(out, '\r');
    EXPECT_EQ(out, "first=taken\nsecond=busy\nreleased=taken\nother=busy\nkilled=taken\n");
}

}  // namespace

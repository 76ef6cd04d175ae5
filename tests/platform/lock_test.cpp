// The file lock on Linux: held by one holder at a time, in this process or
// another, and let go when its holder ends, also when it is killed.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "platform/file_lock.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

file_lock::Outcome Try(const fs::path& file, file_lock::Lock& lock) {
    std::string why;
    return file_lock::TryLock(text::FromUtf8(file.string()), lock, why);
}

TEST(FileLock, OneHolderAtATimeInThisProcessUntilItLetsGo) {
    TempDir dir;
    const fs::path file = dir.path() / "a.lock";
    file_lock::Lock first, second;
    EXPECT_EQ(Try(file, first), file_lock::Outcome::Taken);
    EXPECT_TRUE(first.Held());
    EXPECT_EQ(Try(file, second), file_lock::Outcome::Busy);
    EXPECT_FALSE(second.Held());
    // Moved, it is still held; let go, it can be taken.
    file_lock::Lock moved = std::move(first);
    EXPECT_EQ(Try(file, second), file_lock::Outcome::Busy);
    moved.Release();
    EXPECT_EQ(Try(file, second), file_lock::Outcome::Taken);
    EXPECT_TRUE(fs::exists(file));  // the file stays, unchanged
    EXPECT_EQ(fs::file_size(file), 0u);
}

TEST(FileLock, AnotherProcessesLockGoesWhenItIsKilled) {
    TempDir dir;
    const fs::path file = dir.path() / "a.lock";
    const fs::path ready = dir.path() / "ready";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        file_lock::Lock lock;
        if (Try(file, lock) != file_lock::Outcome::Taken) _exit(1);
        WriteFile(ready, "1");
        for (;;) pause();
    }
    for (int i = 0; i < 1000 && !fs::exists(ready); ++i) usleep(5000);
    ASSERT_TRUE(fs::exists(ready));
    file_lock::Lock lock;
    EXPECT_EQ(Try(file, lock), file_lock::Outcome::Busy);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(Try(file, lock), file_lock::Outcome::Taken);
}

TEST(FileLock, AFileThatCannotBeMadeSaysWhy) {
    TempDir dir;
    file_lock::Lock lock;
    std::string why;
    EXPECT_EQ(
        file_lock::TryLock(text::FromUtf8((dir.path() / "no" / "a.lock").string()), lock, why),
        file_lock::Outcome::Unusable);
    EXPECT_EQ(why, "No such file or directory");
    EXPECT_FALSE(lock.Held());
}

}  // namespace

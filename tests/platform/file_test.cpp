// The safe save on Linux: what the file system knows of a file (its links,
// owner, mode, extended attributes and access control list) stays as it was,
// whatever the name's length, and nothing is left behind.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

class SafeSave : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (dir.path() / name).string(); }

    // Saves through the name; "" when it worked, else why not.
    static std::string Save(const std::string& name, const std::string& bytes) {
        std::string why;
        return file::ReplaceSafely(text::FromUtf8(name), bytes, why) ? std::string() : why;
    }

    // What the folder holds, so that a test sees no temporary file is left.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static struct stat Stat(const std::string& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info;
    }

    TempDir dir;
};

TEST_F(SafeSave, AFileWithSeveralLinksIsWrittenThroughEveryOne) {
    WriteFile(Path("a.es"), "old text, longer than the new");
    fs::create_hard_link(Path("a.es"), Path("b.es"));
    const ino_t inode = Stat(Path("a.es")).st_ino;
    for (const std::string bytes : {"short", "a new text longer than the old one, much longer"}) {
        EXPECT_EQ(Save(Path("a.es"), bytes), "");
        EXPECT_EQ(ReadFile(Path("a.es")), bytes);
        EXPECT_EQ(ReadFile(Path("b.es")), bytes);
        EXPECT_EQ(Stat(Path("a.es")).st_ino, inode);
        EXPECT_EQ(Stat(Path("a.es")).st_nlink, 2u);
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.es", "b.es"}));
}

TEST_F(SafeSave, ALinkIsFollowedToItsTarget) {
    fs::create_directory(dir.path() / "real");
    WriteFile(Path("real/target.es"), "old");
    fs::create_symlink("real/target.es", Path("link.es"));
    fs::create_symlink("link.es", Path("link-to-link.es"));
    EXPECT_EQ(Save(Path("link-to-link.es"), "new"), "");
    EXPECT_TRUE(fs::is_symlink(Path("link.es")));
    EXPECT_TRUE(fs::is_symlink(Path("link-to-link.es")));
    EXPECT_EQ(ReadFile(Path("real/target.es")), "new");
    // A link whose target is not there yet: the target is made, the link stays.
    fs::create_symlink("real/made.es", Path("dangling.es"));
    EXPECT_EQ(Save(Path("dangling.es"), "made"), "");
    EXPECT_TRUE(fs::is_symlink(Path("dangling.es")));
    EXPECT_EQ(ReadFile(Path("real/made.es")), "made");
    // A loop is refused.
    fs::create_symlink("loop2.es", Path("loop1.es"));
    fs::create_symlink("loop1.es", Path("loop2.es"));
    EXPECT_EQ(Save(Path("loop1.es"), "x"), "Too many levels of symbolic links");
    EXPECT_EQ(Names(), (std::vector<std::string>{"dangling.es", "link-to-link.es", "link.es",
                                                 "loop1.es", "loop2.es", "real"}));
}

TEST_F(SafeSave, ANameOfAnyLengthTheSystemTakesSaves) {
    // The longest name a folder can hold, in ASCII and in two-byte letters.
    const std::string longest(255, 'n');
    std::string cyrillic;
    for (int i = 0; i < 127; ++i) cyrillic += "\xD0\xB6";
    for (const std::string& name : {longest, cyrillic}) {
        WriteFile(Path(name), "old");
        EXPECT_EQ(Save(Path(name), "new"), "");
        EXPECT_EQ(ReadFile(Path(name)), "new");
    }
    // A folder 3,000 characters deep.
    std::string deep = dir.path().string();
    while (deep.size() < 3000) deep += "/" + std::string(100, 'd');
    fs::create_directories(deep);
    EXPECT_EQ(Save(deep + "/x.es", "deep"), "");
    EXPECT_EQ(ReadFile(deep + "/x.es"), "deep");
    EXPECT_EQ(Save(Path(longest + "x"), "x"), "File name too long");
    fs::remove_all(dir.path() / std::string(100, 'd'));
    EXPECT_EQ(Names(), (std::vector<std::string>{longest, cyrillic}));
}

TEST_F(SafeSave, ModeAttributesAndAccessListStay) {
    WriteFile(Path("private.es"), "old");
    ::chmod(Path("private.es").c_str(), 0640);
    ASSERT_EQ(::setxattr(Path("private.es").c_str(), "user.origin", "kept", 4, 0), 0)
        << "the file system keeps no extended attributes";
    const bool acl = std::system(("setfacl -m u:daemon:r " + Path("private.es")).c_str()) == 0;
    const struct stat before = Stat(Path("private.es"));
    EXPECT_EQ(Save(Path("private.es"), "new"), "");
    EXPECT_EQ(ReadFile(Path("private.es")), "new");
    const struct stat after = Stat(Path("private.es"));
    EXPECT_EQ(after.st_mode, before.st_mode);
    char value[16] = {};
    EXPECT_EQ(::getxattr(Path("private.es").c_str(), "user.origin", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
    if (acl) {
        EXPECT_GT(::getxattr(Path("private.es").c_str(), "system.posix_acl_access", nullptr, 0), 0);
    }
    // A new file gets the usual mode, less the umask.
    const mode_t mask = ::umask(022);
    EXPECT_EQ(Save(Path("new.es"), "x"), "");
    ::umask(mask);
    EXPECT_EQ(Stat(Path("new.es")).st_mode & 07777, 0644u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"new.es", "private.es"}));
}

// The owner and group of a file saved by another user: root makes the files,
// then a child process that has become `nobody` saves them.
TEST_F(SafeSave, AnotherUsersFileKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a file owned by another user and save it as nobody";
    }
    const passwd* nobody = ::getpwnam("nobody");
    const passwd* daemon = ::getpwnam("daemon");
    const group* nogroup = ::getgrnam("nogroup");
    if (!nobody || !daemon || !nogroup) GTEST_SKIP() << "no users nobody and daemon, no nogroup";
    ::chmod(dir.path().c_str(), 0777);
    // Shared with nobody's group: daemon:nogroup 0660.
    WriteFile(Path("shared.es"), "old");
    ASSERT_EQ(::chown(Path("shared.es").c_str(), daemon->pw_uid, nogroup->gr_gid), 0);
    ::chmod(Path("shared.es").c_str(), 0660);
    // nobody's own file, set-user-ID: it stays so.
    WriteFile(Path("own.es"), "old");
    ASSERT_EQ(::chown(Path("own.es").c_str(), nobody->pw_uid, nogroup->gr_gid), 0);
    ::chmod(Path("own.es").c_str(), 04750);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(nogroup->gr_gid) == 0 &&
                             ::setuid(nobody->pw_uid) == 0;
        const bool saved = dropped && Save(Path("shared.es"), "by nobody").empty() &&
                           Save(Path("own.es"), "own").empty();
        ::_exit(saved ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFile(Path("shared.es")), "by nobody");
    const struct stat shared = Stat(Path("shared.es"));
    EXPECT_EQ(shared.st_uid, daemon->pw_uid);
    EXPECT_EQ(shared.st_gid, nogroup->gr_gid);
    EXPECT_EQ(shared.st_mode & 07777, 0660u);
    EXPECT_EQ(ReadFile(Path("own.es")), "own");
    const struct stat own = Stat(Path("own.es"));
    EXPECT_EQ(own.st_uid, nobody->pw_uid);
    EXPECT_EQ(own.st_mode & 07777, 04750u);
    // Root saving another user's file gives it back to that user.
    EXPECT_EQ(Save(Path("shared.es"), "by root"), "");
    EXPECT_EQ(Stat(Path("shared.es")).st_uid, daemon->pw_uid);
    EXPECT_EQ(Stat(Path("shared.es")).st_mode & 07777, 0660u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"own.es", "shared.es"}));
}

}  // namespace

// The safe save of the Windows build under Wine, through save_probe.exe:
// folders of any length (no fixed path buffer), a private file kept private,
// hard links and symbolic links written through, nothing left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

class WindowsSave : public ::testing::Test {
protected:
    // Saves the text through the Windows name of the path; the probe's line.
    std::string Save(const fs::path& path, const std::string& text) {
        ProcessOptions options;
        options.env = {{"LC_ALL", "C.UTF-8"}};
        const ProcessResult run =
            RunUnderWine(fs::path(ZAL_WINDOWS_BUILD_DIR) / "probes" / "save_probe.exe",
                         {WindowsPath(path), text}, options);
        std::string line = run.out;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        return line;
    }

    std::vector<std::string> Names(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static unsigned Mode(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        return info.st_mode & 07777;
    }

    TempDir dir;
};

TEST_F(WindowsSave, FoldersOfAnyLengthSaveWhole) {
    for (const size_t length : {250u, 330u, 500u, 3000u}) {
        SCOPED_TRACE(length);
        fs::path folder = dir.path() / std::to_string(length);
        while (WindowsPath(folder).size() + 6 < length)
            folder /=
                std::string(std::min<size_t>(100, length - WindowsPath(folder).size() - 6), 'd');
        fs::create_directories(folder);
        WriteFile(folder / "x.es", "old");
        EXPECT_EQ(Save(folder / "x.es", "new text"), "saved");
        EXPECT_EQ(ReadFile(folder / "x.es"), "new text");
        EXPECT_EQ(Names(folder), std::vector<std::string>{"x.es"});
        // A new file there too.
        EXPECT_EQ(Save(folder / "y.es", "y"), "saved");
        EXPECT_EQ(ReadFile(folder / "y.es"), "y");
    }
}

TEST_F(WindowsSave, AFileKeepsItsRightsAndLinks) {
    WriteFile(dir.path() / "private.es", "old");
    fs::permissions(dir.path() / "private.es", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Save(dir.path() / "private.es", "new"), "saved");
    EXPECT_EQ(ReadFile(dir.path() / "private.es"), "new");
    EXPECT_EQ(Mode(dir.path() / "private.es"), 0600u);
    // Every hard link sees the new text.
    WriteFile(dir.path() / "a.es", "old");
    fs::create_hard_link(dir.path() / "a.es", dir.path() / "b.es");
    EXPECT_EQ(Save(dir.path() / "a.es", "through both"), "saved");
    EXPECT_EQ(ReadFile(dir.path() / "b.es"), "through both");
    EXPECT_EQ(fs::hard_link_count(dir.path() / "a.es"), 2u);
    // A symbolic link stays one; its target gets the text.
    WriteFile(dir.path() / "target.es", "old");
    fs::create_symlink("target.es", dir.path() / "link.es");
    EXPECT_EQ(Save(dir.path() / "link.es", "via link"), "saved");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.es"));
    EXPECT_EQ(ReadFile(dir.path() / "target.es"), "via link");
    // A read-only file is refused and kept.
    WriteFile(dir.path() / "read-only.es", "old");
    fs::permissions(dir.path() / "read-only.es", fs::perms::owner_read);
    EXPECT_EQ(Save(dir.path() / "read-only.es", "x"), "cannot: Access denied");
    EXPECT_EQ(ReadFile(dir.path() / "read-only.es"), "old");
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.es", "b.es", "link.es", "private.es",
                                                           "read-only.es", "target.es"}));
}

}  // namespace

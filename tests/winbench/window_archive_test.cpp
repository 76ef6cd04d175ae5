// The window tests (window_test.h). The release archive as a user gets it.
#include "tests/winbench/window_test.h"

using namespace winbench_test;

namespace {

// --- the release archive as a user gets it ---------------------------------

// The archive unpacked into a folder whose path has Cyrillic letters and
// spaces (ctest's winbench.archive, after the package step of the build the
// window tests run).
class ReleaseArchiveUnpacked : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path parent = dir.path() / "Мои программы" / "ZAL front ends";
        fs::create_directories(parent);
        ProcessOptions options;
        options.directory = parent;
        const auto unpacked = testing_support::RunProcess(
            CMAKE_COMMAND, {"-E", "tar", "xf", RELEASE_ARCHIVE_PATH}, options);
        ASSERT_EQ(unpacked.status, 0) << unpacked.err;
        folder = parent / fs::path(RELEASE_ARCHIVE_PATH).stem();
        ASSERT_TRUE(fs::exists(folder / "zalrun.exe")) << folder;
    }

    testing_support::ProcessResult Zalrun(const fs::path& from) const {
        ProcessOptions options;
        options.directory = from;
        // On the screen too: Wine's desktop, started by the first program
        // in the prefix, serves the later ones (zalbench's window).
        options.env = {
            {"WINEPREFIX", screen.prefix}, {"DISPLAY", screen.display}, {"LC_ALL", "C.UTF-8"}};
        return RunUnderWine(folder / "zalrun.exe", {}, options);
    }

    TempDir dir;
    fs::path folder;
};

TEST_F(ReleaseArchiveUnpacked, ZalrunRunsTheShippedScript) {
    const auto run = Zalrun(folder);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string expected = testing_support::WithCrLf(testing_support::kExampleOutput);
    ASSERT_EQ(run.out.substr(0, expected.size()), expected);
    EXPECT_TRUE(testing_support::StartsWithPausePrompt(run.out.substr(expected.size()))) << run.out;
}

TEST_F(ReleaseArchiveUnpacked, ZalrunStartedFromAnotherFolderFindsItsOwnLibrary) {
    const fs::path other = dir.path() / "другая папка";
    fs::create_directory(other);
    WriteFile(other / "script.es", "print('from elsewhere'); 'ran elsewhere'\r\n");
    const auto run = Zalrun(other);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("[Interpreter version: " ZAL_REFERENCE_VERSION_TEXT "]"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Result: ran elsewhere\r\n+++Log+++\r\nfrom elsewhere"),
              std::string::npos)
        << run.out;
}

TEST_F(ReleaseArchiveUnpacked, ZalbenchRunsATypedScript) {
    // The example as the driver types it: \r, \n, \t and \\ escaped.
    std::string typed;
    for (const char c : ReadFile(folder / "script.es")) {
        if (c == '\r') continue;  // Enter makes the line end
        typed += c == '\n'   ? std::string("\\n")
                 : c == '\\' ? std::string("\\\\")
                             : std::string(1, c);
    }
    const Report report = DriveIn(folder, "start zalbench.exe\nread Log\ntype " + typed +
                                              "\nclick Run\nread Result\nclose Don't Save\n");
    EXPECT_EQ(report("Log"), " DLL version " ZAL_REFERENCE_VERSION_TEXT);
    EXPECT_EQ(report("Result"), "found 10 primes");
    EXPECT_EQ(report("exit"), "0");
}

}  // namespace

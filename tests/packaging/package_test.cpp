// The Debian package as a user gets it: made by cpack from the built tree,
// unpacked with dpkg-deb -x into a scratch folder (nothing is installed on
// the system), and its programs run from there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/example_output.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Packs the built tree into a .deb, unpacks it into scratch space and checks the result from the
// control fields down to running programs. The suite setup does the costly packing once and leaves
// the archive path, the unpacked tree and any error text in static members that the tests share.
// An error recorded there stops each test before its body. The tests query the archive, inspect
// the tree or start programs from it, and put their own files in separate scratch folders, so
// their order does not matter.
const std::string kPrivate = "usr/lib/zal-front-ends";
// Drives both the expected file list and the image checks. The zalbench test repeats these sizes
// as literal text in its "icon:" line, so a change here needs one there too.
const std::vector<int> kIconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

std::string Describe(const ProcessResult& result) {
    return "status " + std::to_string(result.status) + "\nout:\n" + result.out + "\nerr:\n" +
           result.err;
}

// The package, made and unpacked once for the suite.
class Package : public testing::Test {
protected:
    // Each failing step records its output in error_ and returns, so that no later step works on a
    // package or folder that was never made.
    static void SetUpTestSuite() {
        scratch_ = std::make_unique<TempDir>();
        const fs::path out = scratch_->path() / "out";
        ProcessOptions in_build;
        in_build.directory = ZAL_BUILD_DIR;
        // The -B option sends the package to the scratch folder instead of the build tree, so the
        // search below cannot pick up a .deb left by an earlier build.
        const ProcessResult made = RunProcess(
            ZAL_CPACK, {"--config", ZAL_BUILD_DIR "/CPackConfig.cmake", "-B", out.string()},
            in_build);
        if (made.status != 0) {
            error_ = "cpack failed: " + Describe(made);
            return;
        }
        for (const auto& entry : fs::directory_iterator(out)) {
            if (entry.path().extension() == ".deb") deb_ = entry.path();
        }
        // Status 0 from cpack does not prove that a .deb was among its outputs; without this check
        // dpkg-deb would be handed an empty path.
        if (deb_.empty()) {
            error_ = "cpack made no .deb: " + made.out;
            return;
        }
        root_ = scratch_->path() / "root";
        const ProcessResult unpacked =
            RunProcess(ZAL_DPKG_DEB, {"-x", deb_.string(), root_.string()});
        if (unpacked.status != 0) error_ = "dpkg-deb -x failed: " + Describe(unpacked);
    }

    static void TearDownTestSuite() { scratch_.reset(); }

    // A fatal failure in SetUp keeps the test body from running, so the bodies use deb_ and root_
    // without checking them.
    void SetUp() override { ASSERT_EQ(error_, ""); }

    // Asks dpkg-deb for a single field, which it prints as the bare value and a newline; the
    // newline is stripped so that callers can compare with plain text.
    static std::string Field(const std::string& name) {
        ProcessResult result = RunProcess(ZAL_DPKG_DEB, {"-f", deb_.string(), name});
        while (!result.out.empty() && result.out.back() == '\n') result.out.pop_back();
        return result.out;
    }

    // A folder holding a file named ZAL.dll that is no library: put in the
    // way of the lookup, it shows the programs load their own library.
    static ProcessOptions WithDecoyLibrary(const fs::path& folder) {
        WriteFile(folder / "ZAL.dll", "not a library\n");
        ProcessOptions options;
        options.directory = folder;
        // The decoy folder is both the current directory and on the loader's search path. The
        // fixed locale keeps the programs' text independent of the tester's settings.
        options.env = {{"LD_LIBRARY_PATH", folder.string()}, {"LC_ALL", "C.UTF-8"}};
        return options;
    }

    static inline std::unique_ptr<TempDir> scratch_;
    // Empty means the package was made and unpacked.
    static inline std::string error_;
    static inline fs::path deb_;
    static inline fs::path root_;
};

TEST_F(Package, ControlFieldsNameTheProgramsDependencies) {
    const std::string arch = Field("Architecture");
    EXPECT_EQ(deb_.filename().string(), "zal-front-ends_" ZAL_VERSION "_" + arch + ".deb");
    EXPECT_EQ(Field("Package"), "zal-front-ends");
    EXPECT_EQ(Field("Version"), ZAL_VERSION);
    EXPECT_EQ(Field("Section"), "devel");
    EXPECT_THAT(Field("Maintainer"), testing::MatchesRegex(".+ <.+@.+>"));
    EXPECT_THAT(Field("Description"), HasSubstr("zalbench"));
    // Computed from the binaries: the C library and Qt's, and no engine
    // package (QuickJS is linked into ZAL.dll).
    const std::string depends = Field("Depends");
    EXPECT_THAT(depends, HasSubstr("libc6 (>="));
    EXPECT_THAT(depends, HasSubstr("libqt6widgets6 (>="));
    EXPECT_THAT(depends, Not(HasSubstr("mujs")));
    EXPECT_THAT(depends, Not(HasSubstr("quickjs")));
}

TEST_F(Package, HoldsWhatTheProgramsNeedInDebiansPlaces) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
        if (!entry.is_directory() || entry.is_symlink()) {
            files.insert(entry.path().lexically_relative(root_).string());
        }
    }
    std::set<std::string> expected = {
        "usr/bin/zalrun",
        "usr/bin/zalbench",
        kPrivate + "/zalrun",
        kPrivate + "/zalbench",
        kPrivate + "/ZAL.dll",
        "usr/share/applications/zalbench.desktop",
        "usr/share/icons/hicolor/scalable/apps/zalbench.svg",
        "usr/share/man/man1/zalrun.1.gz",
        "usr/share/man/man1/zalbench.1.gz",
        "usr/share/doc/zal-front-ends/copyright",
        "usr/share/doc/zal-front-ends/changelog.gz",
        "usr/share/doc/zal-front-ends/examples/script.es",
    };
    for (int size : kIconSizes) {
        const std::string n = std::to_string(size);
        expected.insert("usr/share/icons/hicolor/" + n + "x" + n + "/apps/zalbench.png");
    }
    EXPECT_EQ(files, expected);

    for (const char* program : {"zalrun", "zalbench"}) {
        const fs::path link = root_ / "usr/bin" / program;
        ASSERT_TRUE(fs::is_symlink(link)) << link;
        EXPECT_EQ(fs::read_symlink(link), fs::path("../lib/zal-front-ends") / program);
    }
    const std::string copyright = ReadFile(root_ / "usr/share/doc/zal-front-ends/copyright");
    EXPECT_THAT(copyright, HasSubstr("License: Expat\n"));
    EXPECT_THAT(copyright, HasSubstr("Files: quickjs/*\n"));
}

// Each size of the theme is there; those the Windows icon has are its very
// pixels.
TEST_F(Package, IconsAreTheWindowsIconAtTheThemesSizes) {
    auto icon = [](int size) {
        const std::string n = std::to_string(size);
        return root_ / ("usr/share/icons/hicolor/" + n + "x" + n + "/apps/zalbench.png");
    };
    for (int size : kIconSizes) {
        const QImage png(QString::fromStdString(icon(size).string()));
        // A missing or unreadable file loads as a null image of size 0 x 0, so it fails here too.
        EXPECT_EQ(png.size(), QSize(size, size)) << size;
        EXPECT_TRUE(png.hasAlphaChannel()) << size;
    }
    QImageReader ico(QStringLiteral(ZAL_WINDOWS_ICON));
    // Without a minimum count, an icon file that cannot be read would let the loop below pass
    // without comparing anything.
    ASSERT_GE(ico.imageCount(), 3) << ico.errorString().toStdString();
    for (int i = 0; i < ico.imageCount(); ++i) {
        ASSERT_TRUE(ico.jumpToImage(i));
        const QImage windows = ico.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(windows.isNull()) << ico.errorString().toStdString();
        // The packaged icon is chosen by the width of the Windows image, so a width the theme
        // lacks loads as null and fails the comparison. Both sides are converted to one format so
        // that equality depends on the pixels.
        const QImage png = QImage(QString::fromStdString(icon(windows.width()).string()))
                               .convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(png, windows) << windows.width();
    }
}

TEST_F(Package, ZalrunRunsTheExampleWithItsOwnLibrary) {
    TempDir work;
    // zalrun opens script.es by its bare name, so the script has to be in the directory the
    // program starts in.
    fs::copy_file(root_ / "usr/share/doc/zal-front-ends/examples/script.es",
                  work.path() / "script.es");
    const ProcessResult run =
        RunProcess(root_ / "usr/bin/zalrun", {}, WithDecoyLibrary(work.path()));
    EXPECT_EQ(run.status, 0) << Describe(run);
    // The whole output is compared, including the prompt of the closing pause.
    EXPECT_EQ(run.out,
              std::string(testing_support::kExampleOutput) + "Press any key to continue . . . \n");
}

TEST_F(Package, ZalbenchStartsBoundAndRunsAScript) {
    TempDir work;
    ProcessOptions options = WithDecoyLibrary(work.path());
    const fs::path report = work.path() / "report.txt";
    options.env["QT_QPA_PLATFORM"] = "offscreen";
    options.env["LD_PRELOAD"] = ZAL_PROBE;
    options.env["ZAL_PROBE_OUT"] = report.string();
    options.env["ZAL_PROBE_SCRIPT"] =
        (root_ / "usr/share/doc/zal-front-ends/examples/script.es").string();
    // Its recovery copy of the unsaved script is kept here, not in the user's
    // state folder.
    options.env["XDG_STATE_HOME"] = (work.path() / "state").string();
    const ProcessResult run = RunProcess(root_ / "usr/bin/zalbench", {}, options);
    EXPECT_EQ(run.status, 0) << Describe(run);
    const std::string shown = ReadFile(report);
    EXPECT_THAT(shown, HasSubstr("icon: 16 22 24 32 48 64 128 256\n"));
    EXPECT_THAT(shown, HasSubstr("log:  DLL version " ZAL_REFERENCE_VERSION_TEXT "\n"));
    EXPECT_THAT(shown, HasSubstr("result: found 10 primes\n"));
    // The typed script is unsaved: closing asks, and Don't Save closes it.
    EXPECT_THAT(shown, HasSubstr("question: Save changes to Untitled?\n"));
    EXPECT_THAT(shown, Not(HasSubstr("still open")));
    EXPECT_FALSE(fs::exists(work.path() / "state" / "zalbench" / "recovery-1.es"));
    EXPECT_FALSE(fs::exists(work.path() / "exceptions.log"));
}

TEST_F(Package, MenuEntryValidates) {
    const fs::path entry = root_ / "usr/share/applications/zalbench.desktop";
    const ProcessResult validated = RunProcess(ZAL_DESKTOP_FILE_VALIDATE, {entry.string()});
    EXPECT_EQ(validated.status, 0) << Describe(validated);
    // The validator can print warnings and still exit with 0, so silence is required as well.
    EXPECT_EQ(validated.out + validated.err, "");
    const std::string text = ReadFile(entry);
    // The newline in each string pins the end of the value: "Exec=zalbench\n" would not match an
    // entry with arguments after the name.
    for (const char* line : {"Name=ZAL Demo\n", "Exec=zalbench\n", "Icon=zalbench\n",
                             "Terminal=false\n", "Categories=Development;\n"}) {
        EXPECT_THAT(text, HasSubstr(line));
    }
}

TEST_F(Package, ManualPagesRenderWithoutWarnings) {
    ProcessOptions options;
    options.env = {{"LC_ALL", "C.UTF-8"}, {"MANWIDTH", "80"}};
    for (const char* page : {"zalrun", "zalbench"}) {
        const fs::path file = root_ / "usr/share/man/man1" / (std::string(page) + ".1.gz");
        const ProcessResult shown =
            RunProcess(ZAL_MAN, {"--warnings", "-l", file.string()}, options);
        EXPECT_EQ(shown.status, 0) << page << ": " << Describe(shown);
        // The --warnings option makes man pass on the formatter's complaints on standard error,
        // which may leave the status at 0.
        EXPECT_EQ(shown.err, "") << page;
        EXPECT_THAT(shown.out, HasSubstr("EXIT STATUS")) << page;
        EXPECT_THAT(shown.out, HasSubstr("ZAL.dll")) << page;
    }
}

TEST_F(Package, LintianFindsNoErrors) {
    if (std::string(ZAL_LINTIAN).empty()) GTEST_SKIP() << "lintian is not installed";
    const ProcessResult checked = RunProcess(ZAL_LINTIAN, {"--fail-on", "error", deb_.string()});
    // Printed even when the test passes, since --fail-on error lets warnings through and they
    // would otherwise go unseen.
    std::cout << checked.out << checked.err;
    EXPECT_EQ(checked.status, 0) << Describe(checked);
    EXPECT_THAT(checked.out, Not(HasSubstr("E: ")));
}

}  // namespace

// The i686 zalbench.exe read from the file (a 32-bit GUI program with its
// version block and manifest), and the release archive of the i686 build:
// exactly the five files, each program and DLL a 32-bit image.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "release/size_budgets.h"
#include "tests/support/example_output.h"
#include "tests/support/process.h"
#include "tests/windows/pe.h"

namespace fs = std::filesystem;
using testing_support::ProcessOptions;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempDir;

namespace {

const fs::path kI686 = WINDOWS_I686_DIR;
const fs::path kArchive = kI686 / RELEASE_ARCHIVE;

pe::Image ReadImage(const fs::path& file) {
    std::string error;
    const auto image = pe::Read(file, &error);
    if (!image) ADD_FAILURE() << file << ": " << error;
    return image.value_or(pe::Image{});
}

bool Contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

TEST(ZalbenchI686, IsA32BitGuiProgramWithItsVersionBlockAndManifest) {
    const pe::Image image = ReadImage(kI686 / "bin" / "zalbench.exe");
    EXPECT_EQ(image.machine, pe::kMachineI386);
    EXPECT_FALSE(image.pe32plus);
    EXPECT_FALSE(image.IsDll());
    EXPECT_TRUE(image.LargeAddressAware());
    EXPECT_EQ(image.subsystem, pe::kSubsystemGui);
    // Nothing but Windows' own DLLs: it runs from any folder holding ZAL.dll.
    EXPECT_FALSE(image.imports.empty());
    for (const std::string& name : image.imports) {
        EXPECT_TRUE(pe::IsSystemDll(name)) << name;
    }

    const pe::Resource* version = image.Find(pe::kResourceVersion);
    ASSERT_NE(version, nullptr);
    const auto info = pe::ReadVersion(version->data);
    ASSERT_TRUE(info);
    const std::array<std::uint16_t, 4> one = {1, 0, 0, 0};
    EXPECT_EQ(info->fileVersion, one);
    EXPECT_EQ(info->productVersion, one);
    EXPECT_EQ(info->strings.at("FileDescription"), "zalbench");
    EXPECT_EQ(info->strings.at("ProductName"), "zalbench");
    EXPECT_EQ(info->strings.at("FileVersion"), "1.0.0.0");
    EXPECT_EQ(info->strings.at("ProductVersion"), "1.0.0.0");
    // The translation entry: "Translation" in UTF-16, then U.S. English (0x0409)
    // and the Unicode code page (1200 = 0x04B0), little-endian.
    const std::u16string key = u"Translation";
    const std::string keyBytes(reinterpret_cast<const char*>(key.data()), key.size() * 2);
    const size_t at = version->data.find(keyBytes);
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(version->data.find(std::string("\x09\x04\xB0\x04", 4), at), std::string::npos);

    const pe::Resource* manifest = image.Find(pe::kResourceManifest);
    ASSERT_NE(manifest, nullptr);
    EXPECT_EQ(manifest->id, 1u);  // the one Windows reads for a program
    const std::string& xml = manifest->data;
    EXPECT_TRUE(Contains(xml, ">PerMonitorV2, PerMonitor</dpiAwareness>")) << xml;
    EXPECT_TRUE(Contains(xml, ">true/pm</dpiAware>")) << xml;
    EXPECT_TRUE(Contains(xml, "name=\"Microsoft.Windows.Common-Controls\"")) << xml;
    EXPECT_TRUE(Contains(xml, "version=\"6.0.0.0\"")) << xml;
    EXPECT_TRUE(Contains(xml, "level=\"asInvoker\"")) << xml;
}

// The archive is made by the package step of the i686 build, run by the
// fixture winbench.release_package just before.
// Whether every line feed in the text ends a CR LF.
bool EveryLineEndsInCrLf(const std::string& text) {
    size_t lineFeeds = 0, lineEnds = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        ++lineFeeds;
        if (i > 0 && text[i - 1] == '\r') ++lineEnds;
    }
    return lineFeeds > 0 && lineEnds == lineFeeds;
}

TEST(ReleaseArchive, HoldsItsFilesStrippedWithTextsInCrLf) {
    ASSERT_TRUE(fs::exists(kArchive)) << kArchive;
    TempDir dir;
    ProcessOptions options;
    options.directory = dir.path();
    const auto listing = RunProcess(CMAKE_COMMAND, {"-E", "tar", "tf", kArchive.string()}, options);
    ASSERT_EQ(listing.status, 0) << listing.err;
    const auto unpacked =
        RunProcess(CMAKE_COMMAND, {"-E", "tar", "xf", kArchive.string()}, options);
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;

    const fs::path top = dir.path() / kArchive.stem();
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), top).string());
    }
    const std::set<std::string> expected = {"LICENSE",   "README.txt", "THIRD-PARTY-NOTICES.txt",
                                            "ZAL.dll",   "script.es",  "zalbench.exe",
                                            "zalrun.exe"};
    EXPECT_EQ(files, expected) << listing.out;

    const struct {
        const char* file;
        bool dll;
        std::uint16_t subsystem;
        std::uint64_t budget;
    } images[] = {
        {"zalbench.exe", false, pe::kSubsystemGui, release::kZalbenchBudget},
        {"zalrun.exe", false, pe::kSubsystemConsole, release::kZalrunBudget},
        {"ZAL.dll", true, 0, release::kZalDllBudget},
    };
    // Each file within its budget, as the user downloads it, and the
    // archive within its own.
    EXPECT_LE(fs::file_size(kArchive), release::kArchiveBudget);
    for (const auto& i : images) {
        EXPECT_LE(fs::file_size(top / i.file), i.budget) << i.file;
        const pe::Image image = ReadImage(top / i.file);
        EXPECT_EQ(image.machine, pe::kMachineI386) << i.file;
        EXPECT_FALSE(image.pe32plus) << i.file;
        EXPECT_EQ(image.IsDll(), i.dll) << i.file;
        // What a user downloads carries no debugging information (the build's
        // own files keep it).
        EXPECT_FALSE(image.HasDebugInformation()) << i.file;
        EXPECT_TRUE(ReadImage(kI686 / (i.dll ? "bin/ZAL.dll" : (std::string("bin/") + i.file)))
                        .HasDebugInformation())
            << i.file;
        EXPECT_FALSE(image.sections.empty()) << i.file;
        if (i.subsystem) {
            EXPECT_EQ(image.subsystem, i.subsystem) << i.file;
        }
    }
    std::vector<std::string> exports = ReadImage(top / "ZAL.dll").exports;
    std::sort(exports.begin(), exports.end());
    EXPECT_EQ(exports, (std::vector<std::string>{"FreeZALInterface", "GetZALInterface"}));

    // The texts as Windows editors expect them.
    for (const char* text : {"README.txt", "LICENSE", "THIRD-PARTY-NOTICES.txt", "script.es"}) {
        EXPECT_TRUE(EveryLineEndsInCrLf(ReadFile(top / text))) << text;
    }
    EXPECT_EQ(ReadFile(top / "script.es"), testing_support::WithCrLf(ReadFile(EXAMPLE_SCRIPT)));
    EXPECT_TRUE(Contains(ReadFile(top / "LICENSE"), "MIT License"));
    const std::string notices = ReadFile(top / "THIRD-PARTY-NOTICES.txt");
    for (const char* part :
         {"QuickJS", "Fabrice Bellard", "MinGW-w64", "winpthreads", "Runtime Library Exception"}) {
        EXPECT_TRUE(Contains(notices, part)) << part;
    }
    const std::string readme = ReadFile(top / "README.txt");
    for (const char* name : {"zalbench.exe", "zalrun.exe", "ZAL.dll", "script.es", "LICENSE",
                             "THIRD-PARTY-NOTICES.txt"}) {
        EXPECT_TRUE(Contains(readme, name)) << name;
    }
}

}  // namespace

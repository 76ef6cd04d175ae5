// What the Windows builds produce, read from the files: 32-bit x86 images,
// ZAL.dll exporting its two entry points by their bare names, zalrun.exe a
// console program with its version block, and nothing imported but Windows'
// own DLLs (the compiler's runtime is linked in).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/windows/pe.h"

namespace fs = std::filesystem;

namespace {

// Each 32-bit path below is joined to this folder. Unlike the 64-bit one it is never tested for
// being empty, so the 32-bit tests do not skip.
const fs::path kI686 = WINDOWS_I686_DIR;
const fs::path kX86_64 = WINDOWS_X86_64_DIR;  // empty when that build is not there

// A file that cannot be read fails the test with the reader's message but does not end it: the
// caller gets a default Image and its own checks go on. A fatal assertion could not stand here,
// because GoogleTest allows those only in functions that return void.
pe::Image ReadImage(const fs::path& file) {
    std::string error;
    const auto image = pe::Read(file, &error);
    if (!image) ADD_FAILURE() << error;
    return image.value_or(pe::Image{});
}

void ExpectSystemImportsOnly(const pe::Image& image, const fs::path& file) {
    // A reader that found no imports would pass the check below for nothing.
    EXPECT_NE(std::find_if(image.imports.begin(), image.imports.end(),
                           [](const std::string& name) {
                               // Windows compares DLL names without regard to case, and an import
                               // table keeps the name as it was linked. These two spellings count;
                               // a third, such as Kernel32.dll, would fail the check.
                               return name == "KERNEL32.dll" || name == "kernel32.dll";
                           }),
              image.imports.end())
        << file;
    for (const std::string& name : image.imports)
        EXPECT_TRUE(pe::IsSystemDll(name)) << file << " imports " << name;
}

// One row of the parameterised test. The exports must be written in sorted order, since the test
// sorts only the list it has read from the file.
struct Library {
    const char* file;  // under the build folder
    std::vector<std::string> exports;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Library. Without it a failing row would be described by its raw bytes instead of its path.
void PrintTo(const Library& library, std::ostream* out) { *out << library.file; }

const std::vector<std::string> kBoth = {"FreeZALInterface", "GetZALInterface"};

class I686Library : public ::testing::TestWithParam<Library> {};

TEST_P(I686Library, IsA32BitDllExportingBareNamesAndImportingSystemDllsOnly) {
    const fs::path file = kI686 / GetParam().file;
    const pe::Image image = ReadImage(file);
    EXPECT_EQ(image.machine, pe::kMachineI386);
    EXPECT_FALSE(image.pe32plus);
    EXPECT_TRUE(image.IsDll());
    std::vector<std::string> exports = image.exports;
    // Whole lists are compared, so an export too many fails just as a missing one does. Sorting
    // the copy makes the order in which the reader lists them irrelevant.
    std::sort(exports.begin(), exports.end());
    // A stdcall export left decorated reads GetZALInterface@4.
    EXPECT_EQ(exports, GetParam().exports);
    ExpectSystemImportsOnly(image, file);
}

INSTANTIATE_TEST_SUITE_P(Windows, I686Library,
                         ::testing::Values(Library{"bin/ZAL.dll", kBoth},
                                           Library{"doubles/recording/ZAL.dll", kBoth},
                                           Library{"doubles/no_get/ZAL.dll", {"FreeZALInterface"}},
                                           Library{"doubles/no_free/ZAL.dll", {"GetZALInterface"}},
                                           Library{"doubles/get_fails/ZAL.dll", kBoth},
                                           Library{"doubles/free_fails/ZAL.dll", kBoth},
                                           Library{"doubles/null_texts/ZAL.dll", kBoth},
                                           Library{"doubles/empty_texts/ZAL.dll", kBoth},
                                           Library{"doubles/foreign_texts/ZAL.dll", kBoth},
                                           Library{"doubles/huge_texts/ZAL.dll", kBoth}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores. The file
                             // name goes first, then the slashes: doubles/no_get/ZAL.dll becomes
                             // doubles_no_get, and bin/ZAL.dll becomes bin. Two libraries in one
                             // folder would therefore get the same name.
                             std::string name = info.param.file;
                             name = name.substr(0, name.rfind('/'));
                             std::replace(name.begin(), name.end(), '/', '_');
                             return name;
                         });

TEST(WindowsZalrunI686, IsA32BitLargeAddressAwareConsoleProgramImportingSystemDllsOnly) {
    const fs::path file = kI686 / "bin" / "zalrun.exe";
    const pe::Image image = ReadImage(file);
    EXPECT_EQ(image.machine, pe::kMachineI386);
    EXPECT_FALSE(image.pe32plus);
    EXPECT_FALSE(image.IsDll());
    // With this header flag a 32-bit process can use up to 4 GB of address space on 64-bit
    // Windows, instead of 2 GB.
    EXPECT_TRUE(image.LargeAddressAware());
    EXPECT_EQ(image.subsystem, pe::kSubsystemConsole);
    ExpectSystemImportsOnly(image, file);
}

// zalrun.exe carries version 1.0.0.0 and the project's ZAL.dll its own
// 2.0.0.0, and they say what they are.
TEST(WindowsI686, FilesCarryTheirVersionBlocks) {
    const struct {
        const char* file;
        const char* description;
        const char* product;
        std::uint16_t major;
    } files[] = {
        {"bin/zalrun.exe", "ZAL script runner", "zalrun", 1},
        {"bin/ZAL.dll", "ZAL reference interpreter over QuickJS 2025-04-26",
         "ZAL reference interpreter", 2},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const pe::Image image = ReadImage(kI686 / f.file);
        const pe::Resource* resource = image.Find(pe::kResourceVersion);
        ASSERT_NE(resource, nullptr);
        auto version = pe::ReadVersion(resource->data);
        ASSERT_TRUE(version);
        const std::array<std::uint16_t, 4> expected = {f.major, 0, 0, 0};
        const std::string text = std::to_string(f.major) + ".0.0.0";
        EXPECT_EQ(version->fileVersion, expected);
        EXPECT_EQ(version->productVersion, expected);
        EXPECT_EQ(version->strings["FileDescription"], f.description);
        EXPECT_EQ(version->strings["ProductName"], f.product);
        EXPECT_EQ(version->strings["FileVersion"], text);
        EXPECT_EQ(version->strings["ProductVersion"], text);
    }
}

TEST(WindowsX86_64, ProgramAndLibrariesAre64BitAndImportSystemDllsOnly) {
    if (kX86_64.empty()) GTEST_SKIP() << "no x86_64 Windows build";
    for (const char* name : {"bin/zalrun.exe", "bin/ZAL.dll", "doubles/recording/ZAL.dll"}) {
        const pe::Image image = ReadImage(kX86_64 / name);
        EXPECT_EQ(image.machine, pe::kMachineAmd64) << name;
        EXPECT_TRUE(image.pe32plus) << name;
        ExpectSystemImportsOnly(image, kX86_64 / name);
    }
}

// The programs and libraries of a Windows build (product, doubles and the
// tests' own), as paths under the build folder.
std::set<std::string> ProgramsAndLibraries(const fs::path& build) {
    std::set<std::string> found;
    for (const char* folder : {"bin", "doubles", "probes"}) {
        // Iterating over a folder that is not there would throw. Skipped, it adds nothing to the
        // set, and the comparison of the two builds then shows the difference.
        if (!fs::is_directory(build / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(build / folder)) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".exe" || extension == ".dll")) {
                // Relative paths with forward slashes let the sets of two different build folders
                // be compared, for example as doubles/recording/ZAL.dll.
                found.insert(fs::relative(entry.path(), build).generic_string());
            }
        }
    }
    return found;
}

// Both builds hold the same programs and libraries, each for its own
// machine, whichever of them the tests run.
TEST(WindowsBuilds, EveryProgramAndLibraryIsBuiltForBothMachines) {
    if (kX86_64.empty()) GTEST_SKIP() << "no x86_64 Windows build";
    const std::set<std::string> i686 = ProgramsAndLibraries(kI686);
    // Comparing the two builds alone would also pass if both lacked the same file, or if both sets
    // were empty. These names pin down what has to be there.
    for (const char* name :
         {"bin/zalrun.exe", "bin/zalbench.exe", "bin/ZAL.dll", "doubles/recording/ZAL.dll",
          "probes/save_probe.exe", "probes/winbench_driver.exe", "probes/winbench_hook.dll"}) {
        EXPECT_EQ(i686.count(name), 1u) << name;
    }
    EXPECT_EQ(ProgramsAndLibraries(kX86_64), i686);
    for (const std::string& name : i686) {
        EXPECT_EQ(ReadImage(kI686 / name).machine, pe::kMachineI386) << name;
        // The comparison above does not stop the test when it fails. Without this check a file
        // missing from the 64-bit build would be reported a second time as unreadable.
        if (fs::exists(kX86_64 / name)) {
            EXPECT_EQ(ReadImage(kX86_64 / name).machine, pe::kMachineAmd64) << name;
        }
    }
}

}  // namespace

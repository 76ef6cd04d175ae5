// zalbench.exe under Wine on a virtual X screen, driven as a user would drive
// it: winbench_driver.exe (driver.cpp) starts it, types and clicks through
// SendInput and reads the controls back. The test starts its own Xvfb and
// uses the Wine prefix named by WINBENCH_PREFIX (made by a ctest fixture,
// with the screen's DPI set there); each case gets a fresh folder holding
// zalbench.exe and, when the case wants one, a double as ZAL.dll.
// What the window tests share (window_test.h): the screen, the driver's
// report, the fixture. The fixtures are in a named namespace, as a suite's
// tests in several files must share one fixture class.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/example_output.h"
#include "tests/support/process.h"
#include "tests/winbench/screen.h"

namespace fs = std::filesystem;

namespace winbench_test {

using testing_support::ProcessOptions;
using testing_support::ReadFile;
using testing_support::RunUnderWine;
using testing_support::TempDir;
using testing_support::WriteFile;
using winbench::WindowsPath;

inline const fs::path kWindowsBuild = ZAL_WINDOWS_BUILD_DIR;
inline const fs::path kDriver = WINBENCH_DRIVER;
inline const fs::path kHook = WINBENCH_HOOK;
inline const std::string kUnbound = "Run: no ZAL_INTERFACE, the interpreter library is not bound";

// The X display and the Wine prefix every case runs in.
struct Screen {
    std::string display;
    std::string prefix;
};
inline Screen screen;

// A virtual X screen for the whole run; Wine's server of the prefix stays up
// between the cases and is stopped with the screen.
class ScreenForTheRun : public ::testing::Environment {
public:
    void SetUp() override {
        const char* prefix = std::getenv("WINBENCH_PREFIX");
        if (!prefix || !*prefix) throw std::runtime_error("WINBENCH_PREFIX is not set");
        screen.prefix = prefix;
        virtualScreen_ = std::make_unique<winbench::VirtualScreen>();
        virtualScreen_->UsePrefix(screen.prefix);
        screen.display = virtualScreen_->display();
    }

    void TearDown() override { virtualScreen_.reset(); }

private:
    std::unique_ptr<winbench::VirtualScreen> virtualScreen_;
};

// What the driver reported: "name=value" lines, values unescaped.
class Report {
public:
    explicit Report(const std::string& out) {
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t equals = line.find('=');
            if (equals == std::string::npos) continue;
            entries_.emplace_back(line.substr(0, equals), Unescape(line.substr(equals + 1)));
        }
    }

    // The n-th value of that name (from 0), or "(missing)".
    std::string operator()(const std::string& name, size_t n = 0) const {
        for (const auto& [key, value] : entries_) {
            if (key == name && n-- == 0) return value;
        }
        return "(missing)";
    }

    std::vector<std::string> All(const std::string& name) const {
        std::vector<std::string> values;
        for (const auto& [key, value] : entries_) {
            if (key == name) values.push_back(value);
        }
        return values;
    }

private:
    static std::string Unescape(const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\\' || i + 1 == text.size()) {
                out += text[i];
                continue;
            }
            const char c = text[++i];
            out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
        }
        return out;
    }

    std::vector<std::pair<std::string, std::string>> entries_;
};

inline std::vector<int> Numbers(const std::string& text) {
    std::istringstream words(text);
    std::vector<int> numbers;
    int n;
    while (words >> n) numbers.push_back(n);
    return numbers;
}

// The window's client area, minimum size and controls at 1.5 times their
// logical size, from the driver's "geometry" and "minimum".
inline void ExpectScaledByOneAndAHalf(const Report& report) {
    EXPECT_EQ(report("client"), "1302 798");
    EXPECT_EQ(report("minimum"), "900 600");
    const struct {
        const char* name;
        std::vector<int> logical;
    } controls[] = {
        {"Text", {8, 8, 511, 322}},  {"Run", {8, 336, 75, 25}},      {"Result", {89, 338, 430, 21}},
        {"Log", {8, 384, 511, 140}}, {"Stacks", {525, 8, 335, 516}},
    };
    for (const auto& c : controls) {
        const std::vector<int> device = Numbers(report(c.name));
        ASSERT_EQ(device.size(), 4u) << c.name;
        for (size_t i = 0; i < 4; ++i) {
            // Rounding to whole pixels moves an edge by at most one.
            EXPECT_NEAR(device[i], c.logical[i] * 1.5, 1.0) << c.name << " " << i;
        }
    }
}

// Runs the driver's commands (one a line) in that folder, with the variables
// given on top of the screen's, and checks that it ran them all.
inline Report DriveIn(const fs::path& folder, const std::string& commands,
                      std::map<std::string, std::string> env = {}) {
    ProcessOptions options;
    options.directory = folder;
    options.env = std::move(env);
    options.env.emplace("WINEPREFIX", screen.prefix);
    options.env.emplace("DISPLAY", screen.display);
    options.env.emplace("LC_ALL", "C.UTF-8");
    options.env.emplace("WINBENCH_REPORT", WindowsPath(folder / "report"));
    options.input = commands;
    const auto result = RunUnderWine(kDriver, {}, options);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    return Report(result.out);
}

class Workbench : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(kWindowsBuild / "bin" / "zalbench.exe", dir.path() / "zalbench.exe");
        fs::create_directory(dir.path() / "texts");
    }

    // Puts the double of that variant next to the program as ZAL.dll.
    void UseDouble(const std::string& variant) {
        fs::copy_file(kWindowsBuild / "doubles" / variant / "ZAL.dll", dir.path() / "ZAL.dll");
    }

    void Answer(const std::string& operation, const std::string& content) {
        WriteFile(dir.path() / "texts" / (operation + ".txt"), content);
    }

    // Runs the driver's commands (one a line) in the test's folder and checks
    // that it ran them all.
    Report Drive(const std::string& commands, std::map<std::string, std::string> env = {}) {
        env.emplace("ZAL_DOUBLE_TEXTS", WindowsPath(dir.path() / "texts"));
        env.emplace("ZAL_DOUBLE_RECORD", WindowsPath(dir.path() / "calls"));
        return DriveIn(dir.path(), commands, std::move(env));
    }

    std::string Calls() const {
        return fs::exists(dir.path() / "calls") ? ReadFile(dir.path() / "calls") : "";
    }

    TempDir dir;
};

inline size_t Count(const std::string& text, const std::string& piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace winbench_test

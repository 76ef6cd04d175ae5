// Running a built program as a child process, for tests that check what it
// writes and how it exits.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
    std::string out;  // everything written to standard output
    std::string err;  // everything written to standard error
    int status = -1;  // exit status, or 128 + signal number
};

struct ProcessOptions {
    std::filesystem::path directory;         // working directory; empty: the current one
    std::map<std::string, std::string> env;  // set on top of the test's environment
    std::vector<std::string> unset;          // removed from the environment
    std::string input;                       // written to standard input, then closed
};

ProcessResult RunProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// Runs a Windows program (a Unix path to the .exe) under the Wine loader that
// the test build chose (Wine's 32-bit loader for the i686 build, wine64 for
// the x86_64 one), in the Wine prefix that the test build makes fresh for
// the run (the ctest fixture wine_prefix), with Wine's own diagnostics off
// (WINEDEBUG=-all).
// Arguments, options and result as for RunProcess; the exit status is the
// program's low eight bits (-1 gives 255). The program runs in the Wine
// locale's ANSI code page, which Wine takes from the Unix locale: tests pin
// LC_ALL (C.UTF-8 gives code page 1252). Throws if the build found no Wine.
ProcessResult RunUnderWine(const std::filesystem::path& exe, const std::vector<std::string>& args,
                           const ProcessOptions& options = {});

// The name a program under Wine knows a Unix path by: Z: is the Unix root.
std::string WindowsPath(const std::filesystem::path& path);

// A fresh empty folder under the system's temporary folder, removed when the
// object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& content);

}  // namespace testing_support

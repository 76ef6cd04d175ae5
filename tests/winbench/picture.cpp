// Makes the documentation's picture of zalbench.exe: the window under Wine,
// with the frame Wine draws, after the script given was opened, edited and
// run with the project's ZAL.dll; with a menu's letter, that menu open (as
// Alt and the letter open it).
//
//   winbench_picture examples/script.es docs/zalbench-windows.png E
//
// It makes a fresh Wine prefix at 96 DPI and a virtual X screen for the run.
#include <QImage>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "tests/support/process.h"
#include "tests/winbench/screen.h"

namespace fs = std::filesystem;
using testing_support::ProcessOptions;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::RunUnderWine;
using testing_support::TempDir;
using winbench::WindowsPath;

namespace {

// The driver's escapes.
std::string Escape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\r':
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void Make(const fs::path& script, const fs::path& picture, const std::string& menu) {
    TempDir dir;
    const fs::path prefix = dir.path() / "prefix";
    const auto made =
        RunProcess(CMAKE_COMMAND, {"-DLOADER=" WINBENCH_LOADER, "-DWINESERVER=" WINBENCH_WINESERVER,
                                   "-DPREFIX=" + prefix.string(), "-DDPI=96",
                                   "-DWINEARCH=" WINBENCH_WINEARCH, "-P", WINBENCH_PREFIX_SCRIPT});
    if (made.status != 0) throw std::runtime_error("no Wine prefix: " + made.out + made.err);

    const fs::path folder = dir.path() / "run";
    fs::create_directory(folder);
    const fs::path build = ZAL_WINDOWS_BUILD_DIR;
    fs::copy_file(build / "bin" / "zalbench.exe", folder / "zalbench.exe");
    fs::copy_file(build / "bin" / "ZAL.dll", folder / "ZAL.dll");

    winbench::VirtualScreen screen;
    screen.UsePrefix(prefix.string());
    ProcessOptions options;
    options.directory = folder;
    options.env = {
        {"WINEPREFIX", prefix.string()}, {"DISPLAY", screen.display()}, {"LC_ALL", "C.UTF-8"}};
    const std::string open = menu.empty() ? "" : "keys Alt+" + menu + "\n";
    const std::string shut = menu.empty() ? "" : "keys Esc\nkeys Esc\n";
    // Opened through the open dialog and edited (a space typed at its end):
    // the status line names the file, marked unsaved.
    fs::copy_file(script, folder / script.filename());
    options.input = "start zalbench.exe\nkeys Ctrl+O\ndialog\ntype " +
                    Escape(WindowsPath(folder / script.filename())) +
                    "\nkeys Enter\nnodialog\nkeys Ctrl+End\ntype  \nkeys F5\nread Result\n" + open +
                    "screenshot window.bmp\n" + shut + "close Don't Save\n";
    const auto driven = RunUnderWine(WINBENCH_DRIVER, {}, options);
    if (driven.status != 0) throw std::runtime_error("the driver failed: " + driven.out);

    QImage image;
    if (!image.load(QString::fromStdString((folder / "window.bmp").string()))) {
        throw std::runtime_error("cannot read the screenshot");
    }
    if (!image.save(QString::fromStdString(picture.string()))) {
        throw std::runtime_error("cannot write " + picture.string());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: winbench_picture <script> <picture.png> [F|E|R|H]\n");
        return 2;
    }
    try {
        Make(argv[1], argv[2], argc == 4 ? argv[3] : "");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "winbench_picture: %s\n", error.what());
        return 1;
    }
    return 0;
}

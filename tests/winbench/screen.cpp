#include "tests/winbench/screen.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "tests/support/process.h"

extern char** environ;

namespace winbench {

VirtualScreen::VirtualScreen() {
    int pipe[2];
    if (::pipe(pipe) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> args = {WINBENCH_XVFB, "-displayfd", std::to_string(pipe[1]),
                                     "-screen",     "0",          "1920x1200x24",
                                     "-nolisten",   "tcp"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipe[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&xvfb_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe[1]);
    if (spawned != 0) {
        close(pipe[0]);
        throw std::runtime_error("cannot start Xvfb");
    }
    // Xvfb writes its display number to the pipe once it takes clients.
    std::string number;
    char c;
    while (::read(pipe[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipe[0]);
    if (number.empty()) {
        kill(xvfb_, SIGTERM);
        waitpid(xvfb_, nullptr, 0);
        throw std::runtime_error("Xvfb did not start");
    }
    display_ = ":" + number;
    // A program that finds no X resources at all looks for their files again
    // at every lookup; Wine looks one up each time a window selects a font.
    setenv("XENVIRONMENT", WINBENCH_XRESOURCES, 1);
}

VirtualScreen::~VirtualScreen() {
    if (!prefix_.empty()) {
        testing_support::ProcessOptions options;
        options.env = {{"WINEPREFIX", prefix_}};
        try {
            testing_support::RunProcess(WINBENCH_WINESERVER, {"-k"}, options);
        } catch (...) {
            // The screen goes all the same.
        }
    }
    kill(xvfb_, SIGTERM);
    waitpid(xvfb_, nullptr, 0);
}

std::string WindowsPath(const std::filesystem::path& path) {
    std::string out = "Z:" + path.string();
    for (char& c : out) {
        if (c == '/') c = '\\';
    }
    return out;
}

}  // namespace winbench

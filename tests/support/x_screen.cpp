#include "tests/support/x_screen.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

extern char** environ;

namespace testing_support {

XScreen::XScreen(const std::string& xvfb, const std::string& size) {
    int pipe[2];
    if (::pipe(pipe) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> args = {
        xvfb, "-displayfd", std::to_string(pipe[1]), "-screen", "0", size, "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipe[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe[1]);
    if (spawned != 0) {
        close(pipe[0]);
        throw std::runtime_error("cannot start " + xvfb);
    }
    // Xvfb writes its display number to the pipe once it takes clients.
    std::string number;
    char c;
    while (::read(pipe[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipe[0]);
    if (number.empty()) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("Xvfb did not start");
    }
    display_ = ":" + number;
}

XScreen::~XScreen() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

}  // namespace testing_support

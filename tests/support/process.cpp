#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testing_support {
namespace {

void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

ProcessResult RunProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
    int in[2], out[2], err[2];
    Check(pipe(in) == 0 && pipe(out) == 0 && pipe(err) == 0, "pipe");

    // Everything the child needs is prepared before the fork.
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool drop = options.env.count(name) > 0;
        for (const auto& u : options.unset) drop = drop || u == name;
        // An inherited entry that is about to be replaced is dropped too, so the child never sees
        // one name twice. A name in both env and unset ends up set.
        if (!drop) envStrings.push_back(entry);
    }
    for (const auto& [name, value] : options.env) envStrings.push_back(name + "=" + value);
    std::vector<char*> envp;
    // These pointers lead into envStrings, which must not grow or change from here to the execve.
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string programPath = program.string();
    std::vector<std::string> argStrings{programPath};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string directory = options.directory.string();

    const pid_t pid = fork();
    Check(pid >= 0, "fork");
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // Without closing the originals the child would hold the write end of its own input and
        // never see it end.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
        execve(programPath.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);

    ProcessResult result;
    // Writing to a child that has closed its input now fails with an error, which the loop takes
    // as the end of the input, instead of killing the test.
    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    int inFd = in[1];
    if (options.input.empty()) {
        close(inFd);
        inFd = -1;
    }
    // The output is read until the child has ended and its pipes hold
    // nothing more. Processes it started may keep the pipes open after it
    // ends (Wine's own, which stay while Wine's server does): their end of
    // the pipes is not waited for.
    bool outOpen = true, errOpen = true;
    bool ended = false;
    int status = 0;
    char buffer[65536];
    while (outOpen || errOpen) {
        // poll skips negative descriptors, so a closed stream drops out of the set.
        pollfd fds[3] = {{outOpen ? out[0] : -1, POLLIN, 0},
                         {errOpen ? err[0] : -1, POLLIN, 0},
                         {inFd, POLLOUT, 0}};
        // While the child runs, a quiet 20 ms leads to a check whether it has ended. After that
        // the wait is 0: what is already in the pipes is still read, and the first empty poll ends
        // the loop.
        const int ready = poll(fds, 3, ended ? 0 : 20);
        Check(ready >= 0 || errno == EINTR, "poll");
        if (ready == 0 && ended) break;
        if (ready <= 0) {
            const pid_t waited = waitpid(pid, &status, WNOHANG);
            Check(waited >= 0, "waitpid");
            ended = waited == pid;
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                (i == 0 ? outOpen : errOpen) = false;
            }
        }
        if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n =
                write(inFd, options.input.data() + written, options.input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            if (n <= 0 || written == options.input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
    }
    if (inFd >= 0) close(inFd);
    if (outOpen) close(out[0]);
    if (errOpen) close(err[0]);
    // Both streams can close before the child's end was noticed; it is then waited for here.
    if (!ended) Check(waitpid(pid, &status, 0) == pid, "waitpid");
    // An exit with 3 gives 3, a death by SIGKILL (9) gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::string WindowsPath(const std::filesystem::path& path) {
    std::string out = "Z:" + path.string();
    for (char& c : out) {
        if (c == '/') c = '\\';
    }
    return out;
}

ProcessResult RunUnderWine(const std::filesystem::path& exe, const std::vector<std::string>& args,
                           const ProcessOptions& options) {
    const std::string loader = ZAL_WINE_LOADER;
    if (loader.empty()) throw std::runtime_error("the build found no Wine to run " + exe.string());
    ProcessOptions wine = options;
    // emplace keeps a value the caller has already set.
    wine.env.emplace("WINEPREFIX", ZAL_WINE_PREFIX);
    wine.env.emplace("WINEARCH", ZAL_WINEARCH);
    wine.env.emplace("WINEDEBUG", "-all");
    std::vector<std::string> wineArgs{exe.string()};
    wineArgs.insert(wineArgs.end(), args.begin(), args.end());
    return RunProcess(loader, wineArgs, wine);
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zal-test-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so the path is taken only afterwards.
    Check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error code form keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFile(const std::filesystem::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary) << content;
}

}  // namespace testing_support

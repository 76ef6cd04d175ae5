#include "tests/winbench/line_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace winbench {
namespace {

long long Milliseconds() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

}  // namespace

LineProcess::LineProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env) {
    int in[2], out[2];
    if (pipe(in) != 0) throw std::runtime_error("pipe");
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        throw std::runtime_error("pipe");
    }
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!env.count(entry.substr(0, entry.find('=')))) envStrings.push_back(entry);
    }
    for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
    signal(SIGPIPE, SIG_IGN);
}

LineProcess::~LineProcess() {
    close(in_);
    close(out_);
    const long long until = Milliseconds() + 20000;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (Milliseconds() > until) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        usleep(10000);
    }
}

std::string LineProcess::Ask(const std::string& line) {
    const std::string sent = line + "\n";
    for (size_t written = 0; written < sent.size();) {
        const ssize_t n = write(in_, sent.data() + written, sent.size() - written);
        if (n <= 0) throw std::runtime_error("the probe took no command: it ended");
        written += static_cast<size_t>(n);
    }
    const long long until = Milliseconds() + 30000;
    for (;;) {
        const size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string answer = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (!answer.empty() && answer.back() == '\r') answer.pop_back();
            return answer;
        }
        const long long left = until - Milliseconds();
        if (left <= 0) throw std::runtime_error("no answer to \"" + line + "\"");
        pollfd ready = {out_, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(out_, buffer, sizeof buffer);
        if (n <= 0) throw std::runtime_error("the probe ended before answering \"" + line + "\"");
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace winbench

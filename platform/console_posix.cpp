// Console services on POSIX: line feeds as they are, and a pause that reads
// one key itself.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "platform/console.h"
#include "platform/console_stream.h"

namespace console {
namespace stream {
extern const std::string_view kLineEnd = "\n";
}  // namespace stream

namespace {

// The terminal's settings before the pause, for the signal handler.
termios savedTerminal{};

// The signals that end the program while it waits at the pause.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RestoreTerminalAndEnd(int signal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    // Blocked while this handler runs: delivered, with its default action,
    // as soon as the handler returns.
    raise(signal);
}

// One key from a terminal: no line editing, no echo, the settings restored
// afterwards, also when one of kEndingSignals ends the program meanwhile (a
// signal that was being ignored stays ignored).
void ReadKeyFromTerminal() {
    if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return;
    struct sigaction previous[std::size(kEndingSignals)]{};
    bool installed[std::size(kEndingSignals)]{};
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
        if (sigaction(kEndingSignals[i], nullptr, &previous[i]) != 0 ||
            previous[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction restore {};
        restore.sa_handler = RestoreTerminalAndEnd;
        sigemptyset(&restore.sa_mask);
        for (const int other : kEndingSignals) sigaddset(&restore.sa_mask, other);
        installed[i] = sigaction(kEndingSignals[i], &restore, nullptr) == 0;
    }

    termios raw = savedTerminal;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    char key = 0;
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);

    for (size_t i = 0; i < std::size(kEndingSignals); ++i)
        if (installed[i]) sigaction(kEndingSignals[i], &previous[i], nullptr);
}

}  // namespace

void Start() {
    // In order, so that the lowest free descriptor is the one to fill.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

void Pause() {
    Write("Press any key to continue . . . ");
    Flush();
    if (isatty(STDIN_FILENO)) {
        ReadKeyFromTerminal();
    } else {
        char byte = 0;
        while (read(STDIN_FILENO, &byte, 1) < 0 && errno == EINTR) {
        }
    }
    Write("\n");
    Flush();
}

std::string Finish() { return stream::Close(); }

}  // namespace console

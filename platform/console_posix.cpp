// Console services on POSIX. Wide and narrow output cannot share one stdio
// stream here, so wide text is converted to the locale's character set and
// written through the same narrow stream as everything else.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/text.h"

namespace console {

void WriteWide(WideText format, WideText text) {
    text::WideString line(text::View(format));
    if (const auto at = line.find(ZAL_WIDE("%s")); at != text::WideString::npos)
        line.replace(at, 2, text::View(text));
    text::Bytes narrow;
    text::ToLocale(line, narrow);
    std::fputs(narrow.data(), stdout);
}

namespace {

// One key from a terminal: no line editing, no echo, the settings restored.
void ReadKeyFromTerminal() {
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    char key = 0;
    [[maybe_unused]] const auto got = read(STDIN_FILENO, &key, 1);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
}

}  // namespace

void Pause() {
    std::fputs("Press any key to continue . . . ", stdout);
    std::fflush(stdout);
    if (isatty(STDIN_FILENO)) {
        ReadKeyFromTerminal();
    } else {
        char byte = 0;
        [[maybe_unused]] const auto got = read(STDIN_FILENO, &byte, 1);
    }
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

}  // namespace console

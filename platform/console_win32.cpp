// Console services on Windows. Standard output is written in binary mode,
// with CR LF written for the program's own line feeds, so that the
// interpreter's texts come out byte for byte (a text-mode stream would turn a
// CR LF inside them into CR CR LF). The pause is the system command
// interpreter's "pause".
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/console_stream.h"

namespace console {
namespace stream {
extern const std::string_view kLineEnd = "\r\n";
}  // namespace stream

namespace {

// The console's output code page before Start changed it, or 0. Read by the
// console's control handler, which runs on a thread of its own.
std::atomic<UINT> savedCodePage{0};

void RestoreCodePage() {
    if (const UINT codePage = savedCodePage.exchange(0)) SetConsoleOutputCP(codePage);
}

// Ctrl+C, Ctrl+Break, the console closed, log-off or shut-down: the code page
// is put back, then the default handling ends the program.
BOOL WINAPI RestoreOnConsoleEnd(DWORD) {
    RestoreCodePage();
    return FALSE;
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

}  // namespace

void Start() {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE)
        return;  // writes fail, and are reported
    if (const int fd = _fileno(stdout); fd >= 0) _setmode(fd, _O_BINARY);
    // The texts are converted to the ANSI code page; a console showing
    // another one (the OEM code page, by default) would garble them.
    // Redirected output is left alone: it gets the ANSI bytes.
    const UINT ansi = GetACP();
    const UINT current = GetConsoleOutputCP();
    if (IsConsole(output) && current != 0 && current != ansi) {
        SetConsoleCtrlHandler(RestoreOnConsoleEnd, TRUE);
        if (SetConsoleOutputCP(ansi)) savedCodePage = current;
    }
}

void Pause() {
    Flush();
    std::system("pause");
}

std::string Finish() {
    std::string failure = stream::Close();
    RestoreCodePage();
    return failure;
}

}  // namespace console

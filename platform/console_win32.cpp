// Console services on Windows: the C runtime's wide output and the command
// interpreter's "pause".
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "platform/console.h"

namespace console {

void WriteWide(WideText format, WideText text) { std::wprintf(format, text ? text : L""); }

void Pause() {
    std::fflush(stdout);
    std::system("pause");
}

}  // namespace console

// A Windows program for the tests run under Wine: saves a text to a file
// through the workbench's safe save, and says how it went.
//
//   save_probe <file> <text>
//
// prints "saved" and ends with 0, or "cannot: " and the reason and ends
// with 1. The text is written in UTF-8.
#include <cstdio>
#include <string>

#include "platform/file.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: save_probe <file> <text>\n", stderr);
        return 2;
    }
    std::string why;
    if (!file::ReplaceSafely(argv[1], text::ToUtf8(argv[2]), why)) {
        std::printf("cannot: %s\n", why.c_str());
        return 1;
    }
    std::puts("saved");
    return 0;
}

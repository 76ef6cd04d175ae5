// The part of reading a script file that is the same on every platform: the
// size limit, and reading up to it from an opened file whose size is known.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

namespace script_file {

inline std::string TooLarge(std::size_t limit) {
    return "larger than " + std::to_string(limit) + " bytes";
}

// Reads the opened file into `content` until its end, starting from the size
// the system gave, which is only a hint: the file may change while it is
// read. One byte more than the limit is asked for, to tell a file that grew
// past it. `read(into, room, got, why)` reads at most `room` bytes, sets
// `got` (0 at the end) and returns false with `why` on an error.
template <typename ReadSome>
bool ReadBounded(unsigned long long size, std::size_t limit, std::string& content, std::string& why,
                 ReadSome read) {
    if (size > limit) {
        why = TooLarge(limit);
        return false;
    }
    content.resize(static_cast<std::size_t>(size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == content.size()) {
            if (got > limit) break;
            content.resize(std::min(limit + 1, content.size() + (content.size() / 2) + 4096));
        }
        std::size_t n = 0;
        if (!read(content.data() + got, content.size() - got, n, why)) return false;
        if (n == 0) break;
        got += n;
    }
    if (got > limit) {
        why = TooLarge(limit);
        return false;
    }
    content.resize(got);
    return true;
}

}  // namespace script_file

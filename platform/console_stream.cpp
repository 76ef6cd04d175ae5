// Standard output through the C runtime's stream, so that it stays in order
// with whatever the interpreter library writes through the same stream. A
// write that fails is remembered (the first reason), not retried: the run goes
// on and the program reports it at the end.
#include "platform/console_stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/console.h"

namespace console {
namespace {

int firstError = 0;

void Note(bool ok) {
    if (ok || firstError != 0) return;
    // A stream that failed without saying why is an input/output error.
    firstError = errno != 0 ? errno : EIO;
}

}  // namespace

void WriteBytes(std::string_view bytes) {
    if (bytes.empty()) return;
    errno = 0;
    Note(std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size());
}

void Write(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            WriteBytes(text.substr(at));
            break;
        }
        WriteBytes(text.substr(at, end - at));
        WriteBytes(stream::kLineEnd);
        at = end + 1;
    }
}

void Flush() {
    errno = 0;
    Note(std::fflush(stdout) == 0);
}

namespace stream {

std::string Close() {
    Flush();
    errno = 0;
    Note(!std::ferror(stdout));
    return firstError != 0 ? std::strerror(firstError) : std::string();
}

}  // namespace stream
}  // namespace console

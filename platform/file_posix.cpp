#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file.h"

namespace file {

Outcome Write(text::WideView name, std::string_view bytes, Mode mode) {
    const std::string path = text::ToUtf8(name);
    if (path.empty() || path.find('\0') != std::string::npos) return Outcome::CannotOpen;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::Append ? O_APPEND : O_TRUNC);
    const int fd = open(path.c_str(), flags, 0666);
    if (fd < 0) return Outcome::CannotOpen;
    bool written = true;
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            written = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // A write the file system took may still fail when the file is closed.
    if (close(fd) != 0) written = false;
    return written ? Outcome::Written : Outcome::CannotWrite;
}

}  // namespace file

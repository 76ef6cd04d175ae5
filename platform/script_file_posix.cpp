#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/script_file.h"

namespace script_file {
namespace {

std::string TooLarge(std::size_t limit) {
    return "larger than " + std::to_string(limit) + " bytes";
}

// Owns an open descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

bool Read(text::WideView name, std::size_t limit, std::string& content, std::string& why) {
    content.clear();
    const std::string path = text::ToUtf8(name);
    // Non-blocking, so that a FIFO without a writer cannot hold the open; the
    // file type is checked before anything is read.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        why = std::strerror(EISDIR);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        why = "not a regular file";
        return false;
    }
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > limit) {
        why = TooLarge(limit);
        return false;
    }
    // The size is a hint: the file may change while it is read. One byte more
    // than the limit is asked for, to tell a file that grew past it.
    content.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == content.size()) {
            if (got > limit) break;
            content.resize(std::min(limit + 1, content.size() + (content.size() / 2) + 4096));
        }
        const ssize_t n = ::read(file.get(), content.data() + got, content.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            why = std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > limit) {
        why = TooLarge(limit);
        return false;
    }
    content.resize(got);
    return true;
}

}  // namespace script_file

/*
 * Opens the file once and does every check on that descriptor, so the type and size tested belong
 * to the same file that is then read. Read hands the size and a small reading function to
 * ReadBounded, which owns the loop and the limit. Descriptor closes the file on every way out.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/script_file.h"
#include "platform/script_file_bounded.h"

namespace script_file {
namespace {

// Owns an open descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor number twice.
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
        // The wording is taken before the return, since closing a file can change errno.
        why = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        why = std::strerror(errno);
        return false;
    }
    // A folder opens for reading without an error, so it is refused here with the system's own
    // wording.
    if (S_ISDIR(info.st_mode)) {
        why = std::strerror(EISDIR);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        why = "not a regular file";
        return false;
    }
    // Cast to unsigned, a negative size would look enormous.
    if (info.st_size < 0) {
        why = std::strerror(EINVAL);
        return false;
    }
    return ReadBounded(static_cast<unsigned long long>(info.st_size), limit, content, why,
                       [&](char* into, std::size_t room, std::size_t& got, std::string& error) {
                           for (;;) {
                               const ssize_t n = ::read(file.get(), into, room);
                               if (n >= 0) {
                                   got = static_cast<std::size_t>(n);
                                   return true;
                               }
                               // A signal that arrived before any byte was read is no failure; the
                               // read is tried again.
                               if (errno != EINTR) {
                                   error = std::strerror(errno);
                                   return false;
                               }
                           }
                       });
}

}  // namespace script_file

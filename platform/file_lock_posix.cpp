#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/file_lock.h"

namespace file_lock {

Lock::~Lock() { Release(); }

Lock::Lock(Lock&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}

Lock& Lock::operator=(Lock&& other) noexcept {
    if (this != &other) {
        Release();
        handle_ = std::exchange(other.handle_, kNone);
    }
    return *this;
}

void Lock::Release() {
    // Closing the descriptor lets the lock go.
    if (handle_ != kNone) ::close(static_cast<int>(std::exchange(handle_, kNone)));
}

Outcome TryLock(text::WideView name, Lock& lock, std::string& why) {
    lock.Release();
    const int fd = ::open(text::ToUtf8(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = std::strerror(errno);
        return Outcome::Unusable;
    }
    // flock's lock belongs to this open file: another open of the same file,
    // in this process too, does not share it.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return Outcome::Busy;
        why = std::strerror(error);
        return Outcome::Unusable;
    }
    lock.handle_ = fd;
    return Outcome::Taken;
}

}  // namespace file_lock

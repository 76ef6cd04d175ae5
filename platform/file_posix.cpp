#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file.h"

namespace file {
namespace {

// The file the name leads to, following links; the name itself when it does
// not exist yet or is no link.
std::string Target(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes, std::string& why) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            why = std::strerror(errno);
            return false;
        }
        if (n == 0) {  // nothing taken and no error: trying again would never end
            why = std::strerror(ENOSPC);
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The permissions a new file gets: read and write for all, less the umask.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

Outcome Write(text::WideView name, std::string_view bytes, Mode mode) {
    const std::string path = text::ToUtf8(name);
    if (path.empty() || path.find('\0') != std::string::npos) return Outcome::CannotOpen;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::Append ? O_APPEND : O_TRUNC);
    const int fd = open(path.c_str(), flags, 0666);
    if (fd < 0) return Outcome::CannotOpen;
    std::string why;
    bool written = WriteAll(fd, bytes, why);
    // A write the file system took may still fail when the file is closed.
    if (close(fd) != 0) written = false;
    return written ? Outcome::Written : Outcome::CannotWrite;
}

bool ReplaceSafely(text::WideView name, std::string_view bytes, std::string& why) {
    const std::string path = Target(text::ToUtf8(name));
    if (path.empty()) {
        why = std::strerror(ENOENT);
        return false;
    }
    mode_t mode = NewFileMode();
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode)) {
            why = std::strerror(EISDIR);
            return false;
        }
        if (!S_ISREG(old.st_mode)) {
            why = "not a regular file";
            return false;
        }
        // A file the user may not write is not replaced, though the folder
        // would allow it.
        if (::access(path.c_str(), W_OK) != 0) {
            why = std::strerror(errno);
            return false;
        }
        mode = old.st_mode & 07777;
    } else if (errno != ENOENT) {
        why = std::strerror(errno);
        return false;
    }
    // The new file beside the old one, so that the rename stays on one file
    // system and is atomic.
    const size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = FolderOf(path);
    std::string temporary = folder + "/." + base + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    bool written = WriteAll(fd, bytes, why);
    if (written && ::fchmod(fd, mode) != 0) {
        why = std::strerror(errno);
        written = false;
    }
    if (written && ::fsync(fd) != 0) {
        why = std::strerror(errno);
        written = false;
    }
    if (::close(fd) != 0 && written) {
        why = std::strerror(errno);
        written = false;
    }
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        if (written) why = std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself to the disk; the file is saved whatever this gives.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace file

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file.h"

namespace file {
namespace {

// Links followed before a name is taken to loop, as the system counts them.
constexpr int kMaxLinks = 40;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// What a link says, whatever its length.
bool ReadLink(const std::string& path, std::string& target) {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0) return false;
        if (static_cast<size_t>(n) < buffer.size()) {
            target.assign(buffer.data(), static_cast<size_t>(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The file the name leads to, following links one by one, also a link whose
// target does not exist yet (that target is then the file to create); the
// name itself when it is no link. False with `why` on a loop or an error.
bool Target(std::string path, std::string& target, std::string& why) {
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                why = std::strerror(errno);
                return false;
            }
            break;
        }
        if (!S_ISLNK(info.st_mode)) break;
        if (links == kMaxLinks) {
            why = std::strerror(ELOOP);
            return false;
        }
        std::string next;
        if (!ReadLink(path, next)) {
            why = std::strerror(errno);
            return false;
        }
        path = next.starts_with('/') ? next : FolderOf(path) + "/" + next;
    }
    target = std::move(path);
    return true;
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

bool Fail(std::string& why) {
    why = std::strerror(errno);
    return false;
}

// The permissions a new file gets: read and write for all, less the umask.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A name in the folder that nothing has yet, short enough for any folder
// that can hold the file itself: ".zal" and eight letters or digits.
std::string TemporaryName(const std::string& folder, unsigned attempt) {
    static unsigned counter = 0;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) ^
                              (static_cast<unsigned long long>(::getpid()) << 20) ^
                              (static_cast<unsigned long long>(++counter) << 40) ^ attempt;
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = folder + "/.zal";
    for (int i = 0; i < 8; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        name += kLetters[(seed >> 33) % 36];
    }
    return name;
}

// A new file for the content in the folder, open for writing, and the name
// it has. Where the file system allows, it is made without a name and only
// gets one just before it takes the old file's place (Link), so that a save
// cut short by the end of the program leaves nothing behind.
struct Temporary {
    int fd = -1;
    std::string name;  // empty while it has none
    bool Make(const std::string& folder, mode_t mode, std::string& why) {
        // The name comes through /proc, without which it could not be given.
        if (::access("/proc/self/fd", X_OK) == 0) {
            fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
            if (fd >= 0) return true;
        }
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            name = TemporaryName(folder, attempt);
            fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd >= 0) return true;
            if (errno != EEXIST) break;
        }
        name.clear();
        return Fail(why);
    }
    // Gives a nameless file its name in the folder.
    bool Link(const std::string& folder, std::string& why) {
        if (!name.empty()) return true;
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            const std::string candidate = TemporaryName(folder, attempt);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                name = candidate;
                return true;
            }
            if (errno != EEXIST) break;
        }
        return Fail(why);
    }
    bool Close(std::string& why) {
        const int was = std::exchange(fd, -1);
        return ::close(was) == 0 || Fail(why);
    }
    ~Temporary() {
        if (fd >= 0) ::close(fd);
        if (!name.empty()) ::unlink(name.c_str());
    }
};

// Copies the file's extended attributes (its access control list among
// them) to the new file; false when one of them cannot be set there.
bool CopyAttributes(const std::string& from, int to) {
    ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    std::vector<char> names(static_cast<size_t>(size) + 1);
    size = ::listxattr(from.c_str(), names.data(), names.size());
    if (size < 0) return false;
    std::vector<char> value;
    for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(&names[at])) + 1) {
        const char* name = &names[at];
        const ssize_t length = ::getxattr(from.c_str(), name, nullptr, 0);
        if (length < 0) return false;
        value.resize(static_cast<size_t>(length) + 1);
        const ssize_t got = ::getxattr(from.c_str(), name, value.data(), value.size());
        if (got < 0 || ::fsetxattr(to, name, value.data(), static_cast<size_t>(got), 0) != 0)
            return false;
    }
    return true;
}

// Writes the bytes over the file itself, so that every hard link to it, its
// owner and everything else the system keeps with it stay. Room for them is
// taken first, so a full disk is found before the old text is touched.
// `touched` tells whether the old text may have changed when it fails.
bool WriteInPlace(const std::string& path, std::string_view bytes, bool& touched,
                  std::string& why) {
    touched = false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Fail(why);
    struct stat info {};
    bool done = ::fstat(fd, &info) == 0 || Fail(why);
    if (done && static_cast<off_t>(bytes.size()) > info.st_size) {
        const int error = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes.size()));
        if (error != 0 && error != EOPNOTSUPP && error != EINVAL) {
            why = std::strerror(error);
            (void)::ftruncate(fd, info.st_size);
            done = false;
        }
    }
    if (done) {
        touched = true;
        done = WriteAll(fd, bytes, why) &&
               (::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 || Fail(why)) &&
               (::fsync(fd) == 0 || Fail(why));
    }
    if (::close(fd) != 0 && done) done = Fail(why);
    return done;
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
    const std::string named = text::ToUtf8(name);
    if (named.empty() || named.find('\0') != std::string::npos) {
        why = std::strerror(ENOENT);
        return false;
    }
    std::string path;
    if (!Target(named, path, why)) return false;
    mode_t mode = NewFileMode();
    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists) {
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
        if (::access(path.c_str(), W_OK) != 0) return Fail(why);
        mode = old.st_mode & 07777;
    } else if (errno != ENOENT) {
        return Fail(why);
    }
    // The new file beside the old one, so that the rename stays on one file
    // system and is atomic.
    const std::string folder = FolderOf(path);
    Temporary temporary;
    if (!temporary.Make(folder, 0600, why)) return false;
    if (!WriteAll(temporary.fd, bytes, why)) return false;
    // The new file is the old one's in all but its text: owner and group,
    // extended attributes and access control list, then the mode (a change of
    // owner clears the set-user-ID bit). What cannot be carried over keeps
    // the old file, written in place.
    bool inPlace = exists && old.st_nlink > 1;
    if (exists && !inPlace) {
        struct stat made {};
        if (::fstat(temporary.fd, &made) != 0) return Fail(why);
        if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
            ::fchown(temporary.fd, old.st_uid, old.st_gid) != 0) {
            inPlace = true;
        }
        if (!inPlace && !CopyAttributes(path, temporary.fd)) inPlace = true;
    }
    if (!inPlace && ::fchmod(temporary.fd, mode) != 0) return Fail(why);
    if (::fsync(temporary.fd) != 0) return Fail(why);
    if (inPlace) {
        // The new text is safe on the disk before the old one is touched;
        // should writing over it fail half-way, that copy is kept.
        if (!temporary.Link(folder, why)) return false;
        bool touched = false;
        if (!WriteInPlace(path, bytes, touched, why)) {
            if (touched) {
                why += "; the file was written in part, the whole text is in \"" + temporary.name +
                       "\"";
                temporary.name.clear();
            }
            return false;
        }
        return true;
    }
    if (!temporary.Link(folder, why) || !temporary.Close(why)) return false;
    if (::rename(temporary.name.c_str(), path.c_str()) != 0) return Fail(why);
    temporary.name.clear();
    // The rename itself to the disk; the file is saved whatever this gives.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::string_view NativeLineEnd() { return "\n"; }

}  // namespace file

// An exclusive lock on a file, held while the object lives, so that one
// program's window can tell whether another still holds the file: an
// advisory lock (flock) on POSIX systems, a byte-range lock (LockFileEx) on
// Windows. The lock goes when its holder ends, also when it is killed. One
// implementation per platform.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text.h"

namespace file_lock {

enum class Outcome {
    Taken,     // the lock is `lock`'s now
    Busy,      // another holder has it, in this program or another
    Unusable,  // the file could not be opened or made: `why` says why
};

class Lock;

// Opens the file `name`, making it (empty) when missing, and takes its lock
// without waiting. The file is never changed.
Outcome TryLock(text::WideView name, Lock& lock, std::string& why);

class Lock {
public:
    Lock() = default;
    ~Lock();
    Lock(Lock&& other) noexcept;
    Lock& operator=(Lock&& other) noexcept;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    bool Held() const { return handle_ != kNone; }
    // Lets the lock go; the file stays.
    void Release();

private:
    friend Outcome TryLock(text::WideView name, Lock& lock, std::string& why);
    static constexpr std::intptr_t kNone = -1;
    // The open file: a descriptor, or a Win32 handle.
    std::intptr_t handle_ = kNone;
};

}  // namespace file_lock

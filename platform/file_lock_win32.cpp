#include <windows.h>

#include <string>
#include <utility>

#include "platform/file_lock.h"
#include "platform/system_error_win32.h"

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
    // Closing the handle lets its locks go.
    if (handle_ != kNone) CloseHandle(reinterpret_cast<HANDLE>(std::exchange(handle_, kNone)));
}

Outcome TryLock(text::WideView name, Lock& lock, std::string& why) {
    lock.Release();
    const std::wstring path(name);
    // Shared in every way: others may open, read and remove the file; only
    // its lock is this handle's alone.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        why = platform_win32::Describe(GetLastError());
        return Outcome::Unusable;
    }
    OVERLAPPED at = {};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION) return Outcome::Busy;
        why = platform_win32::Describe(error);
        return Outcome::Unusable;
    }
    lock.handle_ = reinterpret_cast<std::intptr_t>(file);
    return Outcome::Taken;
}

}  // namespace file_lock

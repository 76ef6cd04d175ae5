/*
 * Reads a file through one handle: its type and size are asked of the open handle, then
 * ReadBounded drives the reading function given to it until the end or the limit. Each system
 * failure is worded by Describe, and Handle closes the file on every way out.
 */
#include <windows.h>

#include <algorithm>

#include "platform/script_file.h"
#include "platform/script_file_bounded.h"
#include "platform/system_error_win32.h"

namespace script_file {
namespace {

using platform_win32::Describe;

// Owns an open handle.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        // CreateFileW reports failure with INVALID_HANDLE_VALUE, not with null, so that is the
        // value not to close.
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

}  // namespace

bool Read(text::WideView name, std::size_t limit, std::string& content, std::string& why) {
    content.clear();
    const std::wstring path(name);
    // Opening does not wait: a pipe or a device opens (or fails) at once and
    // is refused by its type before anything is read.
    const Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        // The error code is fetched before Handle's destructor makes another system call.
        why = Describe(GetLastError());
        return false;
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        why = "not a regular file";
        return false;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) {
        why = Describe(GetLastError());
        return false;
    }
    if (size.QuadPart < 0) {
        why = Describe(ERROR_INVALID_DATA);
        return false;
    }
    return ReadBounded(static_cast<unsigned long long>(size.QuadPart), limit, content, why,
                       [&](char* into, std::size_t room, std::size_t& got, std::string& error) {
                           // ReadFile counts in 32 bits, so one call asks for at most 1 GiB. With
                           // 3 GiB of room, ReadBounded simply calls again for the rest.
                           const DWORD ask =
                               static_cast<DWORD>(std::min<std::size_t>(room, DWORD{1} << 30));
                           DWORD n = 0;
                           if (!ReadFile(file.get(), into, ask, &n, nullptr)) {
                               error = Describe(GetLastError());
                               return false;
                           }
                           // Success with zero bytes is the end of the file, which ends
                           // ReadBounded's loop.
                           got = n;
                           return true;
                       });
}

}  // namespace script_file

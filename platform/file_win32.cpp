#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/file.h"
#include "platform/system_error_win32.h"

namespace file {
namespace {

using platform_win32::Describe;

bool WriteAll(HANDLE file, std::string_view bytes, std::string& why) {
    while (!bytes.empty()) {
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(bytes.size(), DWORD{1} << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), ask, &written, nullptr)) {
            why = Describe(GetLastError());
            return false;
        }
        // Nothing taken and no error: the device is full; trying again would
        // never end.
        if (written == 0) {
            why = Describe(ERROR_DISK_FULL);
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace

Outcome Write(text::WideView name, std::string_view bytes, Mode mode) {
    const std::wstring path(name);
    if (path.empty() || path.find(L'\0') != std::wstring::npos) return Outcome::CannotOpen;
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end.
    const bool append = mode == Mode::Append;
    const HANDLE handle =
        CreateFileW(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ,
                    nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Outcome::CannotOpen;
    std::string why;
    bool written = WriteAll(handle, bytes, why);
    if (!CloseHandle(handle)) written = false;
    return written ? Outcome::Written : Outcome::CannotWrite;
}

bool ReplaceSafely(text::WideView name, std::string_view bytes, std::string& why) {
    const std::wstring path(name);
    if (path.empty()) {
        why = Describe(ERROR_PATH_NOT_FOUND);
        return false;
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        why = Describe(ERROR_DIRECTORY);
        return false;
    }
    // A read-only file is not replaced (a move would replace it all the
    // same on some systems).
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        why = Describe(ERROR_ACCESS_DENIED);
        return false;
    }
    // The new file beside the old one (GetTempFileNameW makes it, with a
    // name of its own), so that the move stays on one volume.
    const size_t slash = path.find_last_of(L"\\/");
    std::wstring folder = slash == std::wstring::npos ? L"." : path.substr(0, slash + 1);
    if (folder.size() == 2 && folder[1] == L':') folder += L'.';  // "C:" alone: C:'s current folder
    wchar_t temporary[MAX_PATH + 16];
    if (!GetTempFileNameW(folder.c_str(), L"zal", 0, temporary)) {
        why = Describe(GetLastError());
        return false;
    }
    const HANDLE file = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        why = Describe(GetLastError());
        DeleteFileW(temporary);
        return false;
    }
    bool written = WriteAll(file, bytes, why);
    if (written && !FlushFileBuffers(file)) {
        why = Describe(GetLastError());
        written = false;
    }
    if (!CloseHandle(file) && written) {
        why = Describe(GetLastError());
        written = false;
    }
    if (written &&
        !MoveFileExW(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        why = Describe(GetLastError());
        written = false;
    }
    if (!written) DeleteFileW(temporary);
    return written;
}

}  // namespace file

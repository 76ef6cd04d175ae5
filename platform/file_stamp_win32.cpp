#include <windows.h>

#include <string>

#include "platform/file_stamp.h"

namespace file_stamp {

// The backup flag lets directories be opened as well, so they get a stamp too.
std::optional<Stamp> Of(text::WideView name) {
    const std::wstring path(name);
    // No access asked for: the file is examined, never read, and any other
    // program may go on reading, writing or renaming it meanwhile.
    const HANDLE file =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info = {};
    const BOOL known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!known) return std::nullopt;
    // The widening must come before the shift: high 1 and low 5 give 4294967301.
    const auto join = [](DWORD high, DWORD low) {
        return (static_cast<std::uint64_t>(high) << 32) | low;
    };
    return Stamp{
        .device = info.dwVolumeSerialNumber,
        .identity = join(info.nFileIndexHigh, info.nFileIndexLow),
        .size = join(info.nFileSizeHigh, info.nFileSizeLow),
        .modified = static_cast<std::int64_t>(
            join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)),
        .changed = 0,
    };
}

text::WideString LocalTime(const Stamp& stamp) {
    const auto ticks = static_cast<std::uint64_t>(stamp.modified);
    FILETIME utc = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME universal = {}, local = {};
    if (!FileTimeToSystemTime(&utc, &universal) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) {
        return {};
    }
    // "YYYY-MM-DD hh:mm:ss", without the C runtime's formatted printing
    // (some 20 KB in each program).
    std::string shown;
    const auto put = [&shown](unsigned value, size_t digits, char after) {
        std::string number = std::to_string(value);
        if (number.size() < digits) number.insert(0, digits - number.size(), '0');
        shown.append(number);
        if (after) shown.push_back(after);
    };
    put(local.wYear, 4, '-');
    put(local.wMonth, 2, '-');
    put(local.wDay, 2, ' ');
    put(local.wHour, 2, ':');
    put(local.wMinute, 2, ':');
    put(local.wSecond, 2, 0);
    return text::FromUtf8(shown);
}

bool Remove(text::WideView name) {
    const std::wstring path(name);
    if (DeleteFileW(path.c_str())) return true;
    // A missing folder counts as gone, just like a missing file.
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace file_stamp

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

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

bool Fail(std::string& why) {
    why = Describe(GetLastError());
    return false;
}

// Owns an open handle.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    void reset(HANDLE handle) {
        Close();
        handle_ = handle;
    }
    bool Close() {
        if (!valid()) return true;
        return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0;
    }

private:
    HANDLE handle_;
};

// Calls `get(buffer, size)`, a Win32 call that returns the length it wrote
// or, when the buffer is too small, the size it needs, until the text fits.
// Empty when it fails.
template <typename Get>
std::wstring Grown(Get get) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 8; ++attempt) {
        const DWORD length = get(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(std::max<size_t>(length + 1, buffer.size() * 2));
    }
    return {};
}

// The full name of the file in the form that takes any length: "\\?\C:\..."
// or "\\?\UNC\server\share\...". Empty when the system cannot make it one.
std::wstring LongForm(const std::wstring& name) {
    const std::wstring full = Grown([&](wchar_t* into, DWORD size) {
        return GetFullPathNameW(name.c_str(), size, into, nullptr);
    });
    if (full.empty() || full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// The file the name leads to through any links (symbolic links, junctions),
// in the long form; the name itself when it does not exist yet.
bool Target(const std::wstring& path, std::wstring& target, std::string& why) {
    target = path;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    const Handle file(CreateFileW(path.c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    // A link whose target is gone is not replaced by a file of its own.
    if (!file.valid()) return Fail(why);
    const std::wstring final = Grown([&](wchar_t* into, DWORD size) {
        return GetFinalPathNameByHandleW(file.get(), into, size, FILE_NAME_NORMALIZED);
    });
    if (!final.empty()) target = final;
    return true;
}

// The name as people write it, without the long form's "\\?\".
std::string Shown(const std::wstring& name) {
    if (name.starts_with(L"\\\\?\\UNC\\")) return "\\\\" + text::ToUtf8(name.substr(8));
    if (name.starts_with(L"\\\\?\\")) return text::ToUtf8(name.substr(4));
    return text::ToUtf8(name);
}

// A name in the folder that nothing has yet: ".zal" and eight letters or
// digits, whatever the length of the file's own name.
std::wstring TemporaryName(const std::wstring& folder, unsigned attempt) {
    static unsigned counter = 0;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    unsigned long long seed = static_cast<unsigned long long>(now.QuadPart) ^
                              (static_cast<unsigned long long>(GetCurrentProcessId()) << 24) ^
                              (static_cast<unsigned long long>(++counter) << 44) ^ attempt;
    constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::wstring name = folder + L".zal";
    for (int i = 0; i < 8; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        name += kLetters[(seed >> 33) % 36];
    }
    return name;
}

// The file's access control list, as the system gives it; empty when it
// cannot be read.
std::vector<unsigned char> Security(const std::wstring& name) {
    constexpr SECURITY_INFORMATION kWhat = DACL_SECURITY_INFORMATION;
    DWORD needed = 0;
    GetFileSecurityW(name.c_str(), kWhat, nullptr, 0, &needed);
    std::vector<unsigned char> descriptor(needed);
    if (needed == 0 || !GetFileSecurityW(name.c_str(), kWhat, descriptor.data(), needed, &needed)) {
        return {};
    }
    return descriptor;
}

// Writes the bytes over the file itself, so that every hard link to it and
// everything the system keeps with it stay. Room for them is taken first,
// so a full disk is found before the old text is touched. `touched` tells
// whether the old text may have changed when it fails.
bool WriteInPlace(const std::wstring& path, std::string_view bytes, bool& touched,
                  std::string& why) {
    touched = false;
    const Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return Fail(why);
    LARGE_INTEGER size{}, end{};
    if (!GetFileSizeEx(file.get(), &size)) return Fail(why);
    end.QuadPart = static_cast<LONGLONG>(bytes.size());
    if (end.QuadPart > size.QuadPart) {
        if (!SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) || !SetEndOfFile(file.get())) {
            const DWORD error = GetLastError();
            SetFilePointerEx(file.get(), size, nullptr, FILE_BEGIN);
            SetEndOfFile(file.get());
            why = Describe(error);
            return false;
        }
    }
    touched = true;
    const LARGE_INTEGER start{};
    if (!SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN)) return Fail(why);
    if (!WriteAll(file.get(), bytes, why)) return false;
    if (!SetEndOfFile(file.get()) || !FlushFileBuffers(file.get())) return Fail(why);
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
    const std::wstring named(name);
    if (named.empty() || named.find(L'\0') != std::wstring::npos) {
        why = Describe(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // Long names are taken whole, never cut to a fixed buffer.
    const std::wstring full = LongForm(named);
    if (full.empty()) return Fail(why);
    std::wstring path;
    if (!Target(full, path, why)) return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) return Fail(why);
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        why = Describe(ERROR_DIRECTORY);
        return false;
    }
    // A read-only file is not replaced (a move would replace it all the
    // same on some systems).
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY)) {
        why = Describe(ERROR_ACCESS_DENIED);
        return false;
    }
    bool inPlace = false;
    if (exists) {
        const Handle old(CreateFileW(path.c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
        BY_HANDLE_FILE_INFORMATION info{};
        if (!old.valid() || !GetFileInformationByHandle(old.get(), &info)) return Fail(why);
        inPlace = info.nNumberOfLinks > 1;
    }
    // The new file beside the old one, so that the move stays on one volume.
    const size_t slash = path.find_last_of(L'\\');
    const std::wstring folder = path.substr(0, slash + 1);
    std::wstring temporary;
    Handle file;
    for (unsigned attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
        temporary = TemporaryName(folder, attempt);
        file.reset(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        const DWORD error = GetLastError();
        if (!file.valid() && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    if (!file.valid()) return Fail(why);
    // Removes the new file unless told otherwise.
    struct Remove {
        std::wstring name;
        ~Remove() {
            if (!name.empty()) DeleteFileW(name.c_str());
        }
    } remove{temporary};
    if (!WriteAll(file.get(), bytes, why)) return false;
    if (!FlushFileBuffers(file.get())) return Fail(why);
    if (!file.Close()) return Fail(why);
    // A file whose access rights are not those a new file in its folder gets
    // (a private file, one shared with some) keeps them by being written in
    // place: a copy of its list would not mean the same everywhere (Wine
    // maps it to other Unix permissions). Its attributes go to the new file.
    if (exists && !inPlace) {
        const std::vector<unsigned char> rights = Security(path);
        inPlace = rights.empty() || rights != Security(temporary);
        constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        if (!inPlace && (attributes & kKept)) {
            SetFileAttributesW(temporary.c_str(), attributes & kKept);
        }
    }
    if (inPlace) {
        // The new text is safe on the disk before the old one is touched;
        // should writing over it fail half-way, that copy is kept.
        bool touched = false;
        if (!WriteInPlace(path, bytes, touched, why)) {
            if (touched) {
                why += "; the file was written in part, the whole text is in \"" +
                       Shown(temporary) + "\"";
                remove.name.clear();
            }
            return false;
        }
        return true;
    }
    if (!MoveFileExW(temporary.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Fail(why);
    remove.name.clear();
    return true;
}

std::string_view NativeLineEnd() { return "\r\n"; }

}  // namespace file

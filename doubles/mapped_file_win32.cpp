#include <windows.h>

#include <algorithm>

#include "doubles/mapped_file.h"

namespace zaldouble {
namespace {

// Closes a handle when it goes.
struct Handle {
    HANDLE value;
    ~Handle() {
        if (value && value != INVALID_HANDLE_VALUE) CloseHandle(value);
    }
};

}  // namespace

// A view of the file is used when the rest of its last page (zero-filled by
// the system) holds the two zero bytes that end a UTF-16 text. Otherwise,
// and for an empty file, which cannot be mapped, the file is read into zeroed
// memory one page longer than the file.
bool MappedFile::Open(const std::string& path) {
    Close();
    const Handle file{CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.value == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER fileSize{};
    if (!GetFileSizeEx(file.value, &fileSize)) return false;
    const auto size = static_cast<std::size_t>(fileSize.QuadPart);
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const std::size_t page = system.dwPageSize;

    if (size > 0 && size % page != 0 && size % page <= page - sizeof(wchar_t)) {
        const Handle mapping{CreateFileMappingA(file.value, nullptr, PAGE_READONLY, 0, 0, nullptr)};
        if (!mapping.value) return false;
        void* view = MapViewOfFile(mapping.value, FILE_MAP_READ, 0, 0, 0);
        if (!view) return false;
        data_ = static_cast<char*>(view);
        mapped_ = 0;
        return true;
    }

    const std::size_t region = (size / page + 1) * page;
    void* memory = VirtualAlloc(nullptr, region, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!memory) return false;
    char* at = static_cast<char*>(memory);
    std::size_t done = 0;
    while (done < size) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        DWORD read = 0;
        if (!ReadFile(file.value, at + done, chunk, &read, nullptr) || read == 0) {
            VirtualFree(memory, 0, MEM_RELEASE);
            return false;
        }
        done += read;
    }
    data_ = at;
    mapped_ = region;
    return true;
}

void MappedFile::Close() {
    if (data_ && mapped_ == 0) UnmapViewOfFile(data_);
    if (data_ && mapped_ != 0) VirtualFree(data_, 0, MEM_RELEASE);
    data_ = nullptr;
}

}  // namespace zaldouble

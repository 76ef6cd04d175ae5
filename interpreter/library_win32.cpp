// The Windows loader: LoadLibraryW / LoadLibraryA with the standard search
// order, which starts in the application's folder and, unless the program
// takes it out, holds the current folder.
#include <windows.h>

#include <string>

#include "interpreter/library.h"

namespace zal {

LibraryHandle LoadLibraryWide(WideText name) { return LoadLibraryW(name); }

LibraryHandle LoadLibraryNarrow(const char* name) { return LoadLibraryA(name); }

// Any DLL directory takes the current folder out of the standard search
// order; the program's folder, the system folders and PATH stay. The usual
// form, an empty directory, is not honoured by every implementation of the
// API (Wine keeps searching the current folder), so the directory given is
// the program's own folder, which the search takes first anyway.
void KeepCurrentFolderOutOfSearch() {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) break;
        if (length < path.size()) {
            path.resize(length);
            const size_t slash = path.find_last_of(L"\\/");
            if (slash != std::wstring::npos && SetDllDirectoryW(path.substr(0, slash).c_str()))
                return;
            break;
        }
        path.resize(path.size() * 2);
    }
    SetDllDirectoryW(L"");
}

void* FindEntry(LibraryHandle library, const char* name) {
    if (!library) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void ReleaseLibrary(LibraryHandle library) {
    if (library) FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace zal

// The Windows loader: LoadLibraryW / LoadLibraryA with the standard search
// order, which starts in the application's folder and, unless the program
// takes it out, holds the current folder.
#include <windows.h>

#include "interpreter/library.h"

namespace zal {

LibraryHandle LoadLibraryWide(WideText name) { return LoadLibraryW(name); }

LibraryHandle LoadLibraryNarrow(const char* name) { return LoadLibraryA(name); }

// An empty DLL directory removes the current folder from the standard search
// order (the program's folder, the system folders and PATH stay).
void KeepCurrentFolderOutOfSearch() { SetDllDirectoryW(L""); }

void* FindEntry(LibraryHandle library, const char* name) {
    if (!library) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void ReleaseLibrary(LibraryHandle library) {
    if (library) FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace zal

// Loading the interpreter library by name, one implementation per platform.
#pragma once

#include "interpreter/interface.h"

namespace zal {

using LibraryHandle = void*;

// Both loaders take a bare file name and use the platform's usual library
// search; the wide one is the workbench's, the narrow one the runner's.
// They return null on failure.
LibraryHandle LoadLibraryWide(WideText name);
LibraryHandle LoadLibraryNarrow(const char* name);

// The address of the named export, or null.
void* FindEntry(LibraryHandle library, const char* name);

// Takes the current folder out of the library search for the rest of the
// process, so that a library lying next to the files a program works on is
// not loaded in place of the one it was installed with; the program's own
// folder, the system folders and the search path stay. Call it at start.
void KeepCurrentFolderOutOfSearch();

// Releasing a null handle does nothing.
void ReleaseLibrary(LibraryHandle library);

}  // namespace zal

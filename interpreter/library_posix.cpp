// dlopen stands in for the Windows loader. A bare name is searched in
// LD_LIBRARY_PATH, the program's run path (its own folder, see CMake) and the
// system folders; the current directory is not searched.
#include <dlfcn.h>

#include <string>

#include "interpreter/library.h"
#include "platform/text.h"

namespace zal {

LibraryHandle LoadLibraryWide(WideText name) {
    const std::string narrow = text::ToUtf8(text::View(name));
    return LoadLibraryNarrow(narrow.c_str());
}

LibraryHandle LoadLibraryNarrow(const char* name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }

void* FindEntry(LibraryHandle library, const char* name) {
    return library ? dlsym(library, name) : nullptr;
}

void ReleaseLibrary(LibraryHandle library) {
    if (library) dlclose(library);
}

}  // namespace zal

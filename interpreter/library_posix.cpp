// dlopen stands in for the Windows loader. A bare name is searched in
// LD_LIBRARY_PATH, the program's run path (its own folder, see CMake) and the
// system folders; the current directory is not searched.
#include <dlfcn.h>

#include <string>

#include "base/utf16.h"
#include "interpreter/library.h"

namespace zal {
namespace {

// A file name as dlopen takes it: UTF-8; an unpaired surrogate becomes U+FFFD.
std::string FileName(WideText name) {
    std::string out;
    for (const WideChar* at = name; *at; ++at) {
        char32_t code = static_cast<char16_t>(*at);
        if (utf16::IsHighSurrogate(code) && utf16::IsLowSurrogate(static_cast<char16_t>(at[1]))) {
            code = utf16::Combine(code, static_cast<char16_t>(*++at));
        } else if (utf16::IsSurrogate(code)) {
            code = 0xFFFD;
        }
        utf16::AppendUtf8(out, code);
    }
    return out;
}

}  // namespace

LibraryHandle LoadLibraryWide(WideText name) { return LoadLibraryNarrow(FileName(name).c_str()); }

LibraryHandle LoadLibraryNarrow(const char* name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }

// dlopen never searches the current folder for a bare name.
void KeepCurrentFolderOutOfSearch() {}

void* FindEntry(LibraryHandle library, const char* name) {
    return library ? dlsym(library, name) : nullptr;
}

void ReleaseLibrary(LibraryHandle library) {
    if (library) dlclose(library);
}

}  // namespace zal

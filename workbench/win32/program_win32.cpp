// The workbench's entry point on Windows: a Unicode GUI program.
#include <windows.h>

#include <commctrl.h>

#include <cstdlib>
#include <exception>

#include "workbench/zalbench.h"

// The runtime's own handler for an exception nothing caught writes its type,
// demangled, to standard error, which a GUI program does not have; this one
// only ends the program, as that one does next. It keeps the runtime's C++
// name demangler (some 45 KB) out of the program.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
    // Version 6 of the common controls (the manifest asks for it), with the
    // visual styles of the classes the window uses.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    return Zalbench();
}

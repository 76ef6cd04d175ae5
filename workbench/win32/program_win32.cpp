// The workbench's entry point on Windows: a Unicode GUI program.
#include <windows.h>

#include <commctrl.h>

#include "workbench/zalbench.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
    // Version 6 of the common controls (the manifest asks for it), with the
    // visual styles of the classes the window uses.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    return Zalbench();
}

// The window's DPI: the logical pixels the form's layout is in, scaled by
// the DPI of the monitor the window is on.
#pragma once

#include <windows.h>

namespace toolkit::win32 {

inline constexpr int kLogicalDpi = 96;
inline constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
inline constexpr DWORD kWindowExStyle = 0;

// The DPI functions of Windows 10, looked up at run time so that the program
// still starts on older systems, which then scale by the system DPI.
class DpiApi {
public:
    DpiApi();
    UINT WindowDpi(HWND window) const;

    // The outer size of a form whose client area is width x height, with a
    // menu bar of one line above it or none.
    SIZE WindowSize(int width, int height, UINT dpi, bool menu) const;

private:
    template <typename Function>
    static void Resolve(HMODULE module, const char* name, Function& function) {
        function =
            reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }

    UINT(WINAPI* getDpiForWindow_)(HWND) = nullptr;
    BOOL(WINAPI* adjustWindowRectExForDpi_)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
};

const DpiApi& Dpi();

}  // namespace toolkit::win32


#include "workbench/win32/dpi.h"

#include "workbench/win32/window.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace toolkit::win32 {

DpiApi::DpiApi() {
    if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
        Resolve(user32, "GetDpiForWindow", getDpiForWindow_);
        Resolve(user32, "AdjustWindowRectExForDpi", adjustWindowRectExForDpi_);
    }
}

UINT DpiApi::WindowDpi(HWND window) const {
    if (getDpiForWindow_) {
        if (const UINT dpi = getDpiForWindow_(window)) return dpi;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : kLogicalDpi;
}

SIZE DpiApi::WindowSize(int width, int height, UINT dpi, bool menu) const {
    RECT rect = {0, 0, width, height};
    if (adjustWindowRectExForDpi_) {
        adjustWindowRectExForDpi_(&rect, kWindowStyle, menu, kWindowExStyle, dpi);
    } else {
        AdjustWindowRectEx(&rect, kWindowStyle, menu, kWindowExStyle);
    }
    return {rect.right - rect.left, rect.bottom - rect.top};
}

const DpiApi& Dpi() {
    static const DpiApi api;
    return api;
}

HFONT Win32Window::MakeFont() const {
    return CreateFontW(-MulDiv(fontPoints_, static_cast<int>(dpi_), 72), 0, 0, 0, FW_NORMAL, FALSE,
                       FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, fontName_.c_str());
}

void Win32Window::Rescale(UINT dpi) {
    dpi_ = dpi;
    if (const HFONT font = MakeFont()) {
        for (const HWND child : children_) {
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        }
        if (font_) DeleteObject(font_);
        font_ = font;
    }
    for (const auto& memo : memos_) memo->Place();
    for (const auto& edit : edits_) edit->Place();
    for (const auto& button : buttons_) button->Place();
    for (const auto& label : labels_) label->Place();
}

}  // namespace toolkit::win32

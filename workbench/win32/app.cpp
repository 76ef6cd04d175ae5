// The program's application on the Win32 API: the window classes, the
// message loop and the error display.
#include <windows.h>

#include <memory>

#include "workbench/toolkit.h"
#include "workbench/win32/memo.h"
#include "workbench/win32/window.h"

namespace toolkit::win32 {
namespace {

class Win32App : public App {
public:
    Win32App() {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = Win32Window::Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(1));
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kWindowClass;
        atom_ = RegisterClassExW(&windowClass);
        WNDCLASSEXW gutterClass = {};
        gutterClass.cbSize = sizeof gutterClass;
        gutterClass.lpfnWndProc = Win32Memo::GutterProcedure;
        gutterClass.hInstance = GetModuleHandleW(nullptr);
        gutterClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        gutterClass.lpszClassName = kGutterClass;
        RegisterClassExW(&gutterClass);
    }

    std::unique_ptr<Window> NewWindow(const WindowStyle& style) override {
        return std::make_unique<Win32Window>(style);
    }

    void Run() override {
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (Win32Window::FindDialogMessage(message)) continue;
            if (PreTranslate(message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    void ShowError(text::WideView title, text::WideView message) override {
        MessageBoxW(GetActiveWindow(), Terminated(message).c_str(), Terminated(title).c_str(),
                    MB_OK | MB_ICONERROR);
    }

    void SetBusy(bool busy) override { Win32Window::SetBusy(busy); }

private:
    // Hands the message to the form it is meant for, if any.
    bool PreTranslate(MSG& message) const {
        const HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
        if (!root || GetClassWord(root, GCW_ATOM) != atom_) return false;
        auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(root, GWLP_USERDATA));
        return window && window->PreTranslate(message);
    }

    ATOM atom_ = 0;
};

}  // namespace
}  // namespace toolkit::win32

namespace toolkit {

std::unique_ptr<App> NewApp() { return std::make_unique<win32::Win32App>(); }

}  // namespace toolkit

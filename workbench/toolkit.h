// The small window-system layer under the workbench's forms: one
// implementation per toolkit (Qt Widgets on Linux). It only makes the window
// and its controls and reports their events; the forms above it decide
// everything else. Handlers given to it never throw: the forms catch first.
#pragma once

#include <functional>
#include <memory>
#include <span>

#include "platform/text.h"

namespace toolkit {

// Logical pixels (96 dots per inch), relative to the window's client area.
struct Bounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct WindowStyle {
    text::WideView caption;
    int clientWidth = 0;
    int clientHeight = 0;
    text::WideView fontName;  // a substitute is used where it is not installed
    int fontPixelHeight = 0;
};

// A multi-line edit with both scroll bars.
class Memo {
public:
    virtual ~Memo() = default;
    // The whole text, lines joined by CR LF.
    virtual text::WideString Text() const = 0;
    virtual void Clear() = 0;
    // Adds each entry as one line at the end, in a single update. Line breaks
    // inside an entry do not break the line: "\nB" shows as "B".
    virtual void Append(std::span<const text::WideString> entries) = 0;
};

// A single-line edit.
class Edit {
public:
    virtual ~Edit() = default;
    virtual text::WideString Text() const = 0;
    virtual void SetText(text::WideView content) = 0;
};

// A top-level window. Controls take the tab order of their creation; the
// window owns them.
class Window {
public:
    virtual ~Window() = default;
    virtual Memo& AddMemo(text::WideView name, const Bounds& bounds) = 0;
    virtual Edit& AddEdit(text::WideView name, const Bounds& bounds) = 0;
    virtual void AddButton(text::WideView name, const Bounds& bounds, text::WideView caption,
                           std::function<void()> onClick) = 0;
    // Asked when the user closes the window; false keeps it open.
    virtual void OnCloseQuery(std::function<bool()> onClose) = 0;
    virtual void Show() = 0;
    virtual void Close() = 0;
};

class App {
public:
    virtual ~App() = default;
    virtual std::unique_ptr<Window> NewWindow(const WindowStyle& style) = 0;
    // Runs the message loop until the last window is closed.
    virtual void Run() = 0;
    // The application's error display: a modal message box.
    virtual void ShowError(text::WideView title, text::WideView message) = 0;
};

// The toolkit this program is built with.
std::unique_ptr<App> NewApp();

}  // namespace toolkit

#include "tests/workbench/fake_toolkit.h"

namespace fake {

void Memo::Append(std::span<const text::WideString> entries) {
    if (beforeAppend) beforeAppend();
    ++appends;
    for (const text::WideString& entry : entries) {
        text::WideString line;
        for (const WideChar c : entry) {
            if (c != u'\n' && c != u'\r') line.push_back(c);
        }
        shown.push_back(line);
    }
}

toolkit::Memo& Window::AddMemo(text::WideView name, const toolkit::Bounds& bounds) {
    const std::string key = text::ToUtf8(name);
    controls.push_back({"memo", key, bounds, ""});
    return *(memos[key] = std::make_unique<Memo>());
}

toolkit::Edit& Window::AddEdit(text::WideView name, const toolkit::Bounds& bounds) {
    const std::string key = text::ToUtf8(name);
    controls.push_back({"edit", key, bounds, ""});
    return *(edits[key] = std::make_unique<Edit>());
}

void Window::AddButton(text::WideView name, const toolkit::Bounds& bounds, text::WideView caption,
                       std::function<void()> onClick) {
    const std::string key = text::ToUtf8(name);
    controls.push_back({"button", key, bounds, text::ToUtf8(caption)});
    buttons[key] = std::move(onClick);
}

std::unique_ptr<toolkit::Window> App::NewWindow(const toolkit::WindowStyle& style) {
    auto window = std::make_unique<Window>();
    window->caption = text::ToUtf8(style.caption);
    window->fontName = text::ToUtf8(style.fontName);
    window->clientWidth = style.clientWidth;
    window->clientHeight = style.clientHeight;
    window->fontPixelHeight = style.fontPixelHeight;
    windows.push_back(window.get());
    return window;
}

void App::ShowError(text::WideView title, text::WideView message) {
    errors->push_back({text::ToUtf8(title), text::ToUtf8(message)});
}

}  // namespace fake

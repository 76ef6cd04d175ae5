// A toolkit that makes no windows: it keeps what each control shows, so that
// the forms can be tested without a window system.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "workbench/toolkit.h"

namespace fake {

struct Control {
    std::string kind;  // "memo", "edit" or "button"
    std::string name;
    toolkit::Bounds bounds;
    std::string caption;
};

struct Memo : toolkit::Memo {
    text::WideString typed;               // what Text() answers
    std::vector<text::WideString> shown;  // the lines on screen
    int appends = 0;                      // updates of the control
    std::function<void()> beforeAppend;   // may throw, to fail a control

    text::WideString Text() const override { return typed; }
    void Clear() override { shown.clear(); }
    void Append(std::span<const text::WideString> entries) override;
};

struct Edit : toolkit::Edit {
    text::WideString content;
    text::WideString Text() const override { return content; }
    void SetText(text::WideView value) override { content = value; }
};

struct Window : toolkit::Window {
    std::string caption, fontName;
    int clientWidth = 0, clientHeight = 0, fontPixelHeight = 0;
    std::vector<Control> controls;  // in the order made: the tab order
    std::map<std::string, std::unique_ptr<Memo>> memos;
    std::map<std::string, std::unique_ptr<Edit>> edits;
    std::map<std::string, std::function<void()>> buttons;
    std::function<bool()> onClose;
    bool shown = false, closed = false;

    toolkit::Memo& AddMemo(text::WideView name, const toolkit::Bounds& bounds) override;
    toolkit::Edit& AddEdit(text::WideView name, const toolkit::Bounds& bounds) override;
    void AddButton(text::WideView name, const toolkit::Bounds& bounds, text::WideView caption,
                   std::function<void()> onClick) override;
    void OnCloseQuery(std::function<bool()> handler) override { onClose = std::move(handler); }
    void Show() override { shown = true; }
    void Close() override { closed = !onClose || onClose(); }
};

struct Error {
    std::string title, message;
};

struct App : toolkit::App {
    std::vector<Window*> windows;  // owned by their forms
    std::vector<Error>* errors;    // what the error display showed

    explicit App(std::vector<Error>* errorsShown) : errors(errorsShown) {}
    std::unique_ptr<toolkit::Window> NewWindow(const toolkit::WindowStyle& style) override;
    void Run() override {}
    void ShowError(text::WideView title, text::WideView message) override;
};

}  // namespace fake

// A toolkit that makes no windows: it keeps what each control shows and
// records what the forms asked of it, so that the forms can be tested without
// a window system.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "workbench/toolkit.h"

namespace toolkit {
// For test messages: "{left, top, width, height}".
inline void PrintTo(const Bounds& b, std::ostream* out) {
    *out << "{" << b.left << ", " << b.top << ", " << b.width << ", " << b.height << "}";
}
}  // namespace toolkit

namespace fake {

// What the forms asked, in order ("focus Text", "busy", "not busy", "read
// Text"), shared by the application and its windows.
using Events = std::vector<std::string>;

struct Control {
    std::string kind;  // "memo", "edit" or "button"
    std::string name;
    toolkit::Bounds bounds;  // where the control stands now
    std::string caption, hint;
};

// The part every fake control shares: its record and the event list.
template <typename Peer>
struct Fake : Peer {
    Control* record = nullptr;
    Events* events = nullptr;

    void SetBounds(const toolkit::Bounds& bounds) override { record->bounds = bounds; }
    void SetFocus() override { events->push_back("focus " + record->name); }
};

struct Memo : Fake<toolkit::Memo> {
    text::WideString typed;               // what Text() answers
    std::vector<text::WideString> shown;  // the lines on screen
    int appends = 0;                      // updates of the control
    std::function<void()> beforeAppend;   // may throw, to fail a control
    std::function<void()> beforeSet;      // as beforeAppend, for SetText
    bool readOnly = false, wantTabs = false;
    int sets = 0;  // whole texts set

    text::WideString Text() const override {
        events->push_back("read " + record->name);
        return typed;
    }
    void Clear() override { shown.clear(); }
    void Append(std::span<const text::WideString> entries) override;
    void SetText(text::WideView content) override {
        if (beforeSet) beforeSet();
        typed = content;
        ++sets;
    }
    void SetReadOnly(bool value) override { readOnly = value; }
    void SetWantTabs(bool value) override { wantTabs = value; }
};

struct Edit : Fake<toolkit::Edit> {
    text::WideString content;
    bool readOnly = false;
    std::function<void()> beforeSet;  // may throw, to fail the control
    text::WideString Text() const override { return content; }
    void SetText(text::WideView value) override {
        if (beforeSet) beforeSet();
        content = value;
    }
    void SetReadOnly(bool value) override { readOnly = value; }
};

// A file dialog the forms asked for, as UTF-8.
struct Dialog {
    std::string kind;     // "open" or "save"
    std::string filters;  // "Scripts (*.es *.js)|All files ()"
    std::string defaultExtension, fileName;
};

struct Button : Fake<toolkit::Button> {
    std::function<void()> onClick;
    void OnClick(std::function<void()> handler) override { onClick = std::move(handler); }
    void SetHint(text::WideView hint) override { record->hint = text::ToUtf8(hint); }
};

struct Window : toolkit::Window {
    std::string caption, fontName;
    int clientWidth = 0, clientHeight = 0, fontPixelHeight = 0;
    int minClientWidth = 0, minClientHeight = 0;
    std::deque<Control> controls;  // in the order made: the tab order
    std::map<std::string, std::unique_ptr<Memo>> memos;
    std::map<std::string, std::unique_ptr<Edit>> edits;
    std::map<std::string, std::unique_ptr<Button>> buttons;
    std::vector<std::pair<toolkit::Shortcut, std::function<void()>>> shortcuts;
    std::function<void(int, int)> onResize;
    std::function<bool()> onClose;
    std::function<void(std::span<const text::WideString>)> onDrop;
    std::vector<Dialog> dialogs;  // asked, in order
    // What the user chooses in the next dialogs, in order (nothing: cancel);
    // when none is left, the dialog is cancelled.
    std::deque<std::optional<text::WideString>> answers;
    Events* events = nullptr;
    bool shown = false, closed = false;

    toolkit::Memo& AddMemo(text::WideView name, const toolkit::Bounds& bounds) override;
    toolkit::Edit& AddEdit(text::WideView name, const toolkit::Bounds& bounds) override;
    toolkit::Button& AddButton(text::WideView name, const toolkit::Bounds& bounds,
                               text::WideView caption) override;
    void AddShortcut(const toolkit::Shortcut& shortcut, std::function<void()> handler) override {
        shortcuts.emplace_back(shortcut, std::move(handler));
    }
    void OnResize(std::function<void(int, int)> handler) override { onResize = std::move(handler); }
    void OnCloseQuery(std::function<bool()> handler) override { onClose = std::move(handler); }
    void OnDropFiles(std::function<void(std::span<const text::WideString>)> handler) override {
        onDrop = std::move(handler);
    }
    std::optional<text::WideString> AskFileToOpen(const toolkit::FileDialog& dialog) override {
        return Ask("open", dialog);
    }
    std::optional<text::WideString> AskFileToSave(const toolkit::FileDialog& dialog) override {
        return Ask("save", dialog);
    }
    void Show() override { shown = true; }
    void Close() override { closed = !onClose || onClose(); }

    // What the user does: a click on the button, a key, a new window size.
    void Click(const std::string& button) { buttons.at(button)->onClick(); }
    // Runs the shortcuts bound to the key; false when none is.
    bool Press(toolkit::Key key, bool control, bool shift = false);
    void Drop(const std::vector<text::WideString>& fileNames) { onDrop(fileNames); }
    void Resize(int width, int height);
    const Control& ControlNamed(const std::string& name) const;

private:
    std::optional<text::WideString> Ask(const std::string& kind, const toolkit::FileDialog& dialog);
};

struct Error {
    std::string title, message;
};

struct App : toolkit::App {
    std::vector<Window*> windows;  // owned by their forms
    std::vector<Error>* errors;    // what the error display showed
    Events events;

    explicit App(std::vector<Error>* errorsShown) : errors(errorsShown) {}
    std::unique_ptr<toolkit::Window> NewWindow(const toolkit::WindowStyle& style) override;
    void Run() override {}
    void ShowError(text::WideView title, text::WideView message) override;
    void SetBusy(bool busy) override { events.push_back(busy ? "busy" : "not busy"); }
};

}  // namespace fake

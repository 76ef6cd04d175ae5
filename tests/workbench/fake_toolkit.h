// A toolkit that makes no windows: it keeps what each control shows and
// records what the forms asked of it, so that the forms can be tested without
// a window system.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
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

// The caret and selection of a fake text control, over what Text() answers.
template <typename Peer>
struct FakeText : Fake<Peer> {
    size_t anchor = 0, caret = 0;  // places in the text
    std::function<void()> onCaretMoved, onFocus;

    virtual const text::WideString& Content() const = 0;
    std::pair<size_t, size_t> Selection() const override {
        return {std::min(anchor, caret), std::max(anchor, caret)};
    }
    void Select(size_t from, size_t to) override {
        anchor = std::min(from, Content().size());
        caret = std::min(to, Content().size());
        if (onCaretMoved) onCaretMoved();
    }
    toolkit::CaretPlace Caret() const override {
        const text::WideString& content = Content();
        const size_t at = std::min(caret, content.size());
        toolkit::CaretPlace place;
        size_t start = 0;
        for (size_t i = 0; i + 1 < at; ++i) {
            if (content[i] == u'\r' && content[i + 1] == u'\n') {
                ++place.line;
                start = i + 2;
            }
        }
        place.column = static_cast<int>(at - start);
        // A line end, CR LF, counts as one.
        const auto [from, to] = Selection();
        place.selected = static_cast<long long>(to - from);
        for (size_t i = from; i + 1 < to; ++i) {
            if (content[i] == u'\r' && content[i + 1] == u'\n') --place.selected;
        }
        return place;
    }
    void OnCaretMoved(std::function<void()> handler) override { onCaretMoved = std::move(handler); }
    void OnFocus(std::function<void()> handler) override { onFocus = std::move(handler); }
    // The edit commands asked for are recorded ("undo Text"); whether one
    // can act is what `able` says (all of them unless told).
    std::map<toolkit::EditCommand, bool> able;
    void Perform(toolkit::EditCommand command) override {
        static const char* const kNames[] = {"undo",  "redo",   "cut",       "copy",
                                             "paste", "delete", "select all"};
        this->events->push_back(std::string(kNames[static_cast<int>(command)]) + " " +
                                this->record->name);
    }
    bool CanPerform(toolkit::EditCommand command) const override {
        const auto found = able.find(command);
        return found == able.end() || found->second;
    }
    // The user puts the focus in the control.
    void Enter() {
        if (onFocus) onFocus();
    }
};

struct Memo : FakeText<toolkit::Memo> {
    text::WideString typed;               // what Text() answers
    std::vector<text::WideString> shown;  // the lines on screen
    int appends = 0;                      // updates of the control
    std::function<void()> beforeAppend;   // may throw, to fail a control
    std::function<void()> beforeSet;      // as beforeAppend, for SetText
    bool readOnly = false, wantTabs = false;
    int sets = 0;  // whole texts set
    int undoClears = 0;
    int caretLine = 0;  // counted from 0
    std::function<void(text::WideView)> onLineChosen;
    std::function<void()> onChanged;
    bool lineNumbers = false;
    int markedLine = -1;  // counted from 0
    int shownLine = -1;   // the last line scrolled into view

    const text::WideString& Content() const override { return typed; }
    text::WideString Text() const override {
        events->push_back("read " + record->name);
        return typed;
    }
    void ShowLine(int line) override { shownLine = line; }
    void ReplaceSelection(text::WideView with) override {
        if (readOnly) return;
        const auto [from, to] = Selection();
        typed.replace(from, to - from, with);
        anchor = caret = from + with.size();
        if (onChanged) onChanged();
        if (onCaretMoved) onCaretMoved();
    }
    void SetLineNumbers(bool shown) override { lineNumbers = shown; }
    void SetMarkedLine(int line) override { markedLine = line; }
    void OnChanged(std::function<void()> handler) override { onChanged = std::move(handler); }
    // The user types at the caret (CR LF for a line break).
    void Type(const text::WideString& typing) {
        ReplaceSelection(typing);
        caretLine = Caret().line;
    }
    void Clear() override { shown.clear(); }
    void Append(std::span<const text::WideString> entries) override;
    void SetText(text::WideView content) override {
        if (beforeSet) beforeSet();
        typed = content;
        anchor = caret = 0;
        ++sets;
    }
    void SetReadOnly(bool value) override { readOnly = value; }
    void SetWantTabs(bool value) override { wantTabs = value; }
    void ClearUndo() override { ++undoClears; }
    size_t TextLength() const override { return typed.size(); }
    // The lines of `typed`, split at CR LF.
    int LineCount() const override;
    int CaretLine() const override { return caretLine; }
    void GoToLine(int line) override;
    void OnLineChosen(std::function<void(text::WideView)> handler) override {
        onLineChosen = std::move(handler);
    }
    // The user double-clicks a line showing this text.
    void ChooseLine(const std::u16string& line) { onLineChosen(line); }
};

struct Edit : FakeText<toolkit::Edit> {
    text::WideString content;
    const text::WideString& Content() const override { return content; }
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

struct Label : Fake<toolkit::Label> {
    std::string shown;  // as UTF-8
    // Each text shown, with how many events came before it.
    std::vector<std::pair<std::string, size_t>> history;
    void SetText(text::WideView content) override {
        shown = text::ToUtf8(content);
        history.emplace_back(shown, events->size());
    }
    std::string hint;
    bool rightAligned = false;
    void SetHint(text::WideView content) override { hint = text::ToUtf8(content); }
    void SetRightAligned(bool right) override { rightAligned = right; }
};

struct Button : Fake<toolkit::Button> {
    std::function<void()> onClick;
    void OnClick(std::function<void()> handler) override { onClick = std::move(handler); }
    void SetHint(text::WideView hint) override { record->hint = text::ToUtf8(hint); }
};

// A timer that runs only when the test lets its time pass (Elapse).
struct Timer : toolkit::Timer {
    std::function<void()> onTimeout;
    int interval = 0;  // what it was last started for
    int starts = 0;
    bool running = false;
    void Start(int milliseconds) override {
        interval = milliseconds;
        ++starts;
        running = true;
    }
    void Stop() override { running = false; }
    // The time passes: a running timer goes off. False when it was not
    // running.
    bool Elapse() {
        if (!running) return false;
        running = false;
        onTimeout();
        return true;
    }
};

struct Window : toolkit::Window {
    std::string caption, fontName;
    int clientWidth = 0, clientHeight = 0, fontPixelHeight = 0;
    int minClientWidth = 0, minClientHeight = 0;
    std::deque<Control> controls;  // in the order made: the tab order
    std::map<std::string, std::unique_ptr<Memo>> memos;
    std::map<std::string, std::unique_ptr<Edit>> edits;
    std::map<std::string, std::unique_ptr<Button>> buttons;
    std::map<std::string, std::unique_ptr<Label>> labels;
    // The find dialogs shown ("find" or "replace") with what they started
    // from, and where their requests go.
    std::vector<std::pair<std::string, toolkit::FindRequest>> finds;
    std::function<void(const toolkit::FindRequest&)> onFind;
    std::vector<std::pair<toolkit::Shortcut, std::function<void()>>> shortcuts;
    std::vector<toolkit::Menu> menus;
    std::function<void(int)> onMenuOpening;
    // The items greyed out, as {menu, item}.
    std::set<std::pair<int, int>> disabled;
    // The messages shown, "title|message" as UTF-8.
    std::vector<std::string> messages;
    std::function<void(int, int)> onResize;
    std::function<bool()> onClose;
    std::function<void(std::span<const text::WideString>)> onDrop;
    std::vector<Dialog> dialogs;  // asked, in order
    // What the user chooses in the next dialogs, in order (nothing: cancel);
    // when none is left, the dialog is cancelled.
    std::deque<std::optional<text::WideString>> answers;
    // The questions asked (as UTF-8), and what the user answers to the next
    // ones: when none is left, Cancel, No and a cancelled number.
    std::vector<std::string> questions;
    std::deque<toolkit::SaveAnswer> saveAnswers;
    std::deque<bool> yesNoAnswers;
    std::deque<std::optional<int>> numberAnswers;
    Events* events = nullptr;
    bool shown = false, closed = false;
    // Whether the text controls redo (the Qt toolkit's do).
    bool redoes = true;
    bool Redoes() const override { return redoes; }

    toolkit::Memo& AddMemo(text::WideView name, const toolkit::Bounds& bounds) override;
    toolkit::Edit& AddEdit(text::WideView name, const toolkit::Bounds& bounds) override;
    toolkit::Button& AddButton(text::WideView name, const toolkit::Bounds& bounds,
                               text::WideView caption) override;
    toolkit::Label& AddLabel(text::WideView name, const toolkit::Bounds& bounds) override;
    void ShowFind(bool replace, const toolkit::FindRequest& start,
                  std::function<void(const toolkit::FindRequest&)> onRequest) override {
        finds.emplace_back(replace ? "replace" : "find", start);
        onFind = std::move(onRequest);
    }
    void Beep() override { events->push_back("beep"); }
    std::vector<std::unique_ptr<Timer>> timers;  // in the order made
    toolkit::Timer& AddTimer(std::function<void()> onTimeout) override {
        timers.push_back(std::make_unique<Timer>());
        timers.back()->onTimeout = std::move(onTimeout);
        return *timers.back();
    }
    void AddShortcut(const toolkit::Shortcut& shortcut, std::function<void()> handler) override {
        shortcuts.emplace_back(shortcut, std::move(handler));
    }
    void SetMenuBar(std::span<const toolkit::Menu> bar) override {
        menus.assign(bar.begin(), bar.end());
    }
    void OnMenuOpening(std::function<void(int)> handler) override {
        onMenuOpening = std::move(handler);
    }
    void EnableMenuItem(int menu, int item, bool enabled) override {
        if (enabled) {
            disabled.erase({menu, item});
        } else {
            disabled.insert({menu, item});
        }
    }
    void ShowMessage(text::WideView title, text::WideView message) override {
        messages.push_back(text::ToUtf8(title) + "|" + text::ToUtf8(message));
    }
    // The user opens the menu (its caption without "&": "Edit") and chooses
    // the item (its caption as shown, "&" left out); false when there is no
    // such item, or it is greyed out.
    bool Choose(const std::string& menu, const std::string& item);
    // The place of a menu in the bar and of an item in it.
    std::pair<int, int> ItemAt(const std::string& menu, const std::string& item) const;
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
    toolkit::SaveAnswer AskToSave(text::WideView question) override;
    bool AskYesNo(text::WideView question) override;
    std::optional<int> AskNumber(text::WideView title, text::WideView label, int value, int minimum,
                                 int maximum) override;
    void Show() override { shown = true; }
    void Close() override { closed = !onClose || onClose(); }

    // What the user does: a click on the button, a key, a new window size.
    void Click(const std::string& button) { buttons.at(button)->onClick(); }
    // Runs the shortcuts and the menu items bound to the key (not greyed
    // out); false when none is.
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

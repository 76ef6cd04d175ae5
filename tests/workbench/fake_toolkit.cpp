#include "tests/workbench/fake_toolkit.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace fake {

namespace {

// Names must be unique within a kind: a second peer of the same name takes the first one's place
// in the map and destroys it.
template <typename Peer>
Peer& Make(Window& window, std::map<std::string, std::unique_ptr<Peer>>& peers,
           const std::string& kind, text::WideView name, const toolkit::Bounds& bounds) {
    const std::string key = text::ToUtf8(name);
    window.controls.push_back({kind, key, bounds, "", ""});
    auto peer = std::make_unique<Peer>();
    // The peer keeps a pointer into the window's list. That holds because the list is a deque,
    // whose elements stay in place when more are pushed at the end.
    peer->record = &window.controls.back();
    peer->events = window.events;
    return *(peers[key] = std::move(peer));
}

}  // namespace

void Memo::Append(std::span<const text::WideString> entries) {
    // The hook runs before anything changes, so when it throws, the count and the lines shown are
    // as they were.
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

int Memo::LineCount() const {
    // A text without a line break, even an empty one, has one line; "a", CR LF, "b" has two. Lone
    // CRs or LFs do not count.
    int lines = 1;
    for (size_t at = typed.find(u"\r\n"); at != text::WideString::npos;
         at = typed.find(u"\r\n", at + 2)) {
        ++lines;
    }
    return lines;
}

void Memo::GoToLine(int line) {
    // A line out of range goes to the nearest end: 98 in a text of six lines gives 5. Only
    // caretLine moves, not the caret used for selections.
    caretLine = std::max(0, std::min(line, LineCount() - 1));
    events->push_back("go to line " + std::to_string(caretLine + 1) + " in " + record->name);
}

toolkit::SaveAnswer Window::AskToSave(text::WideView question) {
    questions.push_back(text::ToUtf8(question));
    events->push_back("save question");
    if (saveAnswers.empty()) return toolkit::SaveAnswer::Cancel;
    const toolkit::SaveAnswer answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
}

bool Window::AskYesNo(text::WideView question) {
    questions.push_back(text::ToUtf8(question));
    events->push_back("yes/no question");
    if (yesNoAnswers.empty()) return false;
    const bool answer = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return answer;
}

std::optional<int> Window::AskNumber(text::WideView title, text::WideView label, int value,
                                     int minimum, int maximum) {
    questions.push_back(text::ToUtf8(title) + "|" + text::ToUtf8(label) + "|" +
                        std::to_string(value) + "|" + std::to_string(minimum) + "|" +
                        std::to_string(maximum));
    events->push_back("number question");
    if (numberAnswers.empty()) return std::nullopt;
    // The answer is handed over as queued, not checked against the minimum and maximum.
    const std::optional<int> answer = numberAnswers.front();
    numberAnswers.pop_front();
    return answer;
}

toolkit::Memo& Window::AddMemo(text::WideView name, const toolkit::Bounds& bounds) {
    return Make(*this, memos, "memo", name, bounds);
}

toolkit::Edit& Window::AddEdit(text::WideView name, const toolkit::Bounds& bounds) {
    return Make(*this, edits, "edit", name, bounds);
}

toolkit::Button& Window::AddButton(text::WideView name, const toolkit::Bounds& bounds,
                                   text::WideView caption) {
    Button& button = Make(*this, buttons, "button", name, bounds);
    button.record->caption = text::ToUtf8(caption);
    return button;
}

toolkit::Label& Window::AddLabel(text::WideView name, const toolkit::Bounds& bounds) {
    return Make(*this, labels, "label", name, bounds);
}

bool Window::Press(toolkit::Key key, bool control, bool shift) {
    const toolkit::Shortcut pressed{.key = key, .control = control, .shift = shift};
    bool bound = false;
    for (const auto& [shortcut, handler] : shortcuts) {
        if (shortcut == pressed) {
            handler();
            bound = true;
        }
    }
    for (size_t menu = 0; menu < menus.size(); ++menu) {
        const std::vector<toolkit::MenuItem>& items = menus[menu].items;
        for (size_t item = 0; item < items.size(); ++item) {
            if (!items[item].bound || items[item].key != pressed ||
                disabled.contains({static_cast<int>(menu), static_cast<int>(item)})) {
                continue;
            }
            items[item].onChoose();
            bound = true;
        }
    }
    return bound;
}

namespace {
std::string Shown(const text::WideString& caption) {
    std::string shown;
    for (const char c : text::ToUtf8(caption)) {
        if (c != '&') shown.push_back(c);
    }
    return shown;
}
}  // namespace

std::pair<int, int> Window::ItemAt(const std::string& menu, const std::string& item) const {
    for (size_t m = 0; m < menus.size(); ++m) {
        if (Shown(menus[m].caption) != menu) continue;
        for (size_t i = 0; i < menus[m].items.size(); ++i) {
            if (Shown(menus[m].items[i].caption) == item) {
                return {static_cast<int>(m), static_cast<int>(i)};
            }
        }
    }
    throw std::out_of_range("no menu item " + menu + ", " + item);
}

bool Window::Choose(const std::string& menu, const std::string& item) {
    const auto [m, i] = ItemAt(menu, item);
    if (onMenuOpening) onMenuOpening(m);
    if (disabled.contains({m, i})) return false;
    menus[m].items[i].onChoose();
    return true;
}

void Window::Resize(int width, int height) {
    clientWidth = width;
    clientHeight = height;
    if (onResize) onResize(width, height);
}

std::optional<text::WideString> Window::Ask(const std::string& kind,
                                            const toolkit::FileDialog& dialog) {
    std::string filters;
    for (const toolkit::FileFilter& filter : dialog.filters) {
        if (!filters.empty()) filters += "|";
        filters += text::ToUtf8(filter.name) + " (";
        for (size_t i = 0; i < filter.patterns.size(); ++i) {
            if (i > 0) filters += ' ';
            filters += text::ToUtf8(filter.patterns[i]);
        }
        filters += ")";
    }
    dialogs.push_back(
        {kind, filters, text::ToUtf8(dialog.defaultExtension), text::ToUtf8(dialog.fileName)});
    events->push_back(kind + " dialog");
    if (answers.empty()) return std::nullopt;
    std::optional<text::WideString> answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

const Control& Window::ControlNamed(const std::string& name) const {
    for (const Control& control : controls) {
        if (control.name == name) return control;
    }
    throw std::out_of_range("no control " + name);
}

std::unique_ptr<toolkit::Window> App::NewWindow(const toolkit::WindowStyle& style) {
    auto window = std::make_unique<Window>();
    window->caption = text::ToUtf8(style.caption);
    window->fontName = text::ToUtf8(style.fontName);
    window->clientWidth = style.clientWidth;
    window->clientHeight = style.clientHeight;
    window->minClientWidth = style.minClientWidth;
    window->minClientHeight = style.minClientHeight;
    window->fontPixelHeight = style.fontPixelHeight;
    // The list is a member of the application, which therefore has to outlive its windows.
    window->events = &events;
    windows.push_back(window.get());
    return window;
}

void App::ShowError(text::WideView title, text::WideView message) {
    // This list belongs to the test and can still be read once the application is gone.
    errors->push_back({text::ToUtf8(title), text::ToUtf8(message)});
}

}  // namespace fake

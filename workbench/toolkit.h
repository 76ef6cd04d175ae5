// The small window-system layer under the workbench's forms: one
// implementation per toolkit (Qt Widgets on Linux, the Win32 API on Windows).
// It only makes the window and its controls, carries out what the forms ask
// and reports the user's events; the forms above it decide everything else
// (where controls go when the window is resized, which keys run what, where
// the focus goes). Handlers given to it never throw: the forms catch first.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/text.h"

namespace toolkit {

// Logical pixels (96 dots per inch), relative to the window's client area.
// The toolkit scales them to the screen's dots per inch.
struct Bounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const Bounds&, const Bounds&) = default;
};

struct WindowStyle {
    text::WideView caption;
    // The client area's size when the window opens, in logical pixels.
    int clientWidth = 0;
    int clientHeight = 0;
    // The smallest client area the user can size the window to, in logical
    // pixels; 0 leaves it to the toolkit. The window is otherwise resizable.
    int minClientWidth = 0;
    int minClientHeight = 0;
    // Where no face of this name is installed, a metric-compatible face is
    // used when the system has one (for Tahoma, Wine's), else the toolkit's
    // default sans-serif face.
    text::WideView fontName;
    int fontPixelHeight = 0;
};

// What every control can be asked.
class Control {
public:
    virtual ~Control() = default;
    // Moves and sizes the control within the client area.
    virtual void SetBounds(const Bounds& bounds) = 0;
    // Gives the control the keyboard focus; an edit keeps its caret and
    // selection where they were.
    virtual void SetFocus() = 0;
};

// Where the caret of a text control is: its line and column, counted from 0
// in characters of the line, and how many characters are selected (a line
// break counted as one, as the user sees it).
struct CaretPlace {
    int line = 0;
    int column = 0;
    long long selected = 0;

    friend bool operator==(const CaretPlace&, const CaretPlace&) = default;
};

// The edit commands of a text control's own keys and context menu.
enum class EditCommand { Undo, Redo, Cut, Copy, Paste, Delete, SelectAll };

// What the memos and the edits share: a text the user reads, selects and
// searches.
class TextControl : public Control {
public:
    // Carries out the command as the control's own key for it does (Ctrl+Z,
    // Ctrl+Shift+Z, Ctrl+X, Ctrl+C, Ctrl+V, Del, Ctrl+A): an undo, a redo, a
    // cut or a paste is an edit the user made, told to OnChanged. Nothing when
    // the command cannot act.
    virtual void Perform(EditCommand command) = 0;
    // Whether the command would act now: Undo with an edit to take back (or
    // where the control cannot tell), Redo with an undone edit to do again, Cut and Delete with a
    // selection in a control that is not read-only, Copy with a selection, Paste in a control that
    // is not read-only with text on the clipboard, Select All with any text.
    virtual bool CanPerform(EditCommand command) const = 0;
    // The whole text, lines joined by CR LF.
    virtual text::WideString Text() const = 0;
    // The selection's start and end as places in Text() (start <= end; the
    // same place when nothing is selected).
    virtual std::pair<size_t, size_t> Selection() const = 0;
    // Selects from `anchor` to `caret` (places in Text(); a place inside a
    // CR LF counts as the one after it) and scrolls the caret into view.
    virtual void Select(size_t anchor, size_t caret) = 0;
    virtual CaretPlace Caret() const = 0;
    // Told each time the caret or the selection moves or the text changes,
    // by the user or by the program.
    virtual void OnCaretMoved(std::function<void()> onMoved) = 0;
    // Told each time the control takes the keyboard focus.
    virtual void OnFocus(std::function<void()> onFocus) = 0;
};

// A multi-line edit with both scroll bars, no line wrapping, no length limit
// and tab stops four average character widths apart.
class Memo : public TextControl {
public:
    virtual void Clear() = 0;
    // Adds each entry as one line at the end, in a single update; raises
    // std::bad_alloc when the control cannot take the lines (it or the
    // program ran out of memory, or it refused them). Line breaks
    // inside an entry do not break the line: "\nB" shows as "B". Afterwards
    // the caret is at the end and the last line in view, as appending the
    // lines one at a time leaves the control, but the view does not move
    // sideways: at the left (unless the user scrolled), the start of every
    // line shows.
    virtual void Append(std::span<const text::WideString> entries) = 0;
    // Replaces the whole text (lines joined by CR LF) as one edit that the
    // user can take back with the toolkit's undo key; the caret goes to the
    // start and the view to the first line. Raises std::bad_alloc, the text
    // left as it was, when the control cannot take it (it or the program
    // would run out of memory).
    virtual void SetText(text::WideView content) = 0;
    // Forgets every edit so far: the undo key has nothing to take back until
    // the next one.
    virtual void ClearUndo() = 0;
    // The length of Text(), without reading it.
    virtual size_t TextLength() const = 0;
    // How many lines the control shows (an empty control shows one), and the
    // line the caret is on, counted from 0.
    virtual int LineCount() const = 0;
    virtual int CaretLine() const = 0;
    // Puts the caret at the start of the line (counted from 0; past the
    // last line, the last), nothing selected, and scrolls it into view.
    virtual void GoToLine(int line) = 0;
    // Scrolls the line (counted from 0) into view, the caret left where it
    // is.
    virtual void ShowLine(int line) = 0;
    // Replaces the selection (or puts in, at the caret) the text, lines
    // joined by CR LF, as one edit the user can take back with the undo
    // key; the caret after it. Nothing in a read-only memo.
    virtual void ReplaceSelection(text::WideView with) = 0;
    // The lines' numbers in a gutter at the left of the text, in the memo's
    // font, following every scroll and edit; not a tab stop.
    virtual void SetLineNumbers(bool shown) = 0;
    // Marks the line (counted from 0) in the gutter; -1: none.
    virtual void SetMarkedLine(int line) = 0;
    // Told each time the user changes the text (typing, deleting, pasting,
    // undoing), after the change.
    virtual void OnChanged(std::function<void()> onChanged) = 0;
    // Told the text of a line the user chose: double-clicked, or the line of
    // the caret when Enter is pressed in a read-only memo.
    virtual void OnLineChosen(std::function<void(text::WideView line)> onChosen) = 0;
    // Read-only: the user can select, copy and scroll but not change the
    // text; the program still can.
    virtual void SetReadOnly(bool readOnly) = 0;
    // With tabs wanted, Tab inserts a tab character, Ctrl+Tab moves the focus
    // to the next control and Shift+Tab (or Ctrl+Shift+Tab) to the previous
    // one. Without, Tab and Shift+Tab move the focus as in any other control.
    virtual void SetWantTabs(bool wantTabs) = 0;
};

// A single-line edit without a length limit.
class Edit : public TextControl {
public:
    // Replaces the whole text, of any length, and shows it from its start
    // (the caret before the first character); raises std::bad_alloc when the
    // control cannot take it.
    virtual void SetText(text::WideView content) = 0;
    // Read-only as a memo can be.
    virtual void SetReadOnly(bool readOnly) = 0;
};

// A push button. A mouse click, and Enter or Space while it has the focus,
// click it.
class Button : public Control {
public:
    virtual void OnClick(std::function<void()> onClick) = 0;
    // The tooltip shown when the mouse rests on the button.
    virtual void SetHint(text::WideView hint) = 0;
};

// A line of text the window shows, such as a status line; not a tab stop,
// read by assistive technology.
class Label : public Control {
public:
    // Shows the text at once, on one line (a text wider than the label ends
    // in an ellipsis): it is on the screen before this returns, so that it
    // shows also while the program then keeps the thread busy.
    virtual void SetText(text::WideView content) = 0;
    // The tooltip shown when the mouse rests on the label.
    virtual void SetHint(text::WideView hint) = 0;
    // The text against the label's right edge, else its left.
    virtual void SetRightAligned(bool right) = 0;
};

// Keys the forms can bind to the whole window, or show in a menu.
enum class Key {
    Enter,  // the main Enter key and the keypad's
    Delete,
    F1,
    F3,
    F5,
    F8,
    A,
    C,
    F,
    G,
    H,
    N,
    O,
    S,
    V,
    X,
    Z,
};

// What the find dialog asks for.
struct FindRequest {
    // FindNext: the next match, down or up as `down` says. FindPrevious: the
    // same search once the other way (Shift+F3), the direction chosen kept.
    enum class Action { FindNext, FindPrevious, Replace, ReplaceAll };
    Action action = Action::FindNext;
    text::WideString what;
    text::WideString with;  // Replace and ReplaceAll
    bool down = true;
    bool matchCase = false;
    bool wholeWord = false;
};

struct Shortcut {
    Key key = Key::Enter;
    bool control = false;  // Ctrl held down (either one)
    bool shift = false;    // Shift held down (either one)

    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// How a key is named to the user, as the platforms' menus name it:
// "Ctrl+Shift+S", "F3", "Del".
inline text::WideString KeyName(const Shortcut& shortcut) {
    static constexpr const WideChar* kNames[] = {
        ZAL_WIDE("Enter"), ZAL_WIDE("Del"), ZAL_WIDE("F1"), ZAL_WIDE("F3"), ZAL_WIDE("F5"),
        ZAL_WIDE("F8"),    ZAL_WIDE("A"),   ZAL_WIDE("C"),  ZAL_WIDE("F"),  ZAL_WIDE("G"),
        ZAL_WIDE("H"),     ZAL_WIDE("N"),   ZAL_WIDE("O"),  ZAL_WIDE("S"),  ZAL_WIDE("V"),
        ZAL_WIDE("X"),     ZAL_WIDE("Z"),
    };
    text::WideString name;
    if (shortcut.control) name.append(ZAL_WIDE("Ctrl+"));
    if (shortcut.shift) name.append(ZAL_WIDE("Shift+"));
    name.append(kNames[static_cast<size_t>(shortcut.key)]);
    return name;
}

// An item of a menu in the window's menu bar.
struct MenuItem {
    // What the item says, "&" before the letter that chooses it while its
    // menu is open ("&&" for an ampersand); empty: a separator line.
    text::WideString caption;
    // The key shown beside the caption.
    std::optional<Shortcut> key;
    // Bound: the key runs the item from anywhere in the window, as
    // AddShortcut binds a key. Not bound: the key is the text controls' own
    // (Ctrl+C and the like), which the menu only names.
    bool bound = true;
    // Run when the item is chosen, or its bound key pressed.
    std::function<void()> onChoose;
};

// A menu of the menu bar: its caption ("&File") and items.
struct Menu {
    text::WideString caption;
    std::vector<MenuItem> items;
};

// A choice in a file dialog's list of file types.
struct FileFilter {
    text::WideView name;                       // "Scripts"
    std::span<const text::WideView> patterns;  // "*.es", "*.js"; none: every file
};

// What the standard file dialogs start from.
struct FileDialog {
    std::span<const FileFilter> filters;  // the first is chosen at start
    // Added, without its dot, to a name the user typed without an extension
    // (save dialog only).
    text::WideView defaultExtension;
    // The file the dialog starts at (its folder, and its name in a save
    // dialog); empty: the toolkit's choice.
    text::WideView fileName;
};

// A timer of a window's: runs its handler once, on the window's thread, when
// the time it was started for has passed. While the thread is busy (a run),
// the handler waits for it.
class Timer {
public:
    virtual ~Timer() = default;
    // Starts the timer anew: the handler runs `milliseconds` from now, once,
    // unless the timer is started again or stopped before.
    virtual void Start(int milliseconds) = 0;
    virtual void Stop() = 0;
};

// The answers to the question asked before unsaved changes would be lost.
enum class SaveAnswer { Save, DontSave, Cancel };

// A top-level window. Controls take the tab order of their creation; the
// window owns them and they live as long as it does. Esc does nothing in any
// control of the window: it neither closes the window nor changes a control.
class Window {
public:
    virtual ~Window() = default;
    virtual Memo& AddMemo(text::WideView name, const Bounds& bounds) = 0;
    virtual Edit& AddEdit(text::WideView name, const Bounds& bounds) = 0;
    virtual Button& AddButton(text::WideView name, const Bounds& bounds,
                              text::WideView caption) = 0;
    virtual Label& AddLabel(text::WideView name, const Bounds& bounds) = 0;
    // The key, pressed while any control of the window (or the window) has
    // the focus, runs the handler instead of reaching the control. Each press
    // runs it once. A key is bound once, here or by a menu item.
    virtual void AddShortcut(const Shortcut& shortcut, std::function<void()> handler) = 0;
    // The window's menu bar, set once before the window is shown: the
    // platform's own, above the client area, which keeps its size (the
    // window grows by the bar). Alt, and Alt with a menu's letter, open it
    // from the keyboard; each item shows its key.
    virtual void SetMenuBar(std::span<const Menu> menus) = 0;
    // Told the menu's place in the bar (from 0) just before it opens, in
    // time to enable its items.
    virtual void OnMenuOpening(std::function<void(int menu)> onOpening) = 0;
    // Enables or greys out the item (its place in its menu, from 0,
    // separators counted); a greyed-out item cannot be chosen, nor does its
    // bound key run it.
    virtual void EnableMenuItem(int menu, int item, bool enabled) = 0;
    // Whether the text controls keep the edits an undo took back, for Redo
    // (Qt's do; Windows' EDIT control keeps one edit, which its undo takes
    // back and its next undo does again).
    virtual bool Redoes() const = 0;
    // A modal message with an OK button, under the title.
    virtual void ShowMessage(text::WideView title, text::WideView message) = 0;
    // Told the client area's new size in logical pixels each time it changes
    // (a minimised window may report 0 x 0).
    virtual void OnResize(std::function<void(int clientWidth, int clientHeight)> onResize) = 0;
    // Asked when the user closes the window; false keeps it open.
    virtual void OnCloseQuery(std::function<bool()> onClose) = 0;
    // Told the full names of the files dropped on the window or any of its
    // controls, in the order given; text dragged inside a memo is still the
    // memo's.
    virtual void OnDropFiles(std::function<void(std::span<const text::WideString>)> onDrop) = 0;
    // The toolkit's standard modal dialog for choosing an existing file to
    // open, and for naming a file to save to (it asks before an existing file
    // is chosen to be replaced). The full name chosen, or nothing when the
    // user cancelled.
    virtual std::optional<text::WideString> AskFileToOpen(const FileDialog& dialog) = 0;
    virtual std::optional<text::WideString> AskFileToSave(const FileDialog& dialog) = 0;
    // A modal question under the window's caption with the buttons Save,
    // Don't Save and Cancel, as the platform's editors ask it before
    // unsaved changes go, the first two with access keys ("&Save",
    // "Do&n't Save"); closing the question is Cancel.
    virtual SaveAnswer AskToSave(text::WideView question) = 0;
    // A modal warning with the buttons Yes and No, No the default; closing
    // it is No. True for Yes.
    virtual bool AskYesNo(text::WideView question) = 0;
    // A modal dialog asking for a whole number between `minimum` and
    // `maximum`, starting at `value`; nothing when the user cancelled.
    virtual std::optional<int> AskNumber(text::WideView title, text::WideView label, int value,
                                         int minimum, int maximum) = 0;
    // The platform's Find dialog, or its Replace dialog, modeless as the
    // platform's editors show them, filled in from `start`; each request the
    // user makes in it goes to the handler: its buttons, and F3 and Shift+F3
    // pressed while it has the keyboard (FindNext and FindPrevious with what
    // it holds then). Asked again while one is open, it is filled in anew and
    // comes to the front.
    virtual void ShowFind(bool replace, const FindRequest& start,
                          std::function<void(const FindRequest&)> onRequest) = 0;
    // The platform's short sound for a search that found nothing.
    virtual void Beep() = 0;
    // A timer that lives as long as the window, stopped until started.
    virtual Timer& AddTimer(std::function<void()> onTimeout) = 0;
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
    // While busy, the mouse pointer over the application's windows is the
    // system's busy cursor, and what changes in them may be drawn only when
    // it ends; false restores the usual cursor and drops the keys, clicks and
    // drops that came meanwhile (the program held the thread: they were
    // meant for a window that could not answer).
    virtual void SetBusy(bool busy) = 0;
};

// The toolkit this program is built with.
std::unique_ptr<App> NewApp();

}  // namespace toolkit

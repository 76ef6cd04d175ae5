// The workbench's small form framework: application object, forms and the
// memo, edit and button controls, built on the toolkit layer. Handlers run
// under the application's guard: an exception escaping one is shown through
// the application's error display and the program goes on.
#pragma once

#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "workbench/exception.h"
#include "workbench/strings.h"
#include "workbench/toolkit.h"

class TObject {
public:
    virtual ~TObject() = default;
};

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

using TNotifyEvent = std::function<void(TObject* sender)>;
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
// Asked before the window closes: CanClose set to false keeps it open.
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;
// A line of a memo the user chose (double-clicked, or Enter on it).
using TLineEvent = std::function<void(TObject* sender, text::WideView line)>;
using TDropFilesEvent =
    std::function<void(TObject* sender, std::span<const text::WideString> fileNames)>;

class TApplication;

// The lines of a memo: exactly the entries added, shown one entry a line.
class TMemoLines : public TStrings {
public:
    explicit TMemoLines(toolkit::Memo& peer) : peer_(peer) {}
    std::span<const text::WideString> Items() const override { return items_; }
    // The control was given a whole new text: no entry of the program's is
    // left.
    void Forget() { items_.clear(); }

protected:
    void DoClear() override;
    void DoAdd(text::WideView entry) override;
    // One update of the control for all the entries.
    void DoAddStrings(const TStrings& source) override;

private:
    toolkit::Memo& peer_;
    std::vector<text::WideString> items_;
};

// A control of a form: a view of its toolkit peer.
class TControl : public TObject {
public:
    explicit TControl(toolkit::Control& peer) : peer_(peer) {}
    // Moves and sizes the control within its form's client area.
    void SetBounds(const toolkit::Bounds& bounds) { peer_.SetBounds(bounds); }
    // Gives the control the keyboard focus; an edit keeps its caret and
    // selection.
    void SetFocus() { peer_.SetFocus(); }

private:
    toolkit::Control& peer_;
};

// What a memo and an edit share: a text the user reads, selects and
// searches, with a caret.
class TCustomEdit : public TControl {
public:
    explicit TCustomEdit(toolkit::TextControl& peer) : TControl(peer), textPeer_(peer) {}
    // The whole text as shown, lines joined by CR LF; this includes what the
    // user typed.
    text::WideString GetText() const { return textPeer_.Text(); }
    // The selection's start and end as places in GetText().
    std::pair<size_t, size_t> Selection() const { return textPeer_.Selection(); }
    // Selects from anchor to caret (places in GetText()), the caret in view.
    void Select(size_t anchor, size_t caret) { textPeer_.Select(anchor, caret); }
    // The caret's line and column, counted from 0, and the characters
    // selected.
    toolkit::CaretPlace CaretPos() const { return textPeer_.Caret(); }
    // Undo, Cut, Copy, Paste, Delete or Select All, as the control's own key
    // does it; and whether it would act now.
    void Perform(toolkit::EditCommand command) { textPeer_.Perform(command); }
    bool CanPerform(toolkit::EditCommand command) const { return textPeer_.CanPerform(command); }

    // The caret or the selection moved, or the text changed.
    TNotifyEvent OnCaretMoved;
    // The control took the keyboard focus.
    TNotifyEvent OnEnter;

private:
    toolkit::TextControl& textPeer_;
};

class TMemo : public TCustomEdit {
public:
    explicit TMemo(toolkit::Memo& peer)
        : TCustomEdit(peer), peer_(peer), lines_(peer), Lines(&lines_) {}
    void Clear() { lines_.Clear(); }
    // Replaces the whole text, lines joined by CR LF, as one edit the user
    // can undo; the caret at the start. A text the control cannot take
    // raises EOutOfMemory, the text left as it was.
    void SetText(text::WideView content) {
        try {
            peer_.SetText(content);
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
        lines_.Forget();
    }
    // The user can read, select and copy, not change; the program still can.
    void SetReadOnly(bool readOnly) { peer_.SetReadOnly(readOnly); }
    // Tab inserts a tab; Ctrl+Tab and Shift+Tab move the focus on and back.
    void SetWantTabs(bool wantTabs) { peer_.SetWantTabs(wantTabs); }
    // A new undo history: the edits so far cannot be taken back.
    void ClearUndo() { peer_.ClearUndo(); }
    // The length of GetText(), without reading it.
    size_t GetTextLen() const { return peer_.TextLength(); }
    // Lines counted from 1, as an editor shows them.
    int LineCount() const { return peer_.LineCount(); }
    int CaretLine() const { return peer_.CaretLine() + 1; }
    // The caret to the start of the line (1 to LineCount), in view.
    void GoToLine(int line) { peer_.GoToLine(line - 1); }
    // The line (from 1) in view, the caret where it is.
    void ShowLine(int line) { peer_.ShowLine(line - 1); }
    // The selection replaced by the text as one edit the user can undo.
    void SetSelText(text::WideView with) { peer_.ReplaceSelection(with); }
    void SetLineNumbers(bool shown) { peer_.SetLineNumbers(shown); }
    // The line (from 1) marked in the gutter; 0: none.
    void SetMarkedLine(int line) { peer_.SetMarkedLine(line - 1); }

    // The user chose a line: double-clicked it, or pressed Enter on it.
    TLineEvent OnLineChosen;
    // The user changed the text.
    TNotifyEvent OnChange;

private:
    toolkit::Memo& peer_;
    TMemoLines lines_;

public:
    // The entries the program added.
    TStrings* const Lines;
};

class TEdit : public TCustomEdit {
public:
    explicit TEdit(toolkit::Edit& peer) : TCustomEdit(peer), peer_(peer) {}
    // Shows the text from its start. A text the control cannot take raises
    // EOutOfMemory.
    void SetText(text::WideView content) {
        try {
            peer_.SetText(content);
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
    }
    void SetReadOnly(bool readOnly) { peer_.SetReadOnly(readOnly); }

private:
    toolkit::Edit& peer_;
};

// A line of text the form shows, such as a status line.
class TLabel : public TControl {
public:
    explicit TLabel(toolkit::Label& peer) : TControl(peer), peer_(peer) {}
    void SetCaption(text::WideView caption) { peer_.SetText(caption); }
    void SetHint(text::WideView hint) { peer_.SetHint(hint); }
    void SetRightAligned(bool right) { peer_.SetRightAligned(right); }

private:
    toolkit::Label& peer_;
};

class TButton : public TControl {
public:
    explicit TButton(toolkit::Button& peer) : TControl(peer), peer_(peer) {}
    TNotifyEvent OnClick;
    // What a click does: runs OnClick with the button as the sender.
    void Click() {
        if (OnClick) OnClick(this);
    }
    // The tooltip.
    void SetHint(text::WideView hint) { peer_.SetHint(hint); }

private:
    toolkit::Button& peer_;
};

class TForm : public TObject {
public:
    TForm(TApplication* owner, const toolkit::WindowStyle& style);

    // Asked first when the window is to close; then OnClose decides.
    TCloseQueryEvent OnCloseQuery;
    TCloseEvent OnClose;
    // After the client area changed size; ClientWidth and ClientHeight tell
    // the new one.
    TNotifyEvent OnResize;
    // Files dropped on the window.
    TDropFilesEvent OnDropFiles;

    void Show() { window_->Show(); }
    // Closes the window as the user would: OnClose decides.
    void Close() { window_->Close(); }

    // The client area's size in logical pixels.
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }

protected:
    // Controls are made in tab order.
    TMemo* AddMemo(text::WideView name, const toolkit::Bounds& bounds);
    TEdit* AddEdit(text::WideView name, const toolkit::Bounds& bounds);
    TButton* AddButton(text::WideView name, const toolkit::Bounds& bounds, text::WideView caption);
    TLabel* AddLabel(text::WideView name, const toolkit::Bounds& bounds);
    // The key runs the handler, with the form as the sender, from anywhere in
    // the window.
    void AddShortcut(const toolkit::Shortcut& shortcut, TNotifyEvent handler);
    // The menu bar; each item's handler runs under the application's guard.
    void SetMenuBar(std::vector<toolkit::Menu> menus);
    // Asked, with the menu's place in the bar, before a menu opens.
    std::function<void(int menu)> OnMenuOpening;
    void EnableMenuItem(int menu, int item, bool enabled) {
        window_->EnableMenuItem(menu, item, enabled);
    }
    // Whether the text controls can redo what an undo took back.
    bool Redoes() const { return window_->Redoes(); }
    // A modal message with an OK button.
    void ShowMessage(text::WideView title, text::WideView message) {
        window_->ShowMessage(title, message);
    }
    // The standard dialogs: the file chosen, or nothing when cancelled.
    std::optional<text::WideString> AskFileToOpen(const toolkit::FileDialog& dialog) {
        return window_->AskFileToOpen(dialog);
    }
    std::optional<text::WideString> AskFileToSave(const toolkit::FileDialog& dialog) {
        return window_->AskFileToSave(dialog);
    }
    // Save, Don't Save or Cancel before unsaved changes go.
    toolkit::SaveAnswer AskToSave(text::WideView question) { return window_->AskToSave(question); }
    // Yes (true) or No.
    bool AskYesNo(text::WideView question) { return window_->AskYesNo(question); }
    std::optional<int> AskNumber(text::WideView title, text::WideView label, int value, int minimum,
                                 int maximum) {
        return window_->AskNumber(title, label, value, minimum, maximum);
    }
    // The find (or replace) dialog; each request goes to the handler, under
    // the application's guard.
    void ShowFind(bool replace, const toolkit::FindRequest& start,
                  std::function<void(const toolkit::FindRequest&)> onRequest);
    void Beep() { window_->Beep(); }
    // A timer of the window's; its handler runs under the application's
    // guard, with the form as the sender.
    toolkit::Timer& AddTimer(TNotifyEvent onTimeout);

private:
    // The events every text control tells the form.
    void Connect(TCustomEdit* control, toolkit::TextControl& peer);

    TApplication* application_;
    std::unique_ptr<toolkit::Window> window_;
    std::vector<std::unique_ptr<TControl>> controls_;
    int clientWidth_;
    int clientHeight_;
};

class TApplication : public TObject {
public:
    // Becomes the global Application while it lives.
    explicit TApplication(std::unique_ptr<toolkit::App> toolkit);
    ~TApplication() override;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    void Initialize() {}
    bool MainFormOnTaskBar = false;
    text::WideString Title = ZAL_WIDE("zalbench");

    // Makes a form owned by the application; the first becomes the main form.
    template <typename Form>
    void CreateForm(Form*& reference) {
        auto form = std::make_unique<Form>(this);
        reference = form.get();
        if (!mainForm_) mainForm_ = form.get();
        forms_.push_back(std::move(form));
    }
    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and runs the message loop until it closes.
    void Run();

    void ShowException(const Exception& error);
    // Call inside a catch block: an Exception is shown with its text, any
    // other exception as an Exception with an empty text.
    void HandleException();
    // Wraps a handler for the toolkit so that no exception leaves it.
    std::function<void()> Guard(std::function<void()> handler);

    toolkit::App& Toolkit() { return *toolkit_; }

    // Shows the busy cursor while at least one TBusyCursor lives.
    void BeginBusy();
    void EndBusy();

private:
    std::unique_ptr<toolkit::App> toolkit_;
    int busy_ = 0;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
};

extern TApplication* Application;

// The busy cursor over the application's windows for the life of the object.
class TBusyCursor {
public:
    explicit TBusyCursor(TApplication& application) : application_(application) {
        application_.BeginBusy();
    }
    ~TBusyCursor() { application_.EndBusy(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    TApplication& application_;
};

// The workbench's main window: a script editor, the Run button, and the
// result, log and stack listings of the interpreter library.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/file_stamp.h"

#include "interpreter/session.h"
#include "workbench/forms.h"
#include "workbench/recovery.h"
#include "workbench/script_document.h"
#include "workbench/script_files.h"

// Where the main window's controls stand for a client area of the given size
// (logical pixels). At 868 x 532, the window's designed places; larger or
// smaller, the difference in width is shared by the left column (Text,
// Result, Log) and Stacks in proportion to their widths, the difference in
// height by Text and Log in proportion to their heights, Run and Result
// keeping their heights under Text. Below the smallest client area the
// window allows (600 x 400), the places at that size.
// The status line stands in the band between Run and Result and Log, as
// wide as Result reaches, moving with them.
struct TIDELayout {
    toolkit::Bounds Text, Run, Result, Log, Stacks, Status, FileStatus;
};
TIDELayout IDELayout(int clientWidth, int clientHeight);

// The line of the script (from 1) that a Log line names: "[text]:N", the
// name the interpreter gives the workbench's script, or the file's full or
// bare name followed by ":N". Nothing when it names none.
std::optional<int> ScriptLineIn(text::WideView logLine, text::WideView fileName);

// The window edits one script document (script_document.h): the file it
// was opened from or saved to, in what form, and what was saved there.
class TIDEForm : public TForm, public ScriptDocument {
public:
    // Builds the window and its controls, then binds to the interpreter
    // library, writing the outcome into Log.
    explicit TIDEForm(TApplication* owner);

    // Controls, in tab order.
    TMemo* Text = nullptr;
    TButton* Run = nullptr;
    TEdit* Result = nullptr;
    TMemo* Log = nullptr;
    TMemo* Stacks = nullptr;
    // The caret's place in the pane that has the focus, and what a search
    // found; no tab stop.
    TLabel* Status = nullptr;
    // The script's file name (or "Untitled") and " *" while Text holds
    // unsaved changes; its full name in the tooltip.
    TLabel* FileStatus = nullptr;
    // Shows the file's name and whether Text holds unsaved changes (looked
    // at, unless told).
    void ShowFileStatus(std::optional<bool> modified = std::nullopt);

    // Runs the script in Text and shows the result, the log and the stacks.
    void RunClick(TObject* Sender);
    // Before the window closes: unsaved changes to Text are saved, or let
    // go, or the close is cancelled, as the user answers.
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    // Releases the interface and the library, and removes the recovery copy.
    void FormClose(TObject* Sender, TCloseAction& Action);
    // Places the controls for the new client size.
    void FormResize(TObject* Sender);
    // A run asked for by the user, from Run or a key: RunClick under the busy
    // cursor, then the focus back in Text with its caret and selection.
    void RunAction(TObject* Sender);

    // Whether Text differs from SavedText.
    bool Modified() const;
    // With unsaved changes in Text, asks "Save changes to <name>?" and does
    // what the user answers. True when the caller may go on: nothing was
    // unsaved, the changes were saved, or the user let them go.
    bool QuerySave();

    // Ctrl+F: the find dialog, for the pane that has the focus (or had it
    // last): Text, Result, Log or Stacks.
    void FindClick(TObject* Sender);
    // Ctrl+H: the replace dialog, for Text.
    void ReplaceClick(TObject* Sender);
    // F3 and Shift+F3: the next match of the last search in the pane that
    // has the focus, the way last chosen in the dialog, and once the other
    // way.
    void FindNextClick(TObject* Sender);
    void FindPreviousClick(TObject* Sender);
    // What the find or replace dialog asks.
    void FindRequested(const toolkit::FindRequest& Asked);
    // F8: the caret to the marked line of Text.
    void MarkedLineClick(TObject* Sender);
    // The line of Text (from 1) that the last run's Log names, marked in
    // Text's gutter until that line is edited or the next run; 0: none.
    int MarkedLine = 0;
    // The pane the status line and the searches are for.
    TCustomEdit* ActivePane = nullptr;
    // Shows the caret's place in ActivePane, then the last search's message.
    void ShowStatus();

    // Before a menu opens: the Edit menu's Undo, Cut, Copy, Paste, Delete and
    // Select All are greyed out where the pane with the focus cannot carry
    // them out.
    void MenuOpening(int Menu);
    // The Edit menu's Undo, Cut, Copy, Paste, Delete and Select All: in the
    // pane that has the focus (or had it last), as its own keys do them.
    void EditClick(toolkit::EditCommand Command);
    // F1: every command's key, in a message.
    void KeysClick(TObject* Sender);
    // Help, About: the program's version and the interpreter library's, or
    // why it is not bound.
    void AboutClick(TObject* Sender);
    // File, Exit: closes the window as its close button does.
    void ExitClick(TObject* Sender);
    // F5, Ctrl+Enter and Run, Run: as a click on Run.
    void RunKeyClick(TObject* Sender);
    // The line binding wrote into Log: the version, or what failed.
    text::WideString BindingLine;

    // Ctrl+N: after QuerySave, an empty Text with no file.
    void NewClick(TObject* Sender);
    // Ctrl+G: asks for a line number and puts the caret at that line's start.
    void GoToLineClick(TObject* Sender);
    // A Log line chosen: when it names a line of the script, the caret goes
    // there.
    void LogLineChosen(TObject* Sender, text::WideView Line);
    // Ctrl+O: the open dialog, then the file chosen into Text.
    void OpenClick(TObject* Sender);
    // Ctrl+S: Text saved to FileName without asking; with no file yet, as
    // SaveAsClick.
    void SaveClick(TObject* Sender);
    // Ctrl+Shift+S: the save dialog, then Text saved to the file named.
    void SaveAsClick(TObject* Sender);
    // Files dropped on the window: the first one opened.
    void FormDropFiles(TObject* Sender, std::span<const text::WideString> FileNames);
    // Loads the script file into Text with a new undo history and makes it
    // the current file; or leaves Text as it was and says in Log why not.
    void OpenFile(text::WideView fileName);
    // Saves Text to the file and makes it the current file; or says in Log
    // why not, the file left as it was. True when saved.
    bool SaveFile(text::WideView fileName);
    // Ctrl+S's save, true when saved: to the current file, after asking
    // whether to overwrite it when another program changed it since it was
    // opened or saved; with no file yet, through the save dialog.
    bool SaveCurrent();

    // The window's own recovery copy of Text, in the user's state folder
    // (recovery.h): written about two seconds after the user stops typing
    // and before a run, while Text holds unsaved changes; given back at the
    // next start when the window was ended without closing; removed when
    // the window closes or Text no longer holds unsaved changes. An empty
    // text when the copy was written (or already held the script), else
    // what went wrong.
    text::WideString SaveRecovery(const text::WideString& script);
    void RemoveRecovery();
    // At start: the newest copy left by a window that was ended goes into
    // Text, as unsaved changes, with a line in Log; a line for each further
    // one, left for the next start.
    void RestoreRecovery();
    // The user edited Text: the copy is brought up to date once typing
    // pauses for kCopyDelay (and at the latest kCopyAtMost after the first
    // edit it lacks).
    void RecoveryEdited();
    // The timer's time is up: the copy written, or removed when nothing is
    // unsaved; a write that fails is said in Log once, until one succeeds.
    void RecoveryTimeout(TObject* Sender);
    static constexpr int kCopyDelay = 2000;  // milliseconds
    static constexpr std::chrono::seconds kCopyAtMost{30};
    // The clock RecoveryEdited reads (a test's own, in the tests).
    std::function<std::chrono::steady_clock::time_point()> Now = std::chrono::steady_clock::now;

private:
    // The controls, in tab order, where the window's layout puts them.
    void CreateControls();
    // The menu bar from its tables (menu.h): File, Edit, Run and Help, each
    // command with its key, and the keys beside the menu's.
    void CreateMenu();
    void ConnectEvents();
    // Loads the interpreter library and takes its interface, writing the
    // version or what failed into Log.
    void BindInterpreter();
    // Runs `fill`, which gives the pane named `name` a text of `characters`
    // characters. When the pane cannot take it (the program or the control
    // ran out of memory, or the control refused it), a line saying so goes
    // into `unshown` for Log and the click goes on: Result is emptied rather
    // than left showing an older result, and Log is emptied so that the line
    // fits.
    void ShowText(TControl* pane, text::WideView name, size_t characters,
                  const std::function<void()>& fill, std::vector<text::WideString>& unshown);
    // Text now holds what was opened or saved, with that file (if any).
    void MarkSaved(text::WideString content, text::WideView fileName);
    // After a run: the first script line Log names, marked and in view; a
    // run whose Log names none clears the mark.
    void MarkFailingLine();
    void SetMark(int line);
    // The user changed Text: the mark follows its line, or goes when its
    // line was edited.
    void TextChange(TObject* Sender);
    // The find dialog (or the replace dialog) for ActivePane, starting from
    // the last search and the pane's selection within a line.
    void OpenFind(bool replace);
    // The last search again, down or up; the find dialog when there was none.
    void FindAgain(bool down);
    // Searches the pane as asked, from its selection; selects the match, or
    // says that there is none. True when found.
    bool FindIn(TCustomEdit* pane, const toolkit::FindRequest& request);
    text::WideView PaneName(const TCustomEdit* pane) const;

    // Where the Edit menu's control commands stand in it.
    std::vector<std::pair<toolkit::EditCommand, int>> editItems_;
    // Each command that has keys, and its keys, for F1.
    std::vector<std::pair<text::WideString, std::vector<toolkit::Shortcut>>> keys_;

    // The last search asked for: F3 repeats it.
    toolkit::FindRequest lastFind_;
    // What the last search said (it wrapped, found nothing, replaced).
    text::WideString searchMessage_;
    // Text's number of lines when the mark was set or last followed.
    int markLines_ = 0;

    recovery::Copy recovery_{ZAL_WIDE("zalbench")};
    toolkit::Timer* recoveryTimer_ = nullptr;
    // The first edit the copy does not hold yet; none while it holds all.
    std::optional<std::chrono::steady_clock::time_point> uncopiedSince_;
    // A failed write of the copy was said in Log.
    bool copyFailureSaid_ = false;
};

extern TIDEForm* IDEForm;

// The binding to the interpreter library: empty at start, bound when the
// main window is built and released when it closes.
extern zal::InterpreterSession Session;

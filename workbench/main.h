// The workbench's main window: a script editor, the Run button, and the
// result, log and stack listings of the interpreter library.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "interpreter/session.h"
#include "workbench/forms.h"
#include "workbench/script_files.h"

// Where the main window's controls stand for a client area of the given size
// (logical pixels). At 868 x 532, the window's designed places; larger or
// smaller, the difference in width is shared by the left column (Text,
// Result, Log) and Stacks in proportion to their widths, the difference in
// height by Text and Log in proportion to their heights, Run and Result
// keeping their heights under Text. Below the smallest client area the
// window allows (600 x 400), the places at that size.
struct TIDELayout {
    toolkit::Bounds Text, Run, Result, Log, Stacks;
};
TIDELayout IDELayout(int clientWidth, int clientHeight);

class TIDEForm : public TForm {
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

    // Runs the script in Text and shows the result, the log and the stacks.
    void RunClick(TObject* Sender);
    // Releases the interface and the library.
    void FormClose(TObject* Sender, TCloseAction& Action);
    // Places the controls for the new client size.
    void FormResize(TObject* Sender);
    // A run asked for by the user, from Run or a key: RunClick under the busy
    // cursor, then the focus back in Text with its caret and selection.
    void RunAction(TObject* Sender);

    // The script file Text was last opened from or saved to; empty until
    // then.
    text::WideString FileName;
    // How that file writes its text (line ends, byte-order mark), for the
    // next save: the form it was opened in; with no file, a new file's.
    script_files::Form FileForm = script_files::NewFileForm();
    // Ctrl+O: the open dialog, then the file chosen into Text.
    void OpenClick(TObject* Sender);
    // Ctrl+S: Text saved to FileName without asking; with no file yet, as
    // SaveAsClick.
    void SaveClick(TObject* Sender);
    // Ctrl+Shift+S: the save dialog, then Text saved to the file named.
    void SaveAsClick(TObject* Sender);
    // Files dropped on the window: the first one opened.
    void FormDropFiles(TObject* Sender, std::span<const text::WideString> FileNames);
    // Loads the script file into Text (as one edit the user can undo) and
    // makes it the current file; or leaves Text as it was and says in Log
    // why not.
    void OpenFile(text::WideView fileName);
    // Saves Text to the file and makes it the current file; or says in Log
    // why not, the file left as it was. True when saved.
    bool SaveFile(text::WideView fileName);

private:
    // The controls, in tab order, where the window's layout puts them.
    void CreateControls();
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
};

extern TIDEForm* IDEForm;

// The binding to the interpreter library: empty at start, bound when the
// main window is built and released when it closes.
extern zal::InterpreterSession Session;

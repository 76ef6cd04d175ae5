// The workbench's main window: a script editor, the Run button, and the
// result, log and stack listings of the interpreter library.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "interpreter/session.h"
#include "workbench/forms.h"

// Where the main window's controls stand for a client area of the given size
// (logical pixels). At 868 x 532 or smaller, the window's designed places;
// larger, the extra width is shared by the left column (Text, Result, Log)
// and Stacks in proportion to their widths, the extra height by Text and Log
// in proportion to their heights, Run and Result staying under Text.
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

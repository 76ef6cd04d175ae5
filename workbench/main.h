// The workbench's main window: a script editor, the Run button, and the
// result, log and stack listings of the interpreter library.
#pragma once

#include "interpreter/session.h"
#include "workbench/forms.h"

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

private:
    // The controls, in tab order, where the window's layout puts them.
    void CreateControls();
    void ConnectEvents();
    // Loads the interpreter library and takes its interface, writing the
    // version or what failed into Log.
    void BindInterpreter();
};

extern TIDEForm* IDEForm;

// The binding to the interpreter library: empty at start, bound when the
// main window is built and released when it closes.
extern zal::InterpreterSession Session;

// The workbench program: one window in which a script is typed, run by the
// interpreter library and its results read.
#include "workbench/zalbench.h"

#include "workbench/forms.h"
#include "workbench/main.h"
#include "workbench/toolkit.h"

int Zalbench() {
    TApplication application(toolkit::NewApp());
    try {
        Application->Initialize();
        Application->MainFormOnTaskBar = true;
        Application->CreateForm(IDEForm);
        Application->Run();
    } catch (...) {
        try {
            Application->HandleException();
        } catch (...) {
            // Not even the error display works; the program ends all the same.
        }
    }
    return 0;
}

// Makes the picture of the workbench for the documentation: the real window
// on the offscreen platform, after running the script file given as the first
// argument with the ZAL.dll beside this program; saved as the PNG file given
// as the second argument. Not a test.
#include <QApplication>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/process.h"
#include "workbench/main.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: workbench_screenshot SCRIPT PICTURE.png\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);
    TApplication application(toolkit::NewApp());
    application.CreateForm(IDEForm);
    IDEForm->Show();
    QWidget* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->findChild<QPushButton*>("Run")) window = top;
    }
    const std::string script = testing_support::ReadFile(argv[1]);
    window->findChild<QPlainTextEdit*>("Text")->setPlainText(QString::fromUtf8(script));
    window->findChild<QPushButton*>("Run")->click();
    QApplication::processEvents();
    const bool saved = window->grab().save(QString::fromLocal8Bit(argv[2]), "PNG");
    IDEForm->Close();
    return saved ? 0 : 1;
}

// Makes the picture of the workbench for the documentation: the real window,
// after the script file given as the first argument was opened, edited (a
// space typed at its end, where the caret stays) and run with Run, with the ZAL.dll beside this
// program; saved as the PNG file given as the second argument. A third
// argument names a menu of the menu bar ("Edit") that is open in the
// picture, as a click on it opens it. Under a window manager (see
// screenshot.sh) the picture is the window with its frame and title bar (and
// the open menu, where it reaches past them), taken from the screen; on the
// offscreen platform it is the window without its frame, the menu drawn in.
// Not a test.
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/process.h"
#include "workbench/main.h"
#include "workbench/qt/memo_widget.h"

namespace {

// Lets the window system and the window manager catch up for a while.
void Settle(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: workbench_screenshot SCRIPT PICTURE.png [MENU]\n");
        return 2;
    }
    QApplication qt(argc, argv);
    const bool offscreen = QApplication::platformName() == "offscreen";
    TApplication application(toolkit::NewApp());
    application.CreateForm(IDEForm);
    IDEForm->Show();
    QWidget* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->findChild<QPushButton*>("Run")) window = top;
    }
    if (!window) return 1;
    if (!offscreen) {
        // The window manager frames the window: wait until it has.
        QElapsedTimer timer;
        timer.start();
        while (window->frameGeometry() == window->geometry() && timer.elapsed() < 5000) Settle(50);
        window->activateWindow();
    }
    // Opened as a file and edited: the status line names it, marked unsaved.
    auto* text = window->findChild<memo::MemoWidget*>("Text");
    IDEForm->OpenFile(text::FromUtf8(std::filesystem::absolute(argv[1]).string()));
    if (IDEForm->FileName.empty()) return 1;
    const memo::TextStore::Pos end = text->Text().Size();
    text->Select(end, end);
    text->ReplaceText(end, end, QStringLiteral(" "));
    text->setFocus();
    window->findChild<QPushButton*>("Run")->click();
    Settle(offscreen ? 0 : 500);
    QMenu* menu = nullptr;
    if (argc == 4) {
        auto* bar = window->findChild<QMenuBar*>();
        for (QAction* title : bar ? bar->actions() : QList<QAction*>()) {
            if (title->text().remove(u'&') == QString::fromLocal8Bit(argv[3])) {
                bar->setActiveAction(title);
                menu = title->menu();
            }
        }
        if (!menu || !menu->isVisible()) {
            std::fprintf(stderr, "workbench_screenshot: no menu %s\n", argv[3]);
            return 1;
        }
        Settle(offscreen ? 0 : 500);
    }

    QPixmap picture;
    if (offscreen) {
        picture = window->grab();
        if (menu) {
            QPainter painter(&picture);
            painter.drawPixmap(window->mapFromGlobal(menu->pos()), menu->grab());
        }
    } else {
        QRect frame = window->frameGeometry();
        if (menu) frame |= menu->geometry();
        picture =
            window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    }
    if (menu) menu->hide();
    const bool saved = picture.save(QString::fromLocal8Bit(argv[2]), "PNG");
    // The script is the example's: nothing to ask about on the way out.
    IDEForm->SavedText = IDEForm->Text->GetText();
    IDEForm->Close();
    return saved ? 0 : 1;
}

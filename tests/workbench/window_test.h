// What the Qt window's tests share: the real Qt window on the offscreen
// platform, bound to the recording double (ctest puts it first in
// LD_LIBRARY_PATH), and the fixtures of the window, the script as a file and
// the menu bar. The fixtures are in a named namespace, as a suite's tests in
// several files must share one fixture class.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCompleter>
#include <QDialog>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/workbench_folders.h"
#include "tests/workbench/marked_text.h"
#include "workbench/main.h"
#include "workbench/qt/memo_widget.h"
#include "workbench/script_files.h"

// For test messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace window_test {

inline QWidget* MainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() == "ZAL Demo") return widget;
    }
    return nullptr;
}

// Where the controls stand at the window's designed size.
inline const std::vector<QRect> kDesigned = {
    {8, 8, 511, 322}, {8, 336, 75, 25}, {89, 338, 430, 21}, {8, 384, 511, 140}, {525, 8, 335, 516}};

// At 1200 x 800, 332 wider: 200 to the left column, 132 to Stacks; 268
// taller: 186 to Text, 82 to Log.
inline const std::vector<QRect> kAt1200x800 = {
    {8, 8, 711, 508}, {8, 522, 75, 25}, {89, 524, 630, 21}, {8, 570, 711, 222}, {725, 8, 467, 784}};

// The smallest window, 600 x 400: 268 narrower, 161 from the left column and
// 107 from Stacks; 132 lower, 92 from Text and 40 from Log.
inline const std::vector<QRect> kAt600x400 = {
    {8, 8, 350, 230}, {8, 244, 75, 25}, {89, 246, 269, 21}, {8, 292, 350, 100}, {364, 8, 228, 384}};

// At 700 x 450: 101 and 67 narrower, 57 and 25 lower.
inline const std::vector<QRect> kAt700x450 = {
    {8, 8, 410, 265}, {8, 279, 75, 25}, {89, 281, 329, 21}, {8, 327, 410, 115}, {424, 8, 268, 434}};

class QtWindow : public ::testing::Test {
protected:
    void SetUp() override { testing_support::UseWorkbenchFolders(dir.path()); }

    void TearDown() override {
        if (window && window->isVisible()) {
            // Unsaved changes are let go.
            if (IDEForm && IDEForm->Modified()) Answer(QMessageBox::Discard);
            window->close();
        }
        application.reset();
        IDEForm = nullptr;
    }

    void Answer(const std::string& operation, const std::string& content) {
        WriteFile(dir.path() / "texts" / (operation + ".txt"), content);
    }

    // The next message box the window shows is answered with the button
    // (as a click on it would); the box's text and its buttons' texts,
    // "text|button,button,...", once it was answered.
    std::shared_ptr<QString> Answer(QMessageBox::StandardButton button) {
        auto asked = std::make_shared<QString>();
        QTimer::singleShot(0, BoxAnswer{asked, button, 0});
        return asked;
    }

    // Looks for the message box every 10 ms, 500 times at most; each look
    // that finds none sets a copy of itself to look again.
    struct BoxAnswer {
        std::shared_ptr<QString> asked;
        QMessageBox::StandardButton button;
        int tries;

        void operator()() const {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                if (tries < 500) QTimer::singleShot(10, BoxAnswer{asked, button, tries + 1});
                return;
            }
            QStringList buttons;
            for (QAbstractButton* each : box->buttons()) buttons << each->text();
            buttons.sort();
            *asked = box->text() + "|" + buttons.join(',');
            if (QAbstractButton* answer = box->button(button)) answer->click();
        }
    };

    // Starts as the program does, without entering the message loop.
    void Open() {
        application = std::make_unique<TApplication>(toolkit::NewApp());
        Application->Initialize();
        Application->MainFormOnTaskBar = true;
        Application->CreateForm(IDEForm);
        IDEForm->Show();
        window = MainWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    // Opens the window and makes it the active one, as a user's click would.
    void OpenActive() {
        Open();
        if (HasFatalFailure()) return;
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    template <typename Widget>
    Widget* Find(const char* name) {
        auto* widget = window->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // The client area, where the controls stand, under the menu bar.
    QWidget* Client() {
        auto* main = qobject_cast<QMainWindow*>(window);
        EXPECT_NE(main, nullptr);
        return main ? main->centralWidget() : nullptr;
    }
    QMenuBar* Bar() {
        auto* main = qobject_cast<QMainWindow*>(window);
        return main ? main->findChild<QMenuBar*>() : nullptr;
    }

    // Sizes the window for a client area of the size (the menu bar's height
    // above it).
    void ResizeClient(int width, int height) {
        window->resize(width, height + window->height() - Client()->height());
    }

    // Each control's geometry in the client area: Text, Run, Result, Log,
    // Stacks; the client area fills the window under the menu bar, which
    // shows every menu on one line.
    void ExpectGeometry(const std::vector<QRect>& expected) {
        const char* names[] = {"Text", "Run", "Result", "Log", "Stacks"};
        for (size_t i = 0; i < std::size(names); ++i) {
            QWidget* widget = Find<QWidget>(names[i]);
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(widget->parentWidget(), Client()) << names[i];
            EXPECT_EQ(widget->geometry(), expected.at(i)) << names[i];
        }
        QMenuBar* bar = Bar();
        ASSERT_NE(bar, nullptr);
        const int line = bar->sizeHint().height();
        EXPECT_EQ(bar->geometry(), QRect(0, 0, window->width(), line));
        EXPECT_EQ(Client()->geometry(), QRect(0, line, window->width(), window->height() - line));
        // On one line: none left over for the bar's extension button.
        for (QAction* menu : bar->actions()) {
            const QRect place = bar->actionGeometry(menu);
            EXPECT_TRUE(!place.isEmpty() && bar->rect().contains(place))
                << menu->text().toStdString();
            EXPECT_EQ(place.top(), bar->actionGeometry(bar->actions().front()).top());
        }
        auto* extension = bar->findChild<QToolButton*>("qt_menubar_ext_button");
        EXPECT_TRUE(extension == nullptr || extension->isHidden());
    }

    // How many times the script was run.
    int RunTexts() {
        const std::string calls = ReadFile(dir.path() / "calls");
        int runs = 0;
        for (size_t at = 0; (at = calls.find("\nRunText(", at)) != std::string::npos; ++at) ++runs;
        return runs;
    }

    TempDir dir;
    std::unique_ptr<TApplication> application;
    QWidget* window = nullptr;
};

// The script as a file.
class QtEditor : public QtWindow {
protected:
    void SetUp() override {
        QtWindow::SetUp();
        OpenActive();
        script = Find<memo::MemoWidget>("Text");
        script->setFocus();
        QTest::keyClicks(script, "typed before");
        // As if opened: nothing unsaved, so no question comes first.
        IDEForm->SavedText = IDEForm->Text->GetText();
    }

    std::string Path(const std::string& name) const { return (dir.path() / name).string(); }
    QString Log() { return Find<memo::MemoWidget>("Log")->PlainText(); }
    QString LastLog() { return Log().split('\n').last(); }

    // Presses the key in Text; a file dialog that opens is answered as a
    // user would: the name typed into it, then Enter. The dialog's title, or
    // empty when none opened.
    QString PressAnswering(Qt::Key key, Qt::KeyboardModifiers modifiers, const std::string& path) {
        // The keys are the window's: it has to be the active one again after
        // a dialog.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        auto title = std::make_shared<QString>();
        auto pressing = std::make_shared<bool>(true);
        QTimer::singleShot(0, DialogAnswer{title, path, pressing});
        QTest::keyClick(script, key, modifiers);
        // The key's work is done (a dialog it opened has closed): no later
        // look answers anything.
        *pressing = false;
        QTest::qWait(1);
        return *title;
    }

    // Answers the file dialog with the path once it is open, looking again
    // every 10 ms while the key's work goes on: a question asked first (see
    // Answer) is waited out, and so is a dialog not yet shown.
    struct DialogAnswer {
        std::shared_ptr<QString> title;
        std::string path;
        std::shared_ptr<bool> pressing;

        void operator()() const {
            if (!*pressing) return;
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(10, DialogAnswer{title, path, pressing});
                return;
            }
            *title = dialog->windowTitle();
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            QApplication::setActiveWindow(dialog);
            name->setFocus();
            EXPECT_TRUE(name->hasFocus());
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(name, QString::fromStdString(path));
            // The completer's list, had it opened, would take the Enter.
            if (name->completer() && name->completer()->popup()) {
                name->completer()->popup()->hide();
            }
            // A message box the dialog shows instead of taking the name is
            // noted and closed (while the dialog lives).
            QTimer::singleShot(200, dialog, [title = title] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    *title += " | " + box->text();
                    box->reject();
                }
            });
            QTest::keyClick(name, Qt::Key_Return);
            // A dialog that did not take the name is cancelled.
            if (dialog->isVisible()) dialog->reject();
        }
    };

    memo::MemoWidget* script = nullptr;
};

// The menu bar.
class QtMenus : public QtWindow {
protected:
    void SetUp() override {
        QtWindow::SetUp();
        OpenActive();
        script = Find<memo::MemoWidget>("Text");
        script->setFocus();
        QApplication::clipboard()->clear();
    }

    // Opens a menu from the keyboard, in the control that has the focus: Alt
    // with the menu's letter. The menu open, or null.
    QMenu* OpenMenu(Qt::Key letter) {
        Activate();
        QTest::keyClick(QApplication::focusWidget(), letter, Qt::AltModifier);
        // The offscreen platform activates the menu's window later, in the
        // loop: here, while it is open, rather than after it closed.
        QApplication::processEvents();
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    // Alt with the menu's letter, then the item's letter.
    void Choose(Qt::Key menu, Qt::Key item) {
        QMenu* open = OpenMenu(menu);
        ASSERT_NE(open, nullptr);
        QTest::keyClick(open, item);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }

    // The window active again after a menu or a dialog (the offscreen
    // platform leaves a closed menu's window active, which the window's
    // QWindow counts as its own).
    void Activate() {
        QApplication::processEvents();
        if (QApplication::activeWindow() == window) return;
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }));
    }

    // The item of the menu (its caption with the "&" marks).
    QAction* Item(const QString& menu, const QString& item) {
        for (QAction* title : Bar()->actions()) {
            if (title->text() != menu) continue;
            for (QAction* each : title->menu()->actions()) {
                if (each->text() == item) return each;
            }
        }
        ADD_FAILURE() << "no item " << item.toStdString() << " in " << menu.toStdString();
        return nullptr;
    }

    // The Edit menu's items as they stand when it is opened from the pane
    // that has the focus: the greyed ones.
    QStringList GreyedInEdit() {
        QMenu* edit = OpenMenu(Qt::Key_E);
        EXPECT_NE(edit, nullptr);
        QStringList greyed;
        if (!edit) return greyed;
        for (QAction* item : edit->actions()) {
            if (!item->isSeparator() && !item->isEnabled()) greyed << item->text();
        }
        CloseMenu();
        return greyed;
    }

    // Esc until no menu is open and the keyboard has left the bar.
    void CloseMenu() {
        for (int i = 0; i < 3 && (QApplication::activePopupWidget() || Bar()->hasFocus()); ++i) {
            QWidget* in = QApplication::activePopupWidget();
            QTest::keyClick(in ? in : Bar(), Qt::Key_Escape);
        }
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_FALSE(Bar()->hasFocus());
        Activate();
    }

    memo::MemoWidget* script = nullptr;
};

}  // namespace window_test

// The real Qt window on the offscreen platform, bound to the recording double
// (ctest puts it first in LD_LIBRARY_PATH).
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

namespace {

QWidget* MainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() == "ZAL Demo") return widget;
    }
    return nullptr;
}

// Where the controls stand at the window's designed size.
const std::vector<QRect> kDesigned = {
    {8, 8, 511, 322}, {8, 336, 75, 25}, {89, 338, 430, 21}, {8, 384, 511, 140}, {525, 8, 335, 516}};

// At 1200 x 800, 332 wider: 200 to the left column, 132 to Stacks; 268
// taller: 186 to Text, 82 to Log.
const std::vector<QRect> kAt1200x800 = {
    {8, 8, 711, 508}, {8, 522, 75, 25}, {89, 524, 630, 21}, {8, 570, 711, 222}, {725, 8, 467, 784}};

// The smallest window, 600 x 400: 268 narrower, 161 from the left column and
// 107 from Stacks; 132 lower, 92 from Text and 40 from Log.
const std::vector<QRect> kAt600x400 = {
    {8, 8, 350, 230}, {8, 244, 75, 25}, {89, 246, 269, 21}, {8, 292, 350, 100}, {364, 8, 228, 384}};

// At 700 x 450: 101 and 67 narrower, 57 and 25 lower.
const std::vector<QRect> kAt700x450 = {
    {8, 8, 410, 265}, {8, 279, 75, 25}, {89, 281, 329, 21}, {8, 327, 410, 115}, {424, 8, 268, 434}};

class QtWindow : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(dir.path() / "texts");
        setenv("ZAL_DOUBLE_TEXTS", (dir.path() / "texts").c_str(), 1);
        setenv("ZAL_DOUBLE_RECORD", (dir.path() / "calls").c_str(), 1);
        // The recovery copy goes here, never into the user's own folder.
        setenv("XDG_STATE_HOME", (dir.path() / "state").c_str(), 1);
    }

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

TEST_F(QtWindow, GeometryCaptionsAndLook) {
    Open();
    EXPECT_EQ(window->windowTitle(), "ZAL Demo");
    EXPECT_EQ(Client()->size(), QSize(868, 532));
    // The window grows by the bar.
    EXPECT_EQ(window->size(), QSize(868, 532 + Bar()->height()));
    EXPECT_GT(Bar()->height(), 0);
    EXPECT_EQ(window->palette().color(QPalette::Window), window->palette().color(QPalette::Button));
    EXPECT_EQ(QFontInfo(window->font()).pixelSize(), 11);
    EXPECT_EQ(window->font().family(), "Tahoma");  // asked for; the system may substitute

    ExpectGeometry(kDesigned);
    for (const char* name : {"Text", "Log", "Stacks"}) {
        auto* memo = Find<memo::MemoWidget>(name);
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn) << name;
        EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn) << name;
    }
    EXPECT_EQ(Find<QPushButton>("Run")->text(), "Run");
    EXPECT_EQ(Find<QPushButton>("Run")->toolTip(), "Run the script (Ctrl+Enter, F5)");
    EXPECT_TRUE(Find<QLineEdit>("Result")->text().isEmpty());
    EXPECT_TRUE(Find<memo::MemoWidget>("Text")->PlainText().isEmpty());
    EXPECT_EQ(Find<memo::MemoWidget>("Log")->PlainText(), " DLL version GetVersion");
}

TEST_F(QtWindow, ControlsFollowTheWindowSizeDownToTheMinimum) {
    Open();
    EXPECT_EQ(window->minimumSize(), QSize(600, 400 + Bar()->height()));
    // What the form is told is the client area's size: the controls stand
    // where the form's layout puts them for it.
    ResizeClient(1200, 800);
    EXPECT_EQ(Client()->size(), QSize(1200, 800));
    ExpectGeometry(kAt1200x800);
    ResizeClient(700, 450);
    ExpectGeometry(kAt700x450);
    ResizeClient(500, 300);
    EXPECT_EQ(Client()->size(), QSize(600, 400));
    ExpectGeometry(kAt600x400);  // "File Edit Run Help" on one line too
    ResizeClient(868, 532);
    ExpectGeometry(kDesigned);
}

// Run by ctest with QT_SCALE_FACTOR=2: a screen of twice 96 dots per inch.
TEST_F(QtWindow, AtTwiceTheDotsPerInchEverythingScales) {
    if (qgetenv("QT_SCALE_FACTOR") != "2") GTEST_SKIP() << "needs QT_SCALE_FACTOR=2";
    Open();
    EXPECT_EQ(window->devicePixelRatio(), 2.0);
    EXPECT_EQ(Client()->size(), QSize(868, 532));
    EXPECT_EQ(Client()->grab().size(), QSize(2 * 868, 2 * 532));  // device pixels
    ExpectGeometry(kDesigned);
    ResizeClient(1200, 800);
    ExpectGeometry(kAt1200x800);
    ResizeClient(500, 300);
    EXPECT_EQ(Client()->grab().size(), QSize(2 * 600, 2 * 400));
    ExpectGeometry(kAt600x400);
    EXPECT_EQ(QFontInfo(window->font()).pixelSize(), 11);
}

TEST_F(QtWindow, TheCompatibleFaceIsUsedWhereTahomaIsMissing) {
    const bool present =
        !QStandardPaths::locate(QStandardPaths::GenericDataLocation, "wine/fonts/tahoma.ttf")
             .isEmpty() ||
        QFontDatabase::families().contains("Tahoma");
    if (!present) GTEST_SKIP() << "neither Tahoma nor Wine's compatible face is installed";
    Open();
    for (const char* name : {"Text", "Run", "Result", "Log", "Stacks"}) {
        EXPECT_EQ(QFontInfo(Find<QWidget>(name)->font()).family(), "Tahoma") << name;
    }
}

TEST_F(QtWindow, TabStopsAreFourCharactersApart) {
    Open();
    for (const char* name : {"Text", "Log", "Stacks"}) {
        auto* memo = Find<memo::MemoWidget>(name);
        memo->SetPlainText("\tX");
        memo->Select(0, 0);
        const int before = memo->CaretRect().left();
        memo->Select(1, 1);
        const double tab = memo->CaretRect().left() - before;
        EXPECT_NEAR(tab, 4 * QFontMetricsF(memo->font()).averageCharWidth(), 1.0) << name;
    }
}

TEST_F(QtWindow, ALongResultIsKeptWholeAndShownFromItsStart) {
    std::string result = "Start";
    while (result.size() < 100000 - 3) result += " word";
    result.resize(100000 - 3);
    result += "End";
    Answer("RunText", result);
    Open();
    QTest::mouseClick(Find<QPushButton>("Run"), Qt::LeftButton);
    auto* edit = Find<QLineEdit>("Result");
    EXPECT_EQ(edit->text().size(), 100000);
    EXPECT_TRUE(edit->text() == QString::fromStdString(result));
    EXPECT_EQ(IDEForm->Result->GetText().size(), 100000u);
    // The caret, and so the view, at the start.
    EXPECT_EQ(edit->cursorPosition(), 0);
    EXPECT_LT(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), edit->width() / 4);
}

// The last line in view, and the start of every line: a last line wider
// than the pane does not scroll it sideways.
TEST_F(QtWindow, LogAndStacksEndWithTheirLastLineInView) {
    std::string lines;
    for (int i = 0; i < 10000; ++i) lines += "line " + std::to_string(i) + "\r\n";
    const std::string wide(400, 'w');
    Answer("GetLog", lines + "Uncaught Error: the last line " + wide);
    Answer("GetFunctionStack", lines + "last() " + wide);
    Open();
    QTest::mouseClick(Find<QPushButton>("Run"), Qt::LeftButton);
    for (const char* name : {"Log", "Stacks"}) {
        auto* memo = Find<memo::MemoWidget>(name);
        const QScrollBar* bar = memo->verticalScrollBar();
        EXPECT_GT(bar->maximum(), 0) << name;
        EXPECT_EQ(bar->value(), bar->maximum()) << name;
        EXPECT_EQ(memo->Position(), memo->Text().Size()) << name;
        const QRect caret = memo->CaretRect();
        EXPECT_GE(caret.top(), 0) << name;
        EXPECT_LE(caret.bottom(), memo->viewport()->height()) << name;
        EXPECT_GT(memo->horizontalScrollBar()->maximum(), 0) << name;
        EXPECT_EQ(memo->horizontalScrollBar()->value(), 0) << name;
    }
}

TEST_F(QtWindow, KeysRunTheScriptOnceAndTheFocusComesBackToText) {
    Open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* script = Find<memo::MemoWidget>("Text");
    script->SetPlainText("first line\nsecond line");
    script->Select(3, 14);
    const struct {
        const char* how;
        const char* from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Ctrl+Enter", "Text", Qt::Key_Return, Qt::ControlModifier},
        {"Ctrl+keypad Enter", "Text", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier},
        {"F5", "Text", Qt::Key_F5, Qt::NoModifier},
        {"F5", "Log", Qt::Key_F5, Qt::NoModifier},
        {"Enter", "Run", Qt::Key_Return, Qt::NoModifier},
        {"Space", "Run", Qt::Key_Space, Qt::NoModifier},
    };
    for (const auto& k : keys) {
        Find<QWidget>(k.from)->setFocus();
        const int before = RunTexts();
        QTest::keyClick(QApplication::focusWidget(), k.key, k.modifiers);
        EXPECT_EQ(RunTexts(), before + 1) << k.how << " on " << k.from;
        EXPECT_EQ(QApplication::focusWidget(), script) << k.how << " on " << k.from;
    }
    // A mouse click too; nothing typed into Text, its selection as it was.
    QTest::mouseClick(Find<QPushButton>("Run"), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), script);
    EXPECT_EQ(script->PlainText(), "first line\nsecond line");
    EXPECT_EQ(script->Anchor(), 3);
    EXPECT_EQ(script->Position(), 14);
    EXPECT_EQ(RunTexts(), 7);
    // Enter in Text is still a line break.
    QTest::keyClick(script, Qt::Key_Return);
    EXPECT_EQ(RunTexts(), 7);
    EXPECT_EQ(script->PlainText(), "fir\nond line");
}

TEST_F(QtWindow, TheBusyCursorIsTheWaitCursorUntilItEnds) {
    const auto toolkit = toolkit::NewApp();
    toolkit->SetBusy(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    toolkit->SetBusy(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(QtWindow, TabInTextInsertsATabAndTheOtherKeysMoveTheFocusInOrder) {
    Open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* script = Find<memo::MemoWidget>("Text");
    script->setFocus();
    QTest::keyClicks(script, "if (x)");
    QTest::keyClick(script, Qt::Key_Return);
    QTest::keyClick(script, Qt::Key_Tab);
    QTest::keyClicks(script, "y();");
    EXPECT_EQ(script->PlainText(), "if (x)\n\ty();");
    EXPECT_EQ(QApplication::focusWidget(), script);

    // Ctrl+Tab leaves Text forward; Tab goes on through the others.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        return " " + QApplication::focusWidget()->objectName();
    };
    QString order = "Text";
    order += press(Qt::Key_Tab, Qt::ControlModifier);
    for (int i = 0; i < 4; ++i) order += press(Qt::Key_Tab);
    EXPECT_EQ(order, "Text Run Result Log Stacks Text");
    // Shift+Tab (Qt's Backtab) leaves Text backward, and goes on back.
    order = "Text";
    order += press(Qt::Key_Backtab, Qt::ShiftModifier);
    order += press(Qt::Key_Backtab, Qt::ShiftModifier);
    order += press(Qt::Key_Tab);
    order += press(Qt::Key_Tab);
    order += press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(order, "Text Stacks Log Stacks Text Stacks");
    EXPECT_EQ(script->PlainText(), "if (x)\n\ty();");
}

TEST_F(QtWindow, EscDoesNothingInAnyControl) {
    Answer("RunText", "the result");
    Open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* script = Find<memo::MemoWidget>("Text");
    QTest::keyClicks(script, "typed");
    QTest::mouseClick(Find<QPushButton>("Run"), Qt::LeftButton);
    const QString log = Find<memo::MemoWidget>("Log")->PlainText();
    for (const char* name : {"Text", "Run", "Result", "Log", "Stacks"}) {
        QWidget* control = Find<QWidget>(name);
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Escape);
        QTest::qWait(1);
        EXPECT_TRUE(window->isVisible()) << name;
        EXPECT_EQ(QApplication::focusWidget(), control) << name;
    }
    EXPECT_EQ(script->PlainText(), "typed");
    EXPECT_EQ(Find<QLineEdit>("Result")->text(), "the result");
    EXPECT_EQ(Find<memo::MemoWidget>("Log")->PlainText(), log);
    EXPECT_EQ(RunTexts(), 1);
}

TEST_F(QtWindow, TheOutputsAreReadOnlyButSelectableAndStillFilled) {
    Answer("RunText", "result");
    Answer("GetLog", "log line");
    Open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::mouseClick(Find<QPushButton>("Run"), Qt::LeftButton);
    QApplication::clipboard()->setText("pasted");
    for (const char* name : {"Result", "Log", "Stacks"}) {
        QWidget* control = Find<QWidget>(name);
        const auto shown = [&] {
            if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
            return qobject_cast<memo::MemoWidget*>(control)->PlainText();
        };
        const QString before = shown();
        control->setFocus();
        QTest::keyClick(control, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(control, "typed");
        for (const Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return, Qt::Key_Tab}) {
            control->setFocus();
            QTest::keyClick(control, key);
        }
        control->setFocus();
        QTest::keyClick(control, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(control, Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(shown(), before) << name;
        // Selected and copied all the same.
        QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(control, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), before) << name;
    }
    // And the program fills them as before.
    Answer("RunText", "second");
    QTest::mouseClick(Find<QPushButton>("Run"), Qt::LeftButton);
    EXPECT_EQ(Find<QLineEdit>("Result")->text(), "second");
    EXPECT_EQ(Find<memo::MemoWidget>("Log")->PlainText(), "log line");
}

// --- the script as a file -----------------------------------------------------

class QtEditor : public QtWindow {
protected:
    void SetUp() override {
        QtWindow::SetUp();
        Open();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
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

TEST_F(QtEditor, CtrlOOpensAFileTypedIntoTheDialog) {
    WriteFile(dir.path() / "cyrillic.es", "var \xD0\xB6 = 1;\nprint(\xD0\xB6);\n");
    WriteFile(dir.path() / "bom.js",
              "\xEF\xBB\xBF"
              "a\r\nb");
    WriteFile(dir.path() / "latin1.es", "caf\xE9");

    EXPECT_EQ(PressAnswering(Qt::Key_O, Qt::ControlModifier, Path("cyrillic.es")), "Open");
    EXPECT_EQ(script->PlainText(), QString::fromUtf8("var \xD0\xB6 = 1;\nprint(\xD0\xB6);\n"));
    EXPECT_EQ(IDEForm->Text->GetText(), u"var \u0436 = 1;\r\nprint(\u0436);\r\n");
    EXPECT_EQ(LastLog().toStdString(), "Opened \"" + Path("cyrillic.es") + "\"");
    EXPECT_EQ(window->focusWidget(), script);
    EXPECT_EQ(script->Position(), 0);

    PressAnswering(Qt::Key_O, Qt::ControlModifier, Path("bom.js"));
    EXPECT_EQ(script->PlainText(), "a\nb");

    // Not UTF-8: Text as it was, one line in Log.
    const QString log = Log();
    PressAnswering(Qt::Key_O, Qt::ControlModifier, Path("latin1.es"));
    EXPECT_EQ(script->PlainText(), "a\nb");
    EXPECT_EQ(Log(), log + "\nCannot open \"" + QString::fromStdString(Path("latin1.es")) +
                         "\": not UTF-8 text (byte 0xE9 at offset 3)");
    EXPECT_EQ(text::ToUtf8(IDEForm->FileName), Path("bom.js"));

    // An open starts a new undo history: neither the other file's script
    // nor what was typed before comes back under this file's name.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(script, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(script, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(script->PlainText(), "a\nb");
}

TEST_F(QtEditor, CtrlSAsksOnlyWithoutAFileAndCtrlShiftSAlways) {
    QTest::keyClick(script, Qt::Key_Return);
    QTest::sendKeyEvent(QTest::Click, script, Qt::Key_unknown, QString::fromUtf8("\xD0\xB6"),
                        Qt::NoModifier);
    // No file yet: asks; a name typed without an extension gets ".es".
    EXPECT_EQ(PressAnswering(Qt::Key_S, Qt::ControlModifier, Path("saved")), "Save As");
    EXPECT_EQ(ReadFile(dir.path() / "saved.es"), "typed before\n\xD0\xB6");
    EXPECT_EQ(LastLog().toStdString(), "Saved \"" + Path("saved.es") + "\"");
    // Again: no dialog, written back.
    QTest::keyClicks(script, "!");
    EXPECT_EQ(PressAnswering(Qt::Key_S, Qt::ControlModifier, Path("wrong.es")), "");
    EXPECT_EQ(ReadFile(dir.path() / "saved.es"), "typed before\n\xD0\xB6!");
    // Ctrl+Shift+S asks, in the folder of the current file.
    EXPECT_EQ(PressAnswering(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "copy.js"),
              "Save As");
    EXPECT_EQ(ReadFile(dir.path() / "copy.js"), "typed before\n\xD0\xB6!") << Log().toStdString();
    EXPECT_FALSE(fs::exists(dir.path() / "wrong.es"));
    EXPECT_EQ(window->focusWidget(), script);
}

TEST_F(QtEditor, AFileOpenedAndSavedUneditedStaysByteForByteTheSame) {
    // Characters that the editor control could take for line breaks, for its
    // own marks, or drop.
    const struct {
        const char* what;
        std::string bytes;
    } files[] = {
        {"line separator",
         "var s = \"a\xE2\x80\xA8"
         "b\"; s.length\n"},
        {"paragraph separator",
         "a\xE2\x80\xA9"
         "b\r\nc"},
        {"noncharacters U+FDD0, U+FDD1",
         "var s = \"a\xEF\xB7\x90"
         "b\xEF\xB7\x91\"; s.length"},
        {"U+FFFE, U+FFFF, U+FFFC", "\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBC"},
        {"U+FEFF first",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "a\n"},
        {"U+FEFF first, no byte-order mark", "\xEF\xBB\xBF"},
        {"U+FEFF inside",
         "a\xEF\xBB\xBF"
         "b"},
        {"controls", "\x01\x08\t\x0B\x0C\x1B\x1F\x7F\xC2\x80\xC2\x85\xC2\x9F\n"},
        {"beyond the BMP", "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
        {"CR ends", "a\rb\r\r"},
        {"empty lines", "\n\n\n"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.what);
        WriteFile(dir.path() / "script.es", file.bytes);
        const text::WideString name = text::FromUtf8(Path("script.es"));
        IDEForm->OpenFile(name);
        ASSERT_EQ(LastLog().toStdString(), "Opened \"" + Path("script.es") + "\"");
        std::string why;
        const text::WideString decoded = script_files::Decode(file.bytes, why).value().text;
        EXPECT_EQ(IDEForm->Text->GetText(), decoded);
        // Only the line ends break lines on the screen.
        EXPECT_EQ(static_cast<size_t>(script->Text().LineCount()),
                  std::count(decoded.begin(), decoded.end(), u'\n') + 1);
        EXPECT_TRUE(IDEForm->SaveFile(name));
        EXPECT_EQ(ReadFile(dir.path() / "script.es"), file.bytes);
    }
    // Typed next to such a character, and Shift+Enter, which breaks the line
    // as Enter does.
    IDEForm->Text->SetText(u"a\u2028b\u2029");
    QTest::keyClick(script, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(script, "c");
    QTest::keyClick(script, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(script, "d");
    EXPECT_EQ(IDEForm->Text->GetText(), u"a\u2028b\u2029c\r\nd");
    QTest::keyClick(script, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(script, Qt::Key_Right);
    QTest::keyClick(script, Qt::Key_Delete);
    EXPECT_EQ(IDEForm->Text->GetText(), u"ab\u2029c\r\nd");
}

// The program may take `more` bytes of address space than it has now.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(rlim_t more) {
        unsigned long long pages = 0;
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        EXPECT_NE(statm, nullptr);
        if (!statm) return;
        EXPECT_EQ(std::fscanf(statm, "%llu", &pages), 1);
        std::fclose(statm);
        getrlimit(RLIMIT_AS, &was_);
        rlimit limit = was_;
        limit.rlim_cur = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + more;
        set_ = setrlimit(RLIMIT_AS, &limit) == 0;
        EXPECT_TRUE(set_);
    }
    ~AddressSpaceLimit() {
        if (set_) setrlimit(RLIMIT_AS, &was_);
    }

private:
    rlimit was_{};
    bool set_ = false;
};

TEST_F(QtEditor, DegenerateFilesCostAFewTimesTheirSize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limits leave";
#else
    // 16 MiB of empty lines, of one-character lines, and one 16 MiB line,
    // each opened with room for 8 times its size: the file's bytes, its
    // UTF-16 text twice over (decoded, and held), and the script before it.
    const size_t size = script_files::kSizeLimit - 1;
    std::string shortLines;
    for (shortLines.reserve(size); shortLines.size() + 2 <= size;) shortLines += "x\n";
    const struct {
        const char* name;
        std::string bytes;
        int lines;
    } files[] = {
        {"empty-lines.es", std::string(size, '\n'), static_cast<int>(size) + 1},
        {"short-lines.es", std::move(shortLines), static_cast<int>(size / 2) + 1},
        {"one-line.es", std::string(size, 'x'), 1},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        WriteFile(dir.path() / file.name, file.bytes);
        {
            AddressSpaceLimit limit(8 * static_cast<rlim_t>(size));
            IDEForm->OpenFile(text::FromUtf8(Path(file.name)));
        }
        EXPECT_EQ(LastLog().toStdString(), "Opened \"" + Path(file.name) + "\"");
        EXPECT_EQ(IDEForm->Text->LineCount(), file.lines);
        // Drawn at the end of the file: only what is in view is laid out.
        const long long drawn = script->CharactersDrawn();
        QTest::keyClick(script, Qt::Key_End, Qt::ControlModifier);
        script->viewport()->repaint();
        EXPECT_LT(script->CharactersDrawn() - drawn, 20000);
    }
#endif
}

TEST_F(QtEditor, AFileThatWouldNotFitInMemoryIsRefusedAndTheScriptKept) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
    WriteFile(dir.path() / "lines.es", std::string(script_files::kSizeLimit - 1, '\n'));
    {
        AddressSpaceLimit limit(24 << 20);
        IDEForm->OpenFile(text::FromUtf8(Path("lines.es")));
    }
    EXPECT_EQ(LastLog().toStdString(),
              "Cannot open \"" + Path("lines.es") + "\": not enough memory to show it");
    EXPECT_EQ(script->PlainText(), "typed before");
    EXPECT_TRUE(IDEForm->FileName.empty());
#endif
}

TEST_F(QtEditor, ALongLineCostsWhatIsInViewWhenTheCaretBlinks) {
    IDEForm->Text->SetText(text::WideString(4 << 20, u'x'));
    script->setFocus();
    QTest::keyClick(script, Qt::Key_End);
    script->viewport()->repaint();
    // Each blink draws the caret's part of the line, not the line.
    const long long drawn = script->CharactersDrawn();
    script->viewport()->repaint(script->CaretRect().adjusted(-1, 0, 1, 0));
    script->viewport()->repaint(script->CaretRect().adjusted(-1, 0, 1, 0));
    EXPECT_LT(script->CharactersDrawn() - drawn, 1000);
    // Typing at its end keeps the whole line.
    QTest::keyClicks(script, "yz");
    EXPECT_EQ(IDEForm->Text->GetText().size(), (4u << 20) + 2);
    EXPECT_EQ(IDEForm->Text->GetText().substr((4u << 20) - 1), u"xyz");
}

TEST_F(QtEditor, CtrlSAfterAnOpenWritesBackWithoutAsking) {
    WriteFile(dir.path() / "script.es", "one\n");
    PressAnswering(Qt::Key_O, Qt::ControlModifier, Path("script.es"));
    QTest::keyClick(script, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(script, "two");
    EXPECT_EQ(PressAnswering(Qt::Key_S, Qt::ControlModifier, Path("wrong.es")), "");
    EXPECT_EQ(ReadFile(dir.path() / "script.es"), "one\ntwo");
    EXPECT_FALSE(fs::exists(dir.path() / "wrong.es"));
}

TEST_F(QtEditor, AFileDroppedOnAnyControlIsOpened) {
    WriteFile(dir.path() / "dropped.es", "dropped\n");
    const auto drop = [&](QWidget* target, const std::string& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        const QPoint at = target->rect().center();
        // A source that offers Move as well, which Shift proposes: the drop
        // is taken as a copy (a source told Move would delete the user's
        // file).
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        QDropEvent dropped(at, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(target, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
        EXPECT_EQ(dropped.dropAction(), Qt::CopyAction);
    };
    drop(script->viewport(), Path("dropped.es"));
    EXPECT_EQ(script->PlainText(), "dropped\n");
    script->SetPlainText("changed");
    const auto asked = Answer(QMessageBox::Discard);
    drop(Find<memo::MemoWidget>("Log")->viewport(), Path("dropped.es"));
    EXPECT_EQ(asked->toStdString(), "Save changes to dropped.es?|&Save,Cancel,Do&n't Save");
    EXPECT_EQ(script->PlainText(), "dropped\n");
    drop(Find<QLineEdit>("Result"), Path("gone.es"));
    EXPECT_EQ(script->PlainText(), "dropped\n");
    EXPECT_EQ(LastLog().toStdString(),
              "Cannot open \"" + Path("gone.es") + "\": No such file or directory");
}

TEST_F(QtEditor, AnOpenThenCtrlZThenCtrlSNeverWritesTheOldScriptIntoTheOpenedFile) {
    EXPECT_EQ(PressAnswering(Qt::Key_S, Qt::ControlModifier, Path("first.es")), "Save As");
    QTest::keyClicks(script, " and a line");
    WriteFile(dir.path() / "lf.es", "lf\n");
    const auto asked = Answer(QMessageBox::Discard);
    PressAnswering(Qt::Key_O, Qt::ControlModifier, Path("lf.es"));
    EXPECT_EQ(asked->toStdString(), "Save changes to first.es?|&Save,Cancel,Do&n't Save");
    EXPECT_EQ(script->PlainText(), "lf\n");
    QTest::keyClick(script, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(script->PlainText(), "lf\n");
    PressAnswering(Qt::Key_S, Qt::ControlModifier, Path("wrong.es"));
    EXPECT_NE(ReadFile(dir.path() / "lf.es").find("lf"), std::string::npos);
    EXPECT_EQ(ReadFile(dir.path() / "first.es"), "typed before");
}

TEST_F(QtEditor, CloseAndCtrlNWithUnsavedChangesAskAndEachAnswerDoesWhatItSays) {
    QTest::keyClicks(script, "!");
    auto asked = Answer(QMessageBox::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(asked->toStdString(), "Save changes to Untitled?|&Save,Cancel,Do&n't Save");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(script->PlainText(), "typed before!");
    asked = Answer(QMessageBox::Cancel);
    EXPECT_EQ(PressAnswering(Qt::Key_N, Qt::ControlModifier, ""), "");
    EXPECT_FALSE(asked->isEmpty());
    EXPECT_EQ(script->PlainText(), "typed before!");
    asked = Answer(QMessageBox::Discard);
    PressAnswering(Qt::Key_N, Qt::ControlModifier, "");
    EXPECT_EQ(script->PlainText(), "");
    EXPECT_EQ(window->focusWidget(), script);
    // Nothing unsaved: the window closes at once.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(Session.instance, nullptr);
}

TEST_F(QtEditor, CtrlSAsksBeforeOverwritingAFileAnotherProgramChanged) {
    WriteFile(dir.path() / "script.es", "one\n");
    PressAnswering(Qt::Key_O, Qt::ControlModifier, Path("script.es"));
    QTest::keyClicks(script, "mine ");
    WriteFile(dir.path() / "script.es", "one\nadded by another program\n");
    auto asked = Answer(QMessageBox::No);
    PressAnswering(Qt::Key_S, Qt::ControlModifier, Path("wrong.es"));
    EXPECT_EQ(asked->toStdString(),
              "script.es was changed by another program since it was opened or saved here. "
              "Overwrite it with the script?|&No,&Yes");
    EXPECT_EQ(ReadFile(dir.path() / "script.es"), "one\nadded by another program\n");
    asked = Answer(QMessageBox::Yes);
    PressAnswering(Qt::Key_S, Qt::ControlModifier, Path("wrong.es"));
    EXPECT_FALSE(asked->isEmpty());
    EXPECT_EQ(ReadFile(dir.path() / "script.es").substr(0, 9), "mine one\n");
}

TEST_F(QtEditor, CtrlGAndAnErrorLineInLogPutTheCaretOnTheLine) {
    script->Clear();
    for (int i = 1; i <= 200; ++i) {
        QTest::keyClicks(script, QString("line %1").arg(i));
        if (i < 200) QTest::keyClick(script, Qt::Key_Return);
    }
    script->Select(0, 0);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Ctrl+G: the number typed into the dialog, then Enter.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Go to line");
        EXPECT_EQ(dialog->labelText(), "Line number (1 to 200):");
        dialog->setIntValue(150);
        dialog->accept();
    });
    QTest::keyClick(script, Qt::Key_G, Qt::ControlModifier);
    QTest::qWait(1);
    const auto expectAtLineStart = [&](int line) {
        EXPECT_EQ(script->CaretLine(), line - 1);
        EXPECT_EQ(script->Position(), script->Text().LineStart(line - 1));
        EXPECT_FALSE(script->HasSelection());
        EXPECT_TRUE(script->viewport()->rect().contains(script->CaretRect()));
        EXPECT_EQ(window->focusWidget(), script);
    };
    expectAtLineStart(150);

    // A double-click on an error line in Log, and Enter on one.
    auto* log = Find<memo::MemoWidget>("Log");
    IDEForm->Log->Lines->Add(u"Error: boom");
    IDEForm->Log->Lines->Add(u"\tat f ([text]:42)");
    IDEForm->Log->Lines->Add(u"\tat g ([text]:7)");
    const auto second = log->Text().LineStart(log->Text().LineCount() - 2);
    QTest::mouseDClick(log->viewport(), Qt::LeftButton, Qt::NoModifier,
                       log->RectAt(second).center() + QPoint(8, 0));
    expectAtLineStart(42);
    log->setFocus();
    log->Select(log->Text().Size(), log->Text().Size());
    QTest::keyClick(log, Qt::Key_Return);
    expectAtLineStart(7);
    EXPECT_EQ(script->PlainText().count('\n'), 199);  // Enter in Log typed nothing
}

// --- the menu bar --------------------------------------------------------------

class QtMenus : public QtWindow {
protected:
    void SetUp() override {
        QtWindow::SetUp();
        Open();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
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

TEST_F(QtMenus, EveryMenuShowsItsItemsWithTheirKeys) {
    QStringList shown;
    for (QAction* title : Bar()->actions()) {
        shown << title->text();
        QMenu* menu = title->menu();
        ASSERT_NE(menu, nullptr);
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(menu);
        ASSERT_NE(reader, nullptr);
        const QList<QAction*> items = menu->actions();
        ASSERT_EQ(reader->childCount(), items.size());
        for (int i = 0; i < items.size(); ++i) {
            QAction* item = items[i];
            if (item->isSeparator()) {
                shown << "  -";
                continue;
            }
            QString line = "  " + item->text();
            if (!item->shortcut().isEmpty()) {
                line += "  " + item->shortcut().toString(QKeySequence::NativeText);
                // The pane's own key is named, not taken by the window.
                if (item->shortcutContext() != Qt::WindowShortcut) line += " (the pane's)";
                // What assistive technology reads beside the item.
                EXPECT_EQ(reader->child(i)->text(QAccessible::Accelerator),
                          item->shortcut().toString(QKeySequence::NativeText));
            }
            shown << line;
        }
    }
    EXPECT_EQ(shown.join('\n'),
              "&File\n"
              "  &New  Ctrl+N\n"
              "  &Open...  Ctrl+O\n"
              "  &Save  Ctrl+S\n"
              "  Save &As...  Ctrl+Shift+S\n"
              "  -\n"
              "  E&xit\n"
              "&Edit\n"
              "  &Undo  Ctrl+Z (the pane's)\n"
              "  Re&do  Ctrl+Shift+Z (the pane's)\n"
              "  -\n"
              "  Cu&t  Ctrl+X (the pane's)\n"
              "  &Copy  Ctrl+C (the pane's)\n"
              "  &Paste  Ctrl+V (the pane's)\n"
              "  De&lete  Del (the pane's)\n"
              "  -\n"
              "  &Find...  Ctrl+F\n"
              "  Find &Next  F3\n"
              "  Find Pre&vious  Shift+F3\n"
              "  &Replace...  Ctrl+H\n"
              "  &Go To...  Ctrl+G\n"
              "  -\n"
              "  Select &All  Ctrl+A (the pane's)\n"
              "&Run\n"
              "  &Run  F5\n"
              "  Go to &Failing Line  F8\n"
              "&Help\n"
              "  &Keys  F1\n"
              "  &About zalbench");
}

TEST_F(QtMenus, EditGreysWhatThePaneWithTheFocusCannotDo) {
    // A fresh script, an empty clipboard.
    EXPECT_EQ(GreyedInEdit(),
              QStringList({"&Undo", "Re&do", "Cu&t", "&Copy", "&Paste", "De&lete", "Select &All"}));
    QTest::keyClicks(script, "typed");
    QApplication::clipboard()->setText("pasted");
    EXPECT_EQ(GreyedInEdit(), QStringList({"Re&do", "Cu&t", "&Copy", "De&lete"}));
    QTest::keyClick(script, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(GreyedInEdit(), QStringList({"Re&do"}));
    // Redo once an undo took an edit back.
    QTest::keyClick(script, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(GreyedInEdit(), QStringList({"&Undo", "Cu&t", "&Copy", "De&lete", "Select &All"}));
    Choose(Qt::Key_E, Qt::Key_D);  // Redo
    EXPECT_EQ(script->PlainText(), "typed");
    QTest::keyClick(script, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(GreyedInEdit(), QStringList({"Re&do"}));
    // The read-only panes take no edit, the clipboard's text aside.
    Answer("RunText", "the result");
    QTest::keyClick(script, Qt::Key_F5);
    for (const char* name : {"Log", "Result"}) {
        Find<QWidget>(name)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(GreyedInEdit(), QStringList({"&Undo", "Re&do", "Cu&t", "&Paste", "De&lete"}))
            << name;
    }
    // What was greyed in one pane is not in the next.
    script->setFocus();
    EXPECT_EQ(GreyedInEdit(), QStringList({"Re&do"}));
}

TEST_F(QtMenus, EditCommandsActOnThePaneWithTheFocus) {
    QTest::keyClicks(script, "hello world");
    QTest::keyClick(script, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    Choose(Qt::Key_E, Qt::Key_T);  // Cut
    EXPECT_EQ(script->PlainText(), "hello ");
    EXPECT_EQ(QApplication::clipboard()->text(), "world");
    EXPECT_EQ(IDEForm->Text->GetText(), u"hello ");  // the form saw the edit
    EXPECT_EQ(window->focusWidget(), script);
    Choose(Qt::Key_E, Qt::Key_P);  // Paste
    Choose(Qt::Key_E, Qt::Key_P);
    EXPECT_EQ(script->PlainText(), "hello worldworld");
    // One undo each, as the keys' own edits.
    Choose(Qt::Key_E, Qt::Key_U);
    EXPECT_EQ(script->PlainText(), "hello world");
    QTest::keyClick(script, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(script, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(script->PlainText(), "hello world");
    Choose(Qt::Key_E, Qt::Key_A);  // Select All
    Choose(Qt::Key_E, Qt::Key_L);  // Delete
    EXPECT_EQ(script->PlainText(), "");
    EXPECT_EQ(Find<QLabel>("Status")->text().section("  ", 0, 1), "Text  Ln 1, Col 1");

    // Copy from the log and from the result.
    Answer("RunText", "the result");
    QTest::keyClick(script, Qt::Key_F5);
    auto* log = Find<memo::MemoWidget>("Log");
    log->setFocus();
    Choose(Qt::Key_E, Qt::Key_A);
    Choose(Qt::Key_E, Qt::Key_C);
    EXPECT_EQ(QApplication::clipboard()->text(), log->PlainText());
    auto* result = Find<QLineEdit>("Result");
    result->setFocus();
    Choose(Qt::Key_E, Qt::Key_A);
    EXPECT_EQ(result->selectedText(), "the result");
    Choose(Qt::Key_E, Qt::Key_C);
    EXPECT_EQ(QApplication::clipboard()->text(), "the result");
    QMenu* edit = OpenMenu(Qt::Key_E);
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_T);  // Cut, greyed: nothing
    CloseMenu();
    EXPECT_EQ(result->text(), "the result");
    EXPECT_EQ(result->selectedText(), "the result");
}

TEST_F(QtMenus, ThePanesKeysTheMenuNamesReachThePaneOnce) {
    QTest::keyClicks(script, "one");
    QTest::keyClick(script, Qt::Key_Return);
    QTest::keyClicks(script, "two");
    std::vector<std::unique_ptr<QSignalSpy>> chosen;
    for (const char* item : {"&Undo", "Cu&t", "&Copy", "&Paste", "De&lete", "Select &All"}) {
        chosen.push_back(std::make_unique<QSignalSpy>(Item("&Edit", item), &QAction::triggered));
    }
    const struct {
        const char* key;
        Qt::Key code;
        Qt::KeyboardModifiers modifiers;
        const char* after;  // the script, '|' at the caret, '^' at the anchor
    } keys[] = {
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, "one\n|"},  // one edit back, not two
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, "^one\n|"},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, "^one\n|"},
        {"Ctrl+X", Qt::Key_X, Qt::ControlModifier, "|"},
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, "one\n|"},  // pasted once
        {"Ctrl+V again", Qt::Key_V, Qt::ControlModifier, "one\none\n|"},
        {"Left", Qt::Key_Left, Qt::NoModifier, "one\none|\n"},
        {"Del", Qt::Key_Delete, Qt::NoModifier, "one\none|"},  // one character, not two
    };
    for (const auto& k : keys) {
        QTest::keyClick(script, k.code, k.modifiers);
        EXPECT_EQ(marked::Marked(script->PlainText(), script->Position(), script->Anchor()),
                  QString(k.after))
            << k.key;
    }
    EXPECT_EQ(QApplication::clipboard()->text(), "one\n");
    for (const auto& spy : chosen) EXPECT_EQ(spy->count(), 0);
    // Not while the keyboard is in the menu bar either.
    QTest::keyPress(script, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(script, Qt::Key_Alt, Qt::AltModifier);
    ASSERT_TRUE(Bar()->hasFocus());
    QTest::keyClick(Bar(), Qt::Key_Z, Qt::ControlModifier);
    for (const auto& spy : chosen) EXPECT_EQ(spy->count(), 0);
    CloseMenu();
    EXPECT_EQ(script->PlainText(), "one\none");
}

TEST_F(QtMenus, AltAndAMenusLetterOpenItFromEveryPane) {
    const struct {
        const char* pane;
        Qt::Key letter;
        const char* menu;
    } cases[] = {
        {"Text", Qt::Key_F, "&File"},   {"Text", Qt::Key_E, "&Edit"},   {"Text", Qt::Key_R, "&Run"},
        {"Text", Qt::Key_H, "&Help"},   {"Result", Qt::Key_E, "&Edit"}, {"Log", Qt::Key_R, "&Run"},
        {"Stacks", Qt::Key_H, "&Help"}, {"Run", Qt::Key_F, "&File"},
    };
    for (const auto& c : cases) {
        QWidget* pane = Find<QWidget>(c.pane);
        pane->setFocus();
        QMenu* menu = OpenMenu(c.letter);
        ASSERT_NE(menu, nullptr) << c.pane << " " << c.menu;
        EXPECT_EQ(menu->title(), c.menu) << c.pane;
        CloseMenu();
        EXPECT_EQ(window->focusWidget(), pane) << c.pane;
    }
    EXPECT_EQ(script->PlainText(), "");  // no letter typed
}

TEST_F(QtMenus, AltAlonePutsTheKeyboardInTheMenuBar) {
    QTest::keyClicks(script, "typed");
    QTest::keyPress(script, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(script, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(Bar()->hasFocus());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);  // no menu open yet
    ASSERT_NE(Bar()->activeAction(), nullptr);
    EXPECT_EQ(Bar()->activeAction()->text(), "&File");
    // Right goes on to Edit; Down opens it.
    QTest::keyClick(Bar(), Qt::Key_Right);
    QTest::keyClick(Bar(), Qt::Key_Down);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "&Edit");
    CloseMenu();
    // Alt again without a menu chosen leaves the bar, as Esc does.
    QTest::keyPress(script, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(script, Qt::Key_Alt, Qt::AltModifier);
    ASSERT_TRUE(Bar()->hasFocus());
    QTest::keyPress(Bar(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(Bar(), Qt::Key_Alt, Qt::AltModifier);
    EXPECT_FALSE(Bar()->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), script);
    EXPECT_EQ(script->PlainText(), "typed");
}

TEST_F(QtMenus, ItemsChosenFromTheKeyboardDoWhatTheirKeysDo) {
    // Run: from any pane, the focus back in the script after it.
    for (const char* pane : {"Text", "Log"}) {
        Find<QWidget>(pane)->setFocus();
        const int before = RunTexts();
        Choose(Qt::Key_R, Qt::Key_R);
        EXPECT_EQ(RunTexts(), before + 1) << pane;
        EXPECT_EQ(window->focusWidget(), script) << pane;
    }
    // Find opens the dialog.
    Choose(Qt::Key_E, Qt::Key_F);
    auto* find = window->findChild<QDialog*>("FindDialog");
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    EXPECT_EQ(find->windowTitle(), "Find");
    find->hide();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Help names the keys and the versions in a message box.
    auto asked = Answer(QMessageBox::Ok);
    script->setFocus();
    Choose(Qt::Key_H, Qt::Key_K);
    EXPECT_TRUE(asked->startsWith("New: Ctrl+N\nOpen: Ctrl+O\n")) << asked->toStdString();
    EXPECT_TRUE(asked->contains("\nRun: F5 or Ctrl+Enter\n")) << asked->toStdString();
    EXPECT_TRUE(asked->endsWith("|OK")) << asked->toStdString();
    asked = Answer(QMessageBox::Ok);
    Choose(Qt::Key_H, Qt::Key_A);
    EXPECT_TRUE(asked->startsWith("zalbench ")) << asked->toStdString();
    EXPECT_TRUE(asked->endsWith("\n\nZAL.dll: DLL version GetVersion|OK")) << asked->toStdString();
    // New, with nothing unsaved: no question.
    QTest::keyClicks(script, "typed");
    IDEForm->SavedText = IDEForm->Text->GetText();
    Choose(Qt::Key_F, Qt::Key_N);
    EXPECT_EQ(script->PlainText(), "");
}

TEST_F(QtMenus, F1ShowsTheKeysFromEveryPane) {
    for (const char* pane : {"Text", "Run", "Result", "Log", "Stacks"}) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        Find<QWidget>(pane)->setFocus();
        QMessageBox* shown = nullptr;
        QTimer::singleShot(0, [&] {
            shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!shown) return;
            EXPECT_EQ(shown->windowTitle(), "Keys");
            EXPECT_EQ(shown->icon(), QMessageBox::Information);
            EXPECT_EQ(shown->parentWidget(), window);
            EXPECT_TRUE(shown->text().contains("\nKeys: F1\n"));
            shown->accept();
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        EXPECT_NE(shown, nullptr) << pane;
    }
}

TEST_F(QtEditor, ExitClosesTheWindowAskingFirstAboutUnsavedChanges) {
    QTest::keyClicks(script, "!");
    auto asked = Answer(QMessageBox::Cancel);
    QTest::keyClick(script, Qt::Key_F, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_X);
    EXPECT_EQ(asked->toStdString(), "Save changes to Untitled?|&Save,Cancel,Do&n't Save");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(script->PlainText(), "typed before!");
    asked = Answer(QMessageBox::Discard);
    for (QAction* title : window->findChild<QMenuBar*>()->actions()) {
        for (QAction* item : title->menu()->actions()) {
            if (item->text() == "E&xit") item->trigger();
        }
    }
    EXPECT_FALSE(asked->isEmpty());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Session.instance, nullptr);
}

// --- finding the way in a script ---------------------------------------------

TEST_F(QtWindow, TheGutterNumbersTheLinesInViewAfterScrollsAndEdits) {
    Open();
    auto* text = Find<memo::MemoWidget>("Text");
    QString lines;
    for (int i = 1; i <= 2000; ++i) lines += QString("line %1\n").arg(i);
    text->SetPlainText(lines);
    text->setFocus();
    const struct {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"at the start", [] {}},
        {"Ctrl+End", [&] { QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier); }},
        {"a drag of the scroll bar", [&] { text->verticalScrollBar()->setValue(777); }},
        {"Page Up", [&] { QTest::keyClick(text, Qt::Key_PageUp); }},
        {"lines typed",
         [&] {
             text->Select(text->Text().LineStart(780), text->Text().LineStart(780));
             QTest::keyClick(text, Qt::Key_Return);
             QTest::keyClick(text, Qt::Key_Return);
         }},
        {"an undo", [&] { QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier); }},
        {"a paste of lines",
         [&] {
             QApplication::clipboard()->setText(QString("x\n").repeated(9000));
             QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
         }},
        {"a larger window", [&] { ResizeClient(1200, 800); }},
        {"a larger font",
         [&] {
             QFont font = text->font();
             font.setPixelSize(17);
             text->setFont(font);
         }},
        {"a smaller window", [&] { ResizeClient(600, 400); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        const auto rows = text->GutterRows();
        ASSERT_FALSE(rows.empty());
        // Its first row is the first line in view, and every row stands
        // beside its line, down to the last line in view.
        EXPECT_EQ(rows.front().first, text->verticalScrollBar()->value());
        for (const auto& [line, top] : rows) {
            if (top + text->CaretRect().height() > text->viewport()->height()) break;
            const auto at = text->PositionAt(QPointF(1, top + text->CaretRect().height() / 2.0));
            ASSERT_EQ(text->Text().LineOf(at), line) << "row at " << top;
        }
        const auto visible = text->viewport()->height() / text->CaretRect().height();
        EXPECT_GE(static_cast<int>(rows.size()), std::min<int>(visible, text->Text().LineCount()));
        // As wide as the largest number needs, the text beside it.
        const QString largest = QString::number(text->Text().LineCount());
        EXPECT_GE(text->GutterWidth(), QFontMetrics(text->font()).horizontalAdvance(largest));
        EXPECT_EQ(text->viewport()->geometry().left(), text->GutterWidth() + text->frameWidth());
    }
    // Only the memo of the script has the numbers.
    EXPECT_FALSE(Find<memo::MemoWidget>("Log")->LineNumbers());
}

TEST_F(QtWindow, TheStatusLineTellsTheCaretsPlaceInThePaneWithTheFocus) {
    Open();
    auto* status = Find<QLabel>("Status");
    auto* text = Find<memo::MemoWidget>("Text");
    text->SetPlainText(
        "ab\ncd\n\xC3\xA9"
        "f");
    text->setFocus();
    text->Select(4, 4);
    EXPECT_EQ(status->text(), "Text  Ln 2, Col 2");
    QTest::keyClick(text, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(status->text(), "Text  Ln 2, Col 1, 1 selected");
    QTest::keyClick(text, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(status->text(), "Text  Ln 1, Col 1, 4 selected");  // the line break counts one
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(status->text(), "Text  Ln 3, Col 3");
    QTest::keyClicks(text, "x");
    EXPECT_EQ(status->text(), "Text  Ln 3, Col 4");
    Find<QWidget>("Log")->setFocus();
    EXPECT_EQ(status->text(), "Log  Ln 1, Col 24");  // after the version line
    // What assistive technology reads.
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(status);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->text(QAccessible::Name), "Log  Ln 1, Col 24");
    EXPECT_EQ(status->focusPolicy(), Qt::NoFocus);
}

TEST_F(QtWindow, FindAndReplaceGoThroughTheDialogAndReplaceAllIsOneUndo) {
    Open();
    auto* text = Find<memo::MemoWidget>("Text");
    text->SetPlainText("one two\ntwo three\nTwo");
    text->Select(0, 0);
    text->setFocus();
    QTest::keyClick(text, Qt::Key_F, Qt::ControlModifier);
    auto* dialog = window->findChild<QDialog*>("FindDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Find");
    const auto button = [&](const char* caption) {
        for (auto* each : dialog->findChildren<QPushButton*>()) {
            if (each->text() == caption) return each;
        }
        ADD_FAILURE() << "no button " << caption;
        return static_cast<QPushButton*>(nullptr);
    };
    dialog->findChild<QLineEdit*>("FindWhat")->setText("two");
    const std::pair<memo::MemoWidget::Pos, memo::MemoWidget::Pos> found[] = {
        {4, 7}, {8, 11}, {18, 21}, {4, 7}};
    for (const auto& [from, to] : found) {
        button("&Find Next")->click();
        EXPECT_EQ(std::make_pair(text->Anchor(), text->Position()), std::make_pair(from, to));
    }
    EXPECT_TRUE(Find<QLabel>("Status")->text().endsWith("Passed the end, went on from the start"));
    // The whole text in the tooltip, for a line the label shows shortened.
    EXPECT_EQ(Find<QLabel>("Status")->toolTip(), Find<QLabel>("Status")->text());
    // A match across a line break: places with CR LF, the memo's with LF.
    toolkit::FindRequest across;
    across.what = u"two\r\ntwo";
    IDEForm->FindRequested(across);
    EXPECT_EQ(std::make_pair(text->Anchor(), text->Position()),
              std::make_pair(memo::MemoWidget::Pos{4}, memo::MemoWidget::Pos{11}));
    // F3 and Shift+F3 while the dialog has the keyboard search for what its
    // box holds then: a pattern pasted with a line end finds across lines.
    text->Select(0, 0);
    QTest::keyClick(text, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    auto* what = dialog->findChild<QLineEdit*>("FindWhat");
    QApplication::clipboard()->setText("three\nTwo");
    QTest::keyClick(what, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(what, Qt::Key_F3);
    EXPECT_EQ(std::make_pair(text->Anchor(), text->Position()),
              std::make_pair(memo::MemoWidget::Pos{12}, memo::MemoWidget::Pos{21}));
    what->setText("two");
    QTest::keyClick(what, Qt::Key_F3, Qt::ShiftModifier);  // up, once
    EXPECT_EQ(std::make_pair(text->Anchor(), text->Position()),
              std::make_pair(memo::MemoWidget::Pos{8}, memo::MemoWidget::Pos{11}));
    QTest::keyClick(what, Qt::Key_F3);  // down, as chosen
    EXPECT_EQ(std::make_pair(text->Anchor(), text->Position()),
              std::make_pair(memo::MemoWidget::Pos{18}, memo::MemoWidget::Pos{21}));

    QTest::keyClick(text, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(dialog->windowTitle(), "Replace");
    dialog->findChild<QLineEdit*>("FindWhat")->setText("two");
    dialog->findChild<QLineEdit*>("ReplaceWith")->setText("2");
    button("Replace &All")->click();
    EXPECT_EQ(text->PlainText(), "one 2\n2 three\n2");
    EXPECT_TRUE(Find<QLabel>("Status")->text().endsWith("Replaced 3 matches"));
    text->setFocus();
    QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text->PlainText(), "one two\ntwo three\nTwo");
}

TEST_F(QtWindow, AFailedRunMarksItsLineInTheGutterUntilItIsEdited) {
    Answer("GetLog", "Uncaught ReferenceError\r\n\tat [text]:42\r\n");
    Open();
    auto* text = Find<memo::MemoWidget>("Text");
    QString lines;
    for (int i = 1; i <= 60; ++i) lines += QString("var v%1 = %1;\n").arg(i);
    text->SetPlainText(lines);
    text->Select(0, 0);
    // Go to Failing Line, and F8 with it, greyed out while no line is marked.
    const auto failingLine = [&] {
        for (QAction* action : window->findChildren<QAction*>()) {
            if (action->text() == "Go to &Failing Line") return action->isEnabled();
        }
        ADD_FAILURE() << "no Go to Failing Line";
        return true;
    };
    EXPECT_FALSE(failingLine());
    Find<QPushButton>("Run")->click();
    EXPECT_TRUE(failingLine());
    EXPECT_EQ(text->MarkedLine(), 41);
    const auto rows = text->GutterRows();
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                            [](const auto& row) { return row.first == 41; }));  // in view
    EXPECT_EQ(text->CaretLine(), 0);
    QTest::keyClick(text, Qt::Key_F8);
    EXPECT_EQ(text->CaretLine(), 41);
    QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_Return);  // a line more above it
    EXPECT_EQ(text->MarkedLine(), 42);
    QTest::keyClick(text, Qt::Key_F8);
    QTest::keyClicks(text, "x");
    EXPECT_EQ(text->MarkedLine(), -1);
    EXPECT_FALSE(failingLine());
    Find<QPushButton>("Run")->click();
    EXPECT_EQ(text->MarkedLine(), 41);
    Answer("GetLog", "fine\r\n");
    Find<QPushButton>("Run")->click();
    EXPECT_EQ(text->MarkedLine(), -1);
}

TEST_F(QtWindow, AWindowEndedWithoutClosingGivesItsScriptBackAtTheNextStart) {
    Open();
    auto* script = Find<memo::MemoWidget>("Text");
    QTest::keyClicks(script, "never saved");
    QTest::keyClick(script, Qt::Key_F5, Qt::NoModifier);
    EXPECT_EQ(RunTexts(), 1);
    // Ended from outside: no close, no question, the copy stays.
    application.reset();
    IDEForm = nullptr;
    zal::Close(Session);
    Open();
    script = Find<memo::MemoWidget>("Text");
    EXPECT_EQ(script->PlainText(), "never saved");
    EXPECT_TRUE(
        Find<memo::MemoWidget>("Log")->PlainText().contains("Recovered the unsaved script"));
    // Unsaved: closing asks; Don't Save lets it go, and the copy with it.
    const auto asked = Answer(QMessageBox::Discard);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(asked->isEmpty());
    EXPECT_FALSE(fs::exists(dir.path() / "state" / "zalbench" / "recovery-1.es"));
}

TEST_F(QtWindow, TypedScriptRunsOnAMouseClick) {
    Answer("RunText", "result \xD0\x97");
    Answer("GetLog", "A\r\n\r\nB\r\n");
    Answer("GetVarStack", "v1\r\nv2\r\n");
    Open();
    auto* script = Find<memo::MemoWidget>("Text");
    QTest::keyClicks(script, "x = 1;");
    QTest::keyClick(script, Qt::Key_Return);
    QTest::keyClicks(script, "x");
    QTest::mouseClick(Find<QPushButton>("Run"), Qt::LeftButton);

    const std::string calls = ReadFile(dir.path() / "calls");
    EXPECT_NE(calls.find("\nRunText(\"x = 1;\\r\\nx\", \"\", 1)\nGetLog()\n"), std::string::npos)
        << calls;
    EXPECT_EQ(Find<QLineEdit>("Result")->text(), QString::fromUtf8("result \xD0\x97"));
    EXPECT_EQ(Find<memo::MemoWidget>("Log")->PlainText(), "A\n\nB");
    EXPECT_EQ(Find<memo::MemoWidget>("Stacks")->PlainText(),
              "Var stack:\nv1\nv2\nParam stack:\nGetParamStack\nObject stack:\nGetObjectStack\n"
              "Function stack:\nGetFunctionStack");
}

TEST_F(QtWindow, MemoShowsOneLinePerEntryInOneUpdate) {
    Open();
    TStrings& lines = *IDEForm->Log->Lines;
    auto* log = Find<memo::MemoWidget>("Log");
    IDEForm->Log->Clear();
    lines.Add(u"\n");  // an empty line, not an empty memo
    lines.Add(u"\nB");
    EXPECT_EQ(log->PlainText(), "\nB");
    EXPECT_EQ(log->Text().LineCount(), 2);

    TStringList list;
    for (const char16_t* entry : {u"A", u"\n", u"\nC\r", u"D\nE"}) list.Add(entry);
    QSignalSpy changes(log, &memo::MemoWidget::textChanged);
    lines.AddStrings(list);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(log->PlainText(), "\nB\nA\n\nC\nDE");
    EXPECT_EQ(lines.Count(), 6u);
    EXPECT_EQ(lines[4], u"\nC\r");
}

TEST_F(QtWindow, ExceptionsEscapingAHandlerAreShownAndTheWindowGoesOn) {
    Open();
    QStringList shown;
    auto dismiss = [&] {
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown << box->windowTitle() + "|" + box->text();
            box->accept();
        });
    };
    IDEForm->Run->OnClick = [](TObject*) { throw std::runtime_error("not ours"); };
    dismiss();
    QTest::mouseClick(Find<QPushButton>("Run"), Qt::LeftButton);
    IDEForm->Run->OnClick = [](TObject*) { throw Exception(u"ours"); };
    dismiss();
    QTest::mouseClick(Find<QPushButton>("Run"), Qt::LeftButton);
    EXPECT_EQ(shown, QStringList({"zalbench|", "zalbench|ours"}));

    IDEForm->Run->OnClick = [](TObject* sender) { IDEForm->RunClick(sender); };
    QTest::mouseClick(Find<QPushButton>("Run"), Qt::LeftButton);
    EXPECT_EQ(Find<QLineEdit>("Result")->text(), "RunText");
}

TEST_F(QtWindow, ClosingTheWindowReleasesTheBinding) {
    Open();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(Session.instance, nullptr);
    EXPECT_EQ(Session.library, nullptr);
    const std::string calls = ReadFile(dir.path() / "calls");
    EXPECT_TRUE(calls.ends_with("FreeZALInterface\n")) << calls;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

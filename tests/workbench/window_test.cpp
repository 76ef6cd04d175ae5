// The real Qt window on the offscreen platform, bound to the recording double
// (ctest puts it first in LD_LIBRARY_PATH).
#include <gtest/gtest.h>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "workbench/main.h"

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

class QtWindow : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(dir.path() / "texts");
        setenv("ZAL_DOUBLE_TEXTS", (dir.path() / "texts").c_str(), 1);
        setenv("ZAL_DOUBLE_RECORD", (dir.path() / "calls").c_str(), 1);
    }

    void TearDown() override {
        if (window && window->isVisible()) window->close();
        application.reset();
        IDEForm = nullptr;
    }

    void Answer(const std::string& operation, const std::string& content) {
        WriteFile(dir.path() / "texts" / (operation + ".txt"), content);
    }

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

    // Each control's geometry: Text, Run, Result, Log, Stacks.
    void ExpectGeometry(const std::vector<QRect>& expected) {
        const char* names[] = {"Text", "Run", "Result", "Log", "Stacks"};
        for (size_t i = 0; i < std::size(names); ++i) {
            QWidget* widget = Find<QWidget>(names[i]);
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(widget->geometry(), expected.at(i)) << names[i];
        }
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
    EXPECT_EQ(window->size(), QSize(868, 532));
    EXPECT_EQ(window->palette().color(QPalette::Window), window->palette().color(QPalette::Button));
    EXPECT_EQ(QFontInfo(window->font()).pixelSize(), 11);
    EXPECT_EQ(window->font().family(), "Tahoma");  // asked for; the system may substitute

    ExpectGeometry(kDesigned);
    for (const char* name : {"Text", "Log", "Stacks"}) {
        auto* memo = Find<QPlainTextEdit>(name);
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn) << name;
        EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn) << name;
        EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap) << name;
    }
    EXPECT_EQ(Find<QPushButton>("Run")->text(), "Run");
    EXPECT_EQ(Find<QPushButton>("Run")->toolTip(), "Run the script (Ctrl+Enter, F5)");
    EXPECT_TRUE(Find<QLineEdit>("Result")->text().isEmpty());
    EXPECT_TRUE(Find<QPlainTextEdit>("Text")->toPlainText().isEmpty());
    EXPECT_EQ(Find<QPlainTextEdit>("Log")->toPlainText(), " DLL version GetVersion");
}

TEST_F(QtWindow, ControlsFollowTheWindowSizeDownToTheMinimum) {
    Open();
    EXPECT_EQ(window->minimumSize(), QSize(868, 532));
    window->resize(1200, 800);
    ExpectGeometry(kAt1200x800);
    window->resize(500, 300);
    EXPECT_EQ(window->size(), QSize(868, 532));
    ExpectGeometry(kDesigned);
}

// Run by ctest with QT_SCALE_FACTOR=2: a screen of twice 96 dots per inch.
TEST_F(QtWindow, AtTwiceTheDotsPerInchEverythingScales) {
    if (qgetenv("QT_SCALE_FACTOR") != "2") GTEST_SKIP() << "needs QT_SCALE_FACTOR=2";
    Open();
    EXPECT_EQ(window->devicePixelRatio(), 2.0);
    EXPECT_EQ(window->size(), QSize(868, 532));
    EXPECT_EQ(window->grab().size(), QSize(2 * 868, 2 * 532));  // device pixels
    ExpectGeometry(kDesigned);
    window->resize(1200, 800);
    ExpectGeometry(kAt1200x800);
    window->resize(500, 300);
    EXPECT_EQ(window->grab().size(), QSize(2 * 868, 2 * 532));
    ExpectGeometry(kDesigned);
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
        auto* memo = Find<QPlainTextEdit>(name);
        memo->setPlainText("\tX");
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(0);
        memo->setTextCursor(cursor);
        const int before = memo->cursorRect().left();
        cursor.setPosition(1);
        memo->setTextCursor(cursor);
        const double tab = memo->cursorRect().left() - before;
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

TEST_F(QtWindow, LogAndStacksEndWithTheirLastLineInView) {
    std::string lines;
    for (int i = 0; i < 10000; ++i) lines += "line " + std::to_string(i) + "\r\n";
    Answer("GetLog", lines + "Uncaught Error: the last line");
    Answer("GetFunctionStack", lines + "last()");
    Open();
    QTest::mouseClick(Find<QPushButton>("Run"), Qt::LeftButton);
    for (const char* name : {"Log", "Stacks"}) {
        auto* memo = Find<QPlainTextEdit>(name);
        const QScrollBar* bar = memo->verticalScrollBar();
        EXPECT_GT(bar->maximum(), 0) << name;
        EXPECT_EQ(bar->value(), bar->maximum()) << name;
        EXPECT_TRUE(memo->textCursor().atEnd()) << name;
        EXPECT_TRUE(memo->viewport()->rect().contains(memo->cursorRect())) << name;
    }
}

TEST_F(QtWindow, KeysRunTheScriptOnceAndTheFocusComesBackToText) {
    Open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* script = Find<QPlainTextEdit>("Text");
    script->setPlainText("first line\nsecond line");
    QTextCursor selection = script->textCursor();
    selection.setPosition(3);
    selection.setPosition(14, QTextCursor::KeepAnchor);
    script->setTextCursor(selection);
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
    EXPECT_EQ(script->toPlainText(), "first line\nsecond line");
    EXPECT_EQ(script->textCursor().anchor(), 3);
    EXPECT_EQ(script->textCursor().position(), 14);
    EXPECT_EQ(RunTexts(), 7);
    // Enter in Text is still a line break.
    QTest::keyClick(script, Qt::Key_Return);
    EXPECT_EQ(RunTexts(), 7);
    EXPECT_EQ(script->toPlainText(), "fir\nond line");
}

TEST_F(QtWindow, TheBusyCursorIsTheWaitCursorUntilItEnds) {
    const auto toolkit = toolkit::NewApp();
    toolkit->SetBusy(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    toolkit->SetBusy(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(QtWindow, TabMovesThroughTheControlsInOrder) {
    Open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    Find<QWidget>("Text")->setFocus();
    QString order = QApplication::focusWidget()->objectName();
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order += " " + QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(order, "Text Run Result Log Stacks Text");
}

TEST_F(QtWindow, TypedScriptRunsOnAMouseClick) {
    Answer("RunText", "result \xD0\x97");
    Answer("GetLog", "A\r\n\r\nB\r\n");
    Answer("GetVarStack", "v1\r\nv2\r\n");
    Open();
    auto* script = Find<QPlainTextEdit>("Text");
    QTest::keyClicks(script, "x = 1;");
    QTest::keyClick(script, Qt::Key_Return);
    QTest::keyClicks(script, "x");
    QTest::mouseClick(Find<QPushButton>("Run"), Qt::LeftButton);

    const std::string calls = ReadFile(dir.path() / "calls");
    EXPECT_NE(calls.find("\nRunText(\"x = 1;\\r\\nx\", \"\", 1)\nGetLog()\n"), std::string::npos)
        << calls;
    EXPECT_EQ(Find<QLineEdit>("Result")->text(), QString::fromUtf8("result \xD0\x97"));
    EXPECT_EQ(Find<QPlainTextEdit>("Log")->toPlainText(), "A\n\nB");
    EXPECT_EQ(Find<QPlainTextEdit>("Stacks")->toPlainText(),
              "Var stack:\nv1\nv2\nParam stack:\nGetParamStack\nObject stack:\nGetObjectStack\n"
              "Function stack:\nGetFunctionStack");
}

TEST_F(QtWindow, MemoShowsOneLinePerEntryInOneUpdate) {
    Open();
    TStrings& lines = *IDEForm->Log->Lines;
    auto* log = Find<QPlainTextEdit>("Log");
    IDEForm->Log->Clear();
    lines.Add(u"\n");  // an empty line, not an empty memo
    lines.Add(u"\nB");
    EXPECT_EQ(log->toPlainText(), "\nB");
    EXPECT_EQ(log->document()->blockCount(), 2);

    TStringList list;
    for (const char16_t* entry : {u"A", u"\n", u"\nC\r", u"D\nE"}) list.Add(entry);
    QSignalSpy changes(log->document(), &QTextDocument::contentsChange);
    lines.AddStrings(list);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(log->toPlainText(), "\nB\nA\n\nC\nDE");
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

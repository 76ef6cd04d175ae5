// The Qt window's tests (window_test.h), in one program with the files
// beside it: the window itself, its geometry, looks, keys and outputs.
#include "tests/workbench/window_test.h"

namespace window_test {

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
    OpenActive();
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
    OpenActive();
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
    OpenActive();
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
    OpenActive();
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

}  // namespace window_test

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

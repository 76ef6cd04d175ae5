// The Qt window's tests (window_test.h). Finding the way in a script: the
// gutter, the status line, find and replace, the marked line; the recovery
// copy, a click of Run, exceptions and closing.
#include "tests/workbench/window_test.h"

namespace window_test {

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

}  // namespace window_test

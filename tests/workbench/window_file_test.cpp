// The Qt window's tests (window_test.h). The script as a file: open, save,
// drops, unsaved changes, the memory a file costs, Ctrl+G.
#include "tests/workbench/window_test.h"

namespace window_test {

// --- the script as a file -----------------------------------------------------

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

}  // namespace window_test

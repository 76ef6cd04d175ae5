// The Qt window's tests (window_test.h). The menu bar: its items and keys,
// the greyed items, the commands on the pane with the focus, help, Exit.
#include "tests/workbench/window_test.h"

namespace window_test {

// --- the menu bar --------------------------------------------------------------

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

}  // namespace window_test

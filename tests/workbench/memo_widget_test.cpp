// The memo's editor widget on its own, on the offscreen platform: the keys
// as Qt's editors take them, undo, the clipboard, the mouse, a read-only
// memo, and where characters are placed on lines short and long.
#include "workbench/qt/memo_widget.h"
#include "tests/workbench/marked_text.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Failures show texts as texts.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using memo::MemoWidget;
using Pos = MemoWidget::Pos;

// One step for Press. With typed set, key and modifiers go unused, so the Qt::Key_A in {Qt::Key_A,
// {}, "ab c"} just fills its place; with typed null, the key is clicked with its modifiers.
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    const char* typed = nullptr;  // text typed instead of a key
};

// The fixture behind the tests: a shown, focused editor, with Show and Shown turning marked text
// into widget state and back, so that a test states text, caret and anchor in one string.
// GoogleTest builds a new fixture for each test, so no text or undo history passes from one test
// to another.
class Memo : public testing::Test {
protected:
    void SetUp() override {
        memo = std::make_unique<MemoWidget>();
        memo->resize(400, 200);
        memo->SetWantTabs(true);
        memo->show();
        memo->setFocus();
    }

    // The text with '|' where the caret is and '^' where the anchor is when
    // something is selected.
    QString Shown() const {
        return marked::Marked(memo->PlainText(), memo->Position(), memo->Anchor());
    }

    // Sets the text from the same form.
    void Show(const QString& text) {
        // SetPlainText is itself an edit that undo takes back, so the history is cleared after it;
        // otherwise Ctrl+Z in a test could bring back the text from before. The selection comes
        // last because its positions count in the new text.
        const marked::Unmarked start = marked::Unmark(text);
        memo->SetPlainText(start.text);
        memo->ClearUndo();
        memo->Select(start.anchor, start.caret);
    }

    // Sends the keys in order to the widget itself, so they take the same path as a user's.
    // Nothing is checked here; callers compare Shown() or PlainText() afterwards.
    void Press(const std::vector<Key>& keys) {
        for (const Key& key : keys) {
            // A null typed gives a null QString, so the conversion can stand before the test for
            // null.
            const QString typed = QString::fromUtf8(key.typed);
            // Latin-1 and UTF-8 bytes agree just for ASCII, so this comparison picks out ASCII
            // text. A letter such as U+0436 is two bytes in UTF-8 but becomes a single '?' in
            // Latin-1, and goes to the next branch.
            if (key.typed && typed.toLatin1() == key.typed) {
                // One press and release per character, so a typed word reaches the widget as a run
                // of separate edits, which the undo test relies on.
                QTest::keyClicks(memo.get(), typed);
            } else if (key.typed) {
                // Beyond ASCII, one key for the whole text, as an input
                // method or a keyboard layout gives it.
                QTest::sendKeyEvent(QTest::Press, memo.get(), Qt::Key_unknown, typed, {});
                QTest::sendKeyEvent(QTest::Release, memo.get(), Qt::Key_unknown, typed, {});
            } else {
                QTest::keyClick(memo.get(), key.key, key.modifiers);
            }
        }
    }

    // Destroyed with the fixture while RUN_ALL_TESTS is still running, so before the QApplication
    // in main, which widgets must not outlive.
    std::unique_ptr<MemoWidget> memo;
};

const auto Ctrl = Qt::ControlModifier;
const auto Shift = Qt::ShiftModifier;

TEST_F(Memo, KeysEditAndMoveAsInQtsEditors) {
    // Each row is a text in marked form, the keys, and the marked text expected after them. In the
    // surrogate row, Right passes both halves of the emoji, Delete takes the b, Left goes back
    // over both halves and Backspace takes the a, leaving the caret before the emoji. In the Up
    // and Down row, column 4 is cut to 1 on the line "x" and comes back as 4 on the line below.
    const struct {
        const char* what;
        const char* before;
        std::vector<Key> keys;
        const char* after;
    } cases[] = {
        {"typing", "|", {{Qt::Key_A, {}, "ab c"}}, "ab c|"},
        {"Enter and Shift+Enter break the line",
         "a|b",
         {{Qt::Key_Return}, {Qt::Key_Return, Shift}, {Qt::Key_Enter, Qt::KeypadModifier}},
         "a\n\n\n|b"},
        {"Tab", "a|", {{Qt::Key_Tab}}, "a\t|"},
        {"Backspace and Delete", "ab|cd", {{Qt::Key_Backspace}, {Qt::Key_Delete}}, "a|d"},
        {"Backspace at the start joins lines", "a\n|b", {{Qt::Key_Backspace}}, "a|b"},
        {"typing replaces the selection", "a^bc|d", {{Qt::Key_X, {}, "x"}}, "ax|d"},
        {"Backspace deletes the selection", "a^bc|d", {{Qt::Key_Backspace}}, "a|d"},
        {"Left and Right end a selection at its edge", "a^bc|d", {{Qt::Key_Left}}, "a|bcd"},
        {"Right ends it at the other", "a|bc^d", {{Qt::Key_Right}}, "abc|d"},
        {"Shift+Right selects", "|abc", {{Qt::Key_Right, Shift}, {Qt::Key_Right, Shift}}, "^ab|c"},
        {"Home and End",
         "ab|c\nd",
         {{Qt::Key_Home}, {Qt::Key_X, {}, "x"}, {Qt::Key_End}},
         "xabc|\nd"},
        {"Ctrl+Home and Ctrl+End", "a\nb|\nc", {{Qt::Key_End, Ctrl}}, "a\nb\nc|"},
        {"Shift+Ctrl+Home selects to the start", "a\nb|", {{Qt::Key_Home, Ctrl | Shift}}, "|a\nb^"},
        {"Up and Down keep the column through a short line",
         "abcd|\nx\nabcdef",
         {{Qt::Key_Down}, {Qt::Key_Down}},
         "abcd\nx\nabcd|ef"},
        {"Up on the first line stays", "a^b|c", {{Qt::Key_Up}}, "a^b|c"},
        {"Shift+Up there selects to the start", "ab|c", {{Qt::Key_Up, Shift}}, "|ab^c"},
        {"Shift+Down on the last line to the end", "a|bc", {{Qt::Key_Down, Shift}}, "a^bc|"},
        {"Ctrl+Right goes to the next word",
         "|foo bar(x)",
         {{Qt::Key_Right, Ctrl}, {Qt::Key_Right, Ctrl}, {Qt::Key_Right, Ctrl}},
         "foo bar(|x)"},
        {"Ctrl+Left to the previous one", "foo bar|", {{Qt::Key_Left, Ctrl}}, "foo |bar"},
        {"Ctrl+Backspace deletes a word back", "foo bar|", {{Qt::Key_Backspace, Ctrl}}, "foo |"},
        {"Ctrl+Delete a word on", "|foo bar", {{Qt::Key_Delete, Ctrl}}, "|bar"},
        {"Ctrl+A selects all", "a|b\nc", {{Qt::Key_A, Ctrl}}, "^ab\nc|"},
        {"a pair of surrogates is one character",
         "a|\xF0\x9F\x98\x80"
         "b",
         {{Qt::Key_Right}, {Qt::Key_Delete}, {Qt::Key_Left}, {Qt::Key_Backspace}},
         "|\xF0\x9F\x98\x80"},
        {"a mark goes with its letter", "|e\xCC\x81x", {{Qt::Key_Right}}, "e\xCC\x81|x"},
        {"Esc changes nothing", "a^b|", {{Qt::Key_Escape}}, "a^b|"},
        {"Ctrl with a letter types nothing", "a|", {{Qt::Key_B, Ctrl}}, "a|"},
    };
    // The rows share one widget; Show gives each its own text, selection and empty undo history. A
    // failed row doesn't stop the rest, and its what names it in the output.
    for (const auto& c : cases) {
        Show(QString::fromUtf8(c.before));
        Press(c.keys);
        EXPECT_EQ(Shown(), QString::fromUtf8(c.after)) << c.what;
    }
}

TEST_F(Memo, UndoTakesBackTypingAsOneEditPerLineAndRedoGivesItBack) {
    // Three undo steps come of this typing: "one two", the line break, and "three". The first
    // Ctrl+Z takes "three", the next two the break and "one two", and three redos bring them back
    // in the same order.
    Show("|");
    Press({{Qt::Key_A, {}, "one two"}, {Qt::Key_Return}, {Qt::Key_A, {}, "three"}});
    EXPECT_EQ(Shown(), "one two\nthree|");
    Press({{Qt::Key_Z, Ctrl}});
    EXPECT_EQ(Shown(), "one two\n|");
    Press({{Qt::Key_Z, Ctrl}, {Qt::Key_Z, Ctrl}});
    EXPECT_EQ(Shown(), "|");
    Press({{Qt::Key_Z, Ctrl | Shift}, {Qt::Key_Z, Ctrl | Shift}, {Qt::Key_Z, Ctrl | Shift}});
    EXPECT_EQ(Shown(), "one two\nthree|");

    // A run of Backspace goes back as one; Delete elsewhere starts anew.
    Press({{Qt::Key_Backspace}, {Qt::Key_Backspace}, {Qt::Key_Home}, {Qt::Key_Delete}});
    // Two Backspaces leave "thr", Home goes before the t and Delete takes it.
    EXPECT_EQ(Shown(), "one two\n|hr");
    Press({{Qt::Key_Z, Ctrl}});
    // Undoing the Delete puts the t back with the caret after it, not before it where Delete was
    // pressed.
    EXPECT_EQ(Shown(), "one two\nt|hr");
    Press({{Qt::Key_Z, Ctrl}});
    // One undo returns both letters, since the two Backspaces were joined into one edit.
    EXPECT_EQ(Shown(), "one two\nthree|");
    // A new edit forgets what could be redone.
    Press({{Qt::Key_A, {}, "!"}, {Qt::Key_Z, Ctrl | Shift}});
    // The redo does nothing: typing "!" dropped the undone Backspaces and Delete, so the text
    // keeps its new end.
    EXPECT_EQ(Shown(), "one two\nthree!|");

    // The whole text replaced is one edit too, which nothing copies.
    memo->SetPlainText("new");
    // Setting the text puts the caret at its start, with nothing selected.
    EXPECT_EQ(Shown(), "|new");
    Press({{Qt::Key_Z, Ctrl}});
    EXPECT_EQ(memo->PlainText(), "one two\nthree!");
    // With the history gone, the Ctrl+Z that follows has nothing to take back and the text must
    // stay as it is.
    memo->ClearUndo();
    Press({{Qt::Key_Z, Ctrl}});
    EXPECT_EQ(memo->PlainText(), "one two\nthree!");
}

TEST_F(Memo, TheClipboardTakesAndGivesTheSelection) {
    Show("a^b\nc|d");
    Press({{Qt::Key_C, Ctrl}});
    // A selection over a line break is copied with '\n' between the lines.
    EXPECT_EQ(QApplication::clipboard()->text(), "b\nc");
    Press({{Qt::Key_X, Ctrl}});
    EXPECT_EQ(Shown(), "a|d");
    // Line ends pasted become the text's own; U+2028 stays a character.
    QApplication::clipboard()->setText(QString::fromUtf8("1\r\n2\r3\xE2\x80\xA8"));
    Press({{Qt::Key_V, Ctrl}});
    // Both "\r\n" and a lone '\r' become one '\n', so the paste adds two line breaks.
    EXPECT_EQ(Shown(), QString::fromUtf8("a1\n2\n3\xE2\x80\xA8|d"));
    Press({{Qt::Key_Z, Ctrl}});
    // The paste, line breaks included, is undone in one step.
    EXPECT_EQ(Shown(), "a|d");
    Press({{Qt::Key_Insert, Shift}});
    // Shift+Insert pastes as Ctrl+V does. Three lines, not four, show that U+2028 doesn't count as
    // a line break.
    EXPECT_EQ(memo->Text().LineCount(), 3);
}

// What a menu asks of the memo is what its keys do: the same text, caret,
// clipboard, edits told and undo step.
TEST_F(Memo, TheEditCommandsAreTheKeysEdits) {
    const struct {
        const char* what;
        Key key;
        std::function<void()> command;
        const char* after;
        const char* clipboard;
        int edits;
    } cases[] = {
        {"Undo", {Qt::Key_Z, Ctrl}, [&] { memo->Undo(); }, "ab|cd", "p", 1},
        {"Cut", {Qt::Key_X, Ctrl}, [&] { memo->Cut(); }, "a|cd", "bx", 1},
        {"Copy", {Qt::Key_C, Ctrl}, [&] { memo->Copy(); }, "a|bx^cd", "bx", 0},
        {"Paste", {Qt::Key_V, Ctrl}, [&] { memo->Paste(); }, "ap|cd", "p", 1},
        {"DeleteSelection", {Qt::Key_Delete}, [&] { memo->DeleteSelection(); }, "a|cd", "p", 1},
        {"SelectAll", {Qt::Key_A, Ctrl}, [&] { memo->SelectAll(); }, "^abxcd|", "p", 0},
    };
    for (const auto& c : cases) {
        QStringList results;
        for (const bool byKey : {true, false}) {
            // "x" typed, then "bx" selected backwards.
            Show("ab|cd");
            Press({{Qt::Key_X, {}, "x"}, {Qt::Key_Left, Shift}, {Qt::Key_Left, Shift}});
            QApplication::clipboard()->setText("p");
            int edits = 0;
            const auto told = QObject::connect(memo.get(), &MemoWidget::edited, [&] { ++edits; });
            byKey ? Press({c.key}) : c.command();
            QObject::disconnect(told);
            EXPECT_EQ(Shown(), c.after) << c.what << (byKey ? " by its key" : "");
            EXPECT_EQ(QApplication::clipboard()->text(), c.clipboard) << c.what;
            EXPECT_EQ(edits, c.edits) << c.what << (byKey ? " by its key" : "");
            // Then one undo.
            Press({{Qt::Key_Z, Ctrl}});
            results << Shown();
        }
        EXPECT_EQ(results[1], results[0]) << c.what << " then Ctrl+Z";
    }
}

TEST_F(Memo, UndoIsThereAfterAnEditAndNeverInAReadOnlyMemo) {
    Show("ab|");
    EXPECT_FALSE(memo->CanUndo());
    Press({{Qt::Key_X, {}, "x"}});
    EXPECT_TRUE(memo->CanUndo());
    memo->SetReadOnly(true);
    EXPECT_FALSE(memo->CanUndo());
    QApplication::clipboard()->setText("p");
    memo->Select(0, 1);
    for (const auto& command : std::vector<std::function<void()>>{
             [&] { memo->Undo(); }, [&] { memo->Cut(); }, [&] { memo->Paste(); },
             [&] { memo->DeleteSelection(); }}) {
        command();
        EXPECT_EQ(Shown(), "^a|bx");
    }
    memo->SetReadOnly(false);
    memo->Undo();
    EXPECT_EQ(memo->PlainText(), "ab");
    EXPECT_FALSE(memo->CanUndo());
    memo->SetPlainText("whole");  // one edit too
    EXPECT_TRUE(memo->CanUndo());
}

TEST_F(Memo, AReadOnlyMemoSelectsCopiesAndChoosesLinesButTakesNoEdit) {
    std::vector<std::u16string> chosen;
    // The callback gets a view of the line, so the test keeps its own copy to compare after the
    // call has returned.
    memo->onLineChosen = [&](std::u16string_view line) { chosen.emplace_back(line); };
    Show("first\nsec|ond");
    memo->SetReadOnly(true);
    QApplication::clipboard()->setText("pasted");
    // Each way of editing is tried in turn: typing, deleting, Tab, paste, cut and undo. The
    // clipboard was filled first so that the paste has something to insert.
    Press({{Qt::Key_A, {}, "typed"},
           {Qt::Key_Backspace},
           {Qt::Key_Delete},
           {Qt::Key_Tab},
           {Qt::Key_V, Ctrl},
           {Qt::Key_X, Ctrl},
           {Qt::Key_Z, Ctrl}});
    EXPECT_EQ(memo->PlainText(), "first\nsecond");
    Press({{Qt::Key_Home, Ctrl}, {Qt::Key_End, Shift}, {Qt::Key_C, Ctrl}});
    // Moving and selecting still work when read-only, and the copy replaces what Ctrl+X or the
    // test left on the clipboard.
    EXPECT_EQ(QApplication::clipboard()->text(), "first");
    Press({{Qt::Key_Down}, {Qt::Key_Return}});
    // Return reports the caret's line through onLineChosen where an editable memo would break the
    // line. The text comes without its line break.
    EXPECT_EQ(chosen, std::vector<std::u16string>{u"second"});
    // The program still writes it.
    memo->AppendAtEnd(u"\nthird");
    // Read-only stops the user's edits, not calls from the program.
    EXPECT_EQ(memo->PlainText(), "first\nsecond\nthird");
}

TEST_F(Memo, TheMouseSetsTheCaretSelectsAndChoosesTheLine) {
    std::vector<std::u16string> chosen;
    memo->onLineChosen = [&](std::u16string_view line) { chosen.emplace_back(line); };
    Show("|alpha beta\ngamma");
    const QPoint inBeta = memo->RectAt(8).center() + QPoint(1, 0);
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, inBeta);
    EXPECT_EQ(Shown(), "alpha be|ta\ngamma");
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      memo->RectAt(13).center());
    EXPECT_EQ(Shown(), "alpha be^ta\nga|mma");
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton, {}, inBeta);
    EXPECT_EQ(Shown(), "alpha ^beta|\ngamma");
    EXPECT_EQ(chosen, std::vector<std::u16string>{u"alpha beta"});
    // A drag after a double-click goes by words, either way, to the nearer
    // edge of the word under the pointer, as in Qt's editors.
    const auto dragTo = [&](Pos at) {
        QMouseEvent move(QEvent::MouseMove, memo->RectAt(at).center(),
                         memo->viewport()->mapToGlobal(memo->RectAt(at).center()), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo->viewport(), &move);
    };
    QMouseEvent press(QEvent::MouseButtonDblClick, inBeta, memo->viewport()->mapToGlobal(inBeta),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo->viewport(), &press);
    dragTo(13);
    EXPECT_EQ(Shown(), "alpha ^beta\n|gamma");
    dragTo(14);
    EXPECT_EQ(Shown(), "alpha ^beta\ngamma|");
    dragTo(1);
    EXPECT_EQ(Shown(), "|alpha beta^\ngamma");
    QTest::mouseRelease(memo->viewport(), Qt::LeftButton, {}, memo->RectAt(1).center());
    // Below the last line: the last line.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {},
                      QPoint(2, memo->viewport()->height() - 2));
    EXPECT_EQ(memo->CaretLine(), 1);
}

TEST_F(Memo, EveryPositionOfShortAndLongLinesIsFoundWhereItIsDrawn) {
    // A short line laid out by Qt, and lines long enough to be measured
    // character by character, with tabs, wide and joined characters.
    const QString pieces[] = {QString::fromUtf8("a\tW\xD0\xB6 \xF0\x9F\x98\x80 e\xCC\x81 "),
                              QString::fromUtf8("xy\t\xE2\x80\xA8\x01 ")};
    // The first round uses the first piece alone, 11 UTF-16 units. The second joins 200 of each
    // piece, 11 and 6 units, for a line of 3400.
    for (const int repeat : {1, 400}) {
        QString line;
        for (int i = 0; i < repeat; ++i) line += pieces[i % 2];
        Show("|" + line + "\nnext");
        // The stops are gathered by pressing Right, so they are the positions a caret can take:
        // none falls inside a surrogate pair or between a letter and its combining mark. The loop
        // ends at the line's end, before Right would go on to "next".
        std::vector<Pos> stops{0};
        for (Pos at = 0; at < line.size();) {
            QTest::keyClick(memo.get(), Qt::Key_Right);
            at = memo->Position();
            stops.push_back(at);
        }
        int previousX = -1;
        for (const Pos at : stops) {
            memo->Select(at, at);
            // The rectangle is in viewport coordinates, which is why the scroll offset is added
            // for the place along the line but left out for PositionAt.
            const QRect caret = memo->CaretRect();
            // Left to right along the line, wherever the view is.
            const int x = caret.left() + memo->horizontalScrollBar()->value();
            EXPECT_GE(x, previousX) << repeat << " at " << at;
            previousX = x;
            // Half a pixel right of the caret is still nearer to this stop than to the next, so
            // the way from position to place and back must return the same position.
            EXPECT_EQ(memo->PositionAt(QPointF(caret.left() + 0.5, caret.center().y())), at)
                << repeat << " at " << at;
        }
    }
}

// A line whose glyphs come from a taller fallback font keeps its row: its
// selection covers its row and no more, and the text of the next row shows.
TEST_F(Memo, ALineOfFallbackGlyphsStaysInItsRow) {
    Show(QString::fromUtf8("|a \xF0\x9F\x98\x80\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7 b\n\nnext"));
    memo->Select(0, memo->Text().LineEnd(0));
    memo->clearFocus();
    const QImage picture = memo->viewport()->grab().toImage();
    const QColor highlight = memo->palette().color(QPalette::Highlight);
    const int row = memo->CaretRect().height();
    const int top = memo->RectAt(0).top();
    // Stays -1 if no pixel has the highlight colour. The ASSERT below then fails, where the last
    // check alone would pass with nothing drawn.
    int lowest = -1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixelColor(x, y) == highlight) lowest = std::max(lowest, y);
        }
    }
    ASSERT_GE(lowest, 0) << "no selection drawn";
    // The row covers top to top + row - 1, so a highlighted pixel at top + row is already in the
    // row below. The line there is empty, so nothing else covers an overrun.
    EXPECT_LT(lowest, top + row);
}

TEST_F(Memo, ALongLineEditedIsPlacedAsIfItWereNew) {
    QString line;
    while (line.size() < 30000) line += QString::fromUtf8("ab\tW\xD0\xB6 \xF0\x9F\x98\x80 ");
    Show("|" + line);
    // Puts the caret at a position and types there, as separate key clicks. The calls go from the
    // line's end towards its start, so no edit shifts the position used by the next.
    const auto typeAt = [&](Pos at, const char* typed) {
        memo->Select(at, at);
        QTest::keyClicks(memo.get(), QString::fromUtf8(typed));
    };
    typeAt(line.size(), "end");
    typeAt(15000, "\tmiddle");
    typeAt(3, "x");
    // The edits at 3 and 15000 put 1 and 7 characters before this place, so 20001 is 19993 in the
    // first line. That is 4 units into a nine-unit piece, just after a W, which Backspace takes
    // and undo puts back.
    memo->Select(20001, 20001);
    QTest::keyClick(memo.get(), Qt::Key_Backspace);
    QTest::keyClick(memo.get(), Qt::Key_Z, Ctrl);
    // Has the same text and size but never saw the edits, so its places come from the text alone
    // and are the measure for the edited widget.
    MemoWidget fresh;
    fresh.resize(memo->size());
    fresh.SetPlainText(memo->PlainText());
    const auto x = [](MemoWidget& widget, Pos at) {
        widget.Select(at, at);
        return widget.CaretRect().left() + widget.horizontalScrollBar()->value();
    };
    // The line is 30017 units, so steps of 97 try 310 positions. As 97 shares no factor with the
    // nine units of a piece, they fall on every offset within one, even between surrogates. ASSERT
    // stops at the first difference, since later ones would mostly repeat it.
    for (Pos at = 0; at <= memo->Text().Size(); at += 97) {
        ASSERT_EQ(x(*memo, at), x(fresh, at)) << at;
    }
}

TEST_F(Memo, TextFromAnInputMethodIsTyped) {
    Show("a|c");
    QInputMethodEvent composing(QStringLiteral("b"), {});
    QApplication::sendEvent(memo.get(), &composing);
    EXPECT_EQ(memo->PlainText(), "ac");  // shown, not yet typed
    // The preedit text of this event is empty, which ends the composing, so the "b" must not be
    // left in the text; the commit string alone is typed.
    QInputMethodEvent committed;
    committed.setCommitString(QString::fromUtf8("\xD0\xB1"));
    QApplication::sendEvent(memo.get(), &committed);
    EXPECT_EQ(Shown(), QString::fromUtf8("a\xD0\xB1|c"));
}

TEST_F(Memo, TheViewFollowsTheCaretAndTheScrollBarsCoverTheText) {
    QString lines;
    for (int i = 0; i < 300; ++i) lines += QString("line %1\n").arg(i);
    lines += QString(3000, u'w');
    Show("|" + lines);
    EXPECT_EQ(memo->verticalScrollBar()->value(), 0);
    QTest::keyClick(memo.get(), Qt::Key_End, Ctrl);
    EXPECT_EQ(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
    EXPECT_GT(memo->horizontalScrollBar()->maximum(), 0);
    // The caret is at the end of the long line, so both scroll bars must have moved for it to be
    // in view.
    EXPECT_TRUE(memo->viewport()->rect().contains(memo->CaretRect()));
    QTest::keyClick(memo.get(), Qt::Key_PageUp);
    EXPECT_TRUE(memo->viewport()->rect().contains(memo->CaretRect()));
    EXPECT_LT(memo->CaretLine(), 300);
    QTest::keyClick(memo.get(), Qt::Key_Home, Ctrl);
    EXPECT_EQ(memo->verticalScrollBar()->value(), 0);
    EXPECT_EQ(memo->horizontalScrollBar()->value(), 0);
}

TEST_F(Memo, AssistiveTechnologyReadsTheTextTheCaretAndTheSelection) {
    Show("first\nse^con|d");
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(memo.get());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->role(), QAccessible::EditableText);
    QAccessibleTextInterface* text = reader->textInterface();
    ASSERT_NE(text, nullptr);
    // Five letters, the line break as one character, and six letters. The caret before the d is at
    // 6 + 5 = 11, and the anchor after "se" at 6 + 2 = 8.
    EXPECT_EQ(text->characterCount(), 12);
    EXPECT_EQ(text->text(0, 12), "first\nsecond");
    EXPECT_EQ(text->cursorPosition(), 11);
    int start = 0, end = 0;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(8, 11));
    text->setCursorPosition(2);
    // Setting the cursor through the interface also drops the selection.
    EXPECT_EQ(Shown(), "fi|rst\nsecond");
    const QRect r = text->characterRect(7);
    // Both calls use screen coordinates, so the rectangle of the e in "second" can be fed straight
    // back. The point is a pixel inside its left edge, at half its height.
    EXPECT_EQ(text->offsetAtPoint(r.topLeft() + QPoint(1, r.height() / 2)), 7);
    memo->SetReadOnly(true);
    // The same interface object answers, so the state must be read from the widget at each call.
    EXPECT_TRUE(reader->state().readOnly);
}

// An assistive client as a screen reader is one: it keeps its own copy of
// the text from the events it is sent, reading each as the subclass its kind
// has, and the caret and selection from theirs.
struct Client {
    // Static because the listener is a plain function with no object to hold the state. The test
    // fills text before the steps; after that, events alone change it.
    static inline QString text;
    static inline int caret = 0, selectionStart = 0, selectionEnd = 0;
    static inline QStringList faults;

    // Applies one event to the copy. Failures are gathered in faults and not asserted here, so the
    // test can go on and compare them all at its end.
    static void Heard(QAccessibleEvent* event) {
        const auto wrong = [&](const char* kind) {
            faults << QString("a %1 event that is not a %2").arg(event->type()).arg(kind);
        };
        switch (event->type()) {
            case QAccessible::TextInserted:
                if (auto* inserted = dynamic_cast<QAccessibleTextInsertEvent*>(event)) {
                    text.insert(inserted->changePosition(), inserted->textInserted());
                } else {
                    wrong("QAccessibleTextInsertEvent");
                }
                break;
            case QAccessible::TextRemoved:
                if (auto* removed = dynamic_cast<QAccessibleTextRemoveEvent*>(event)) {
                    // Checked before the removal, while the copy still holds the text. An event
                    // with the wrong position or the wrong characters would otherwise take out
                    // something else of the same length unnoticed.
                    if (text.mid(removed->changePosition(), removed->textRemoved().size()) !=
                        removed->textRemoved()) {
                        faults << "removed text that was not there";
                    }
                    text.remove(removed->changePosition(), removed->textRemoved().size());
                } else {
                    wrong("QAccessibleTextRemoveEvent");
                }
                break;
            case QAccessible::TextUpdated:
                if (auto* updated = dynamic_cast<QAccessibleTextUpdateEvent*>(event)) {
                    if (text.mid(updated->changePosition(), updated->textRemoved().size()) !=
                        updated->textRemoved()) {
                        faults << "replaced text that was not there";
                    }
                    // A removal and an insertion at the same position in one event; either may
                    // have its own length.
                    text.replace(updated->changePosition(), updated->textRemoved().size(),
                                 updated->textInserted());
                } else {
                    wrong("QAccessibleTextUpdateEvent");
                }
                break;
            case QAccessible::TextCaretMoved:
                if (auto* moved = dynamic_cast<QAccessibleTextCursorEvent*>(event)) {
                    caret = moved->cursorPosition();
                    // A caret event means that nothing is selected any more. A caret that moves
                    // while a selection remains has to be told by the selection event below, which
                    // carries the cursor too.
                    selectionStart = selectionEnd = caret;
                } else {
                    wrong("QAccessibleTextCursorEvent");
                }
                break;
            case QAccessible::TextSelectionChanged:
                if (auto* selected = dynamic_cast<QAccessibleTextSelectionEvent*>(event)) {
                    caret = selected->cursorPosition();
                    selectionStart = selected->selectionStart();
                    selectionEnd = selected->selectionEnd();
                } else {
                    wrong("QAccessibleTextSelectionEvent");
                }
                break;
            default:
                break;
        }
    }
};

TEST_F(Memo, AnAssistiveClientFollowsEveryChangeFromTheEventsItIsSent) {
    MemoWidget::AccessibilityListener() = &Client::Heard;
    Show("first line\nse|cond");
    // The copy starts from the whole text once Show is done. The caret and selection are not set
    // by hand: they come from events alone.
    Client::text = memo->PlainText();
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(memo.get());
    QAccessibleTextInterface* read = reader->textInterface();
    QAccessibleEditableTextInterface* edit = reader->editableTextInterface();
    ASSERT_NE(edit, nullptr);
    // Compares the client's copy with what the interface answers now. With nothing selected, the
    // client's selection must be empty and at its caret, whatever the interface gives as start and
    // end.
    const auto heard = [&](const char* what) {
        EXPECT_EQ(Client::text, read->text(0, read->characterCount())) << what;
        EXPECT_EQ(Client::caret, read->cursorPosition()) << what;
        int start = 0, end = 0;
        read->selection(0, &start, &end);
        EXPECT_EQ(std::make_pair(Client::selectionStart, Client::selectionEnd),
                  memo->HasSelection() ? std::make_pair(start, end)
                                       : std::make_pair(Client::caret, Client::caret))
            << what;
    };
    QApplication::clipboard()->setText(QString::fromUtf8("pasted\n\xF0\x9F\x98\x80"));
    // The steps build on each other. Typing and deleting give "sexyz|ond"; Shift with Left and
    // Home selects back to the line's start, so the "n" replaces "sexyz" and leaves "n|ond" for
    // the paste.
    const struct {
        const char* what;
        std::vector<Key> keys;
    } steps[] = {
        {"typing", {{Qt::Key_A, {}, "xyz"}}},
        {"an emoji typed", {{Qt::Key_A, {}, "\xF0\x9F\x98\x80"}}},
        {"Backspace and Delete", {{Qt::Key_Backspace}, {Qt::Key_Delete}}},
        {"a selection", {{Qt::Key_Left, Shift}, {Qt::Key_Left, Shift}, {Qt::Key_Home, Shift}}},
        {"typing over it", {{Qt::Key_A, {}, "n"}}},
        {"a paste", {{Qt::Key_V, Ctrl}}},
        {"undo and redo", {{Qt::Key_Z, Ctrl}, {Qt::Key_Z, Ctrl}, {Qt::Key_Z, Ctrl | Shift}}},
        {"select all and cut", {{Qt::Key_A, Ctrl}, {Qt::Key_X, Ctrl}}},
        {"a cut undone", {{Qt::Key_Z, Ctrl}}},
    };
    for (const auto& step : steps) {
        Press(step.keys);
        heard(step.what);
    }
    memo->SetPlainText("a new text");
    heard("a new text");
    edit->insertText(2, "fresh ");
    EXPECT_EQ(memo->PlainText(), "a fresh new text");
    edit->replaceText(0, 1, "A");
    // The end is exclusive: 1 to 7 takes the space and "fresh" out of "A fresh new text".
    edit->deleteText(1, 7);
    EXPECT_EQ(memo->PlainText(), "A new text");
    heard("the client's own edits");
    // A read-only memo the program writes, as the log.
    memo->SetReadOnly(true);
    memo->AppendAtEnd(u"\nmore");
    heard("a line added");
    edit->insertText(0, "refused");
    // The client's edits are refused as the user's are, though AppendAtEnd before and Clear after
    // still change the text and must send their events.
    EXPECT_EQ(memo->PlainText(), "A new text\nmore");
    memo->Clear();
    heard("cleared");
    EXPECT_EQ(Client::faults, QStringList());
    // Where characters are, whichever way the line runs, and no position
    // out of range read past the text.
    memo->SetPlainText(QString::fromUtf8("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"));
    // Five letters that run right to left, so a character's end lies left of its start. A width
    // taken as end minus start would come out negative.
    EXPECT_GT(read->characterRect(1).width(), 1);
    // A position past the end is treated as the end, which is 5 here.
    EXPECT_EQ(read->characterRect(std::numeric_limits<int>::max()), read->characterRect(5));
    int start = 0, end = 0;
    // Nothing is compared; the call just has to return for a position far past the text.
    read->attributes(std::numeric_limits<int>::max(), &start, &end);
    // The listener belongs to the class, not to this widget, so it would go on hearing the memos
    // of later tests.
    MemoWidget::AccessibilityListener() = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, whose constructor picks the platform plugin; set later,
    // it would have no effect and the tests would need a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets and the clipboard need the application object, so it is made before the tests run
    // and lives until they have all finished.
    QApplication qt(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

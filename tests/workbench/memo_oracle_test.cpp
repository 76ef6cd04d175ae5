// The memo's editor widget beside QPlainTextEdit, the editor it takes its
// behaviour from: the same keys sent to both in one run, and after each key
// the same text, caret and selection. Where the memo means to differ, the
// case says so and why.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimerEvent>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/workbench/marked_text.h"
#include "workbench/qt/memo_widget.h"

void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using memo::MemoWidget;
using Pos = MemoWidget::Pos;

const auto Ctrl = Qt::ControlModifier;
const auto Shift = Qt::ShiftModifier;

// What an input method sends: text committed in place of a range counted
// from the caret, a preedit, a selection from the start of the caret's line.
struct Im {
    const char* commit = "";
    int start = 0;
    int length = 0;
    const char* preedit = "";
    int selectFrom = -1;
    int selectLength = 0;
};

// A click, a double or triple click, or a drag, in each editor at the same
// place of the text in its own rows (at a position, dx pixels right of its
// caret's place there), or below the last line or in the top margin, or a
// drag out of the view.
struct Mouse {
    enum Kind { Single, Double, Triple, Drag, Below, Above, DoubleDrag, DragOut } kind;
    int at;
    int dx;
    Qt::KeyboardModifiers modifiers;
    int to;
};

// A key, or characters typed one key each, or an input method's event.
struct Key {
    Key(Qt::Key key = Qt::Key_unknown, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
        const char* typed = nullptr)
        : key(key), modifiers(modifiers), typed(typed) {}
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* typed;
    std::optional<Im> im;
    QString text;  // a key's text other than its own (with key code 0, say)
    std::optional<Mouse> mouse;
};

Key Click(Mouse::Kind kind, int at, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int dx = 1) {
    Key key;
    key.mouse = Mouse{kind, at, dx, modifiers, 0};
    return key;
}
Key DragTo(int from, int to, int dx = 1, Mouse::Kind kind = Mouse::Drag) {
    Key key;
    key.mouse = Mouse{kind, from, dx, Qt::NoModifier, to};
    return key;
}

Key Type(const char* typed) { return {Qt::Key_unknown, Qt::NoModifier, typed}; }
Key WithIm(const Im& im) {
    Key key;
    key.im = im;
    return key;
}
Key Commit(const char* commit, int start = 0, int length = 0) {
    return WithIm({commit, start, length, "", -1, 0});
}
Key Preedit(const char* preedit) { return WithIm({"", 0, 0, preedit, -1, 0}); }
Key ImSelect(int from, int length) { return WithIm({"", 0, 0, "", from, length}); }
Key KeyWithText(Qt::Key code, const char* text) {
    Key key(code);
    key.text = QString::fromUtf8(text);
    return key;
}

using marked::Escaped;
using marked::Marked;

class Oracle : public testing::Test {
protected:
    void SetUp() override {
        for (QWidget* editor : {static_cast<QWidget*>(&qt), static_cast<QWidget*>(&memo)}) {
            editor->resize(400, 200);
            editor->show();
        }
        qt.setLineWrapMode(QPlainTextEdit::NoWrap);
        qt.setTabStopDistance(8 * QFontMetricsF(qt.font()).averageCharWidth());
        memo.SetWantTabs(true);
    }

    QString QtShown() const {
        QString text = qt.document()->toRawText();
        text.replace(QChar::ParagraphSeparator, u'\n');
        const QTextCursor cursor = qt.textCursor();
        return Marked(text, cursor.position(), cursor.anchor());
    }
    QString MemoShown() const { return Marked(memo.PlainText(), memo.Position(), memo.Anchor()); }

    // Both editors hold the text, '|' and '^' marking the caret and anchor.
    void Start(const QString& marks) {
        const marked::Unmarked start = marked::Unmark(marks);
        qt.setPlainText(start.text);
        QTextCursor cursor = qt.textCursor();
        cursor.setPosition(static_cast<int>(start.anchor));
        cursor.setPosition(static_cast<int>(start.caret), QTextCursor::KeepAnchor);
        qt.setTextCursor(cursor);
        memo.SetPlainText(start.text);
        memo.ClearUndo();
        memo.Select(start.anchor, start.caret);
    }

    // Where a position of the text is in the editor's viewport: a quarter
    // of the way into the character there (at least dx pixels), so that
    // both editors' rounding of their characters' edges takes it to the
    // same position.
    QPoint PointOf(QWidget* editor, int at, int dx) const {
        const auto rectAt = [&](int position) {
            if (auto* qt = qobject_cast<QPlainTextEdit*>(editor)) {
                QTextCursor cursor(qt->document());
                cursor.setPosition(std::clamp(position, 0, qt->document()->characterCount() - 1));
                return qt->cursorRect(cursor);
            }
            auto* memo = static_cast<MemoWidget*>(editor);
            return memo->RectAt(std::clamp<Pos>(position, 0, memo->Text().Size()));
        };
        const QRect rect = rectAt(at), next = rectAt(at + 1);
        const int into = next.top() == rect.top() && next.left() > rect.left()
                             ? std::max(1, (next.left() - rect.left()) / 4)
                             : 1;
        QPoint point(rect.left() + std::min(dx, into), rect.center().y());
        // The memo's caret rectangle rounds its place across otherwise than
        // QPlainTextEdit's (which rounds to the nearer pixel): where the two
        // are a pixel apart the point is the same pixel of the text in both,
        // as a user's pointer is.
        if (editor == &memo) {
            const QPoint theirs = PointOf(const_cast<QPlainTextEdit*>(&qt), at, dx);
            if (std::abs(theirs.x() - point.x()) <= 1) point.setX(theirs.x());
        }
        return point;
    }

    // A double-click as the window system gives it: a click, a press, and
    // the double-click, the button held.
    static void DoubleClick(QWidget* view, Qt::KeyboardModifiers modifiers, QPoint point) {
        QTest::mouseClick(view, Qt::LeftButton, modifiers, point);
        QTest::mousePress(view, Qt::LeftButton, modifiers, point);
        QMouseEvent twice(QEvent::MouseButtonDblClick, point, view->mapToGlobal(point),
                          Qt::LeftButton, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(view, &twice);
    }

    // The user's pause before a step, longer than the double-click
    // interval, so that a press then is no triple click. No event loop runs
    // here: the editor's timers that end the time for a triple click are run
    // by hand.
    static void Pause(QWidget* editor) {
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QList<QObject*> objects = editor->findChildren<QObject*>();
        objects.prepend(editor);
        for (QObject* object : objects) {
            for (const auto& timer :
                 QAbstractEventDispatcher::instance()->registeredTimers(object)) {
                if (timer.interval != interval) continue;
                QTimerEvent ended(timer.timerId);
                QCoreApplication::sendEvent(object, &ended);
            }
        }
    }

    void SendMouse(QWidget* to, const Mouse& mouse) const {
        QWidget* view = static_cast<QAbstractScrollArea*>(to)->viewport();
        QPoint point = PointOf(to, mouse.at, mouse.dx);
        if (mouse.kind == Mouse::Below) point = QPoint(mouse.dx, view->height() - 3);
        if (mouse.kind == Mouse::Above) point = QPoint(mouse.dx, 1);
        switch (mouse.kind) {
            case Mouse::Single:
            case Mouse::Below:
            case Mouse::Above:
                QTest::mouseClick(view, Qt::LeftButton, mouse.modifiers, point);
                break;
            case Mouse::Double:
                DoubleClick(view, mouse.modifiers, point);
                QTest::mouseRelease(view, Qt::LeftButton, mouse.modifiers, point);
                break;
            case Mouse::Triple:
                DoubleClick(view, mouse.modifiers, point);
                QTest::mouseRelease(view, Qt::LeftButton, mouse.modifiers, point);
                QTest::mouseClick(view, Qt::LeftButton, mouse.modifiers, point);
                break;
            case Mouse::Drag:
            case Mouse::DoubleDrag:
            case Mouse::DragOut: {
                // Out of the view: `to` pixels below its bottom edge, dx
                // from its left.
                const QPoint end = mouse.kind == Mouse::DragOut
                                       ? QPoint(mouse.dx, view->height() + mouse.to)
                                       : PointOf(to, mouse.to, mouse.dx);
                if (mouse.kind == Mouse::DoubleDrag) {
                    DoubleClick(view, mouse.modifiers, point);
                } else {
                    QTest::mousePress(view, Qt::LeftButton, mouse.modifiers, point);
                }
                QMouseEvent move(QEvent::MouseMove, end, view->mapToGlobal(end), Qt::NoButton,
                                 Qt::LeftButton, mouse.modifiers);
                QCoreApplication::sendEvent(view, &move);
                QTest::mouseRelease(view, Qt::LeftButton, mouse.modifiers, end);
                break;
            }
        }
    }

    void Send(QWidget* to, const Key& key) const {
        to->setFocus();
        if (key.mouse) {
            SendMouse(to, *key.mouse);
            return;
        }
        if (key.im) {
            QList<QInputMethodEvent::Attribute> attributes;
            if (key.im->selectFrom >= 0) {
                attributes.append({QInputMethodEvent::Selection, key.im->selectFrom,
                                   key.im->selectLength, QVariant()});
            }
            QInputMethodEvent event(QString::fromUtf8(key.im->preedit), attributes);
            event.setCommitString(QString::fromUtf8(key.im->commit), key.im->start, key.im->length);
            QCoreApplication::sendEvent(to, &event);
            return;
        }
        if (!key.text.isEmpty()) {
            QTest::sendKeyEvent(QTest::Press, to, key.key, key.text, key.modifiers);
            QTest::sendKeyEvent(QTest::Release, to, key.key, key.text, key.modifiers);
            return;
        }
        if (!key.typed) {
            QTest::keyClick(to, key.key, key.modifiers);
            return;
        }
        // One key for each character, as a keyboard or an input method
        // gives them: a pair of surrogates goes as one.
        const QString typed = QString::fromUtf8(key.typed);
        for (qsizetype i = 0; i < typed.size();) {
            const qsizetype length = typed[i].isHighSurrogate() && i + 1 < typed.size() ? 2 : 1;
            const QString one = typed.mid(i, length);
            const char32_t code = one.toUcs4().front();
            const auto keyCode = static_cast<Qt::Key>(code < 0x80 ? QChar::toUpper(code) : code);
            QTest::sendKeyEvent(QTest::Press, to, keyCode, one, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, to, keyCode, one, Qt::NoModifier);
            i += length;
        }
    }

    // An input method's event with its replacement range and its selection
    // widened to whole characters where they would start or end between
    // the two halves of a pair of surrogates in QPlainTextEdit's text
    // (counted as QPlainTextEdit counts them: from the caret once a
    // selection is removed, and from the start of the caret's line).
    Im WholeCharacters(Im im) const {
        QString text = qt.document()->toRawText();
        const QTextCursor cursor = qt.textCursor();
        int caret = cursor.position();
        if (cursor.hasSelection() && (*im.commit || *im.preedit || im.length > 0)) {
            text.remove(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart());
            caret = cursor.selectionStart();
        }
        const auto valid = [&](int at) { return at >= 0 && at <= text.size(); };
        const auto inside = [&](int at) {
            return at > 0 && at < text.size() && text[at - 1].isHighSurrogate() &&
                   text[at].isLowSurrogate();
        };
        if (*im.commit || im.length != 0) {
            // A start outside the text leaves the range at the caret.
            int from = caret;
            if (valid(caret + im.start)) {
                if (inside(caret + im.start)) {
                    --im.start;
                    ++im.length;
                }
                from = caret + im.start;
            }
            if (valid(from + im.length) && inside(from + im.length)) ++im.length;
        }
        if (im.selectFrom >= 0) {
            const int start =
                caret > 0 ? text.lastIndexOf(QChar::ParagraphSeparator, caret - 1) + 1 : 0;
            if (inside(start + im.selectFrom)) {
                --im.selectFrom;
                ++im.selectLength;
            }
            if (inside(start + im.selectFrom + im.selectLength)) ++im.selectLength;
        }
        return im;
    }

    // Sends each key to both; the first step after which they differ.
    // With `wholeCharacters`, an input method's event counts in whole
    // characters, as input methods count: one that would split a pair of
    // surrogates has its range widened, since QPlainTextEdit's document
    // then holds the halves apart, and its Backspace can leave half a
    // character, where the memo means to differ (see IntendedDifferences).
    QString Differs(const std::vector<Key>& keys) {
        QString before = QtShown();
        for (size_t i = 0; i < keys.size(); ++i) {
            Key key = keys[i];
            if (wholeCharacters && key.im) key.im = WholeCharacters(*key.im);
            const QString textBefore = qt.document()->toRawText();
            Pause(&qt);
            Pause(&memo);
            const QTextCursor qtBefore = qt.textCursor();
            Send(&qt, key);
            Send(&memo, key);
            if (key.mouse && ((key.mouse->modifiers & Shift) || key.mouse->kind == Mouse::Drag ||
                              key.mouse->kind == Mouse::DoubleDrag)) {
                FreshColumn(qtBefore);
            }
            // An undo or redo step of QPlainTextEdit's that changes no text
            // (Enter on an empty last line leaves one, which at most moves
            // the caret) is not a step a user sees, and the memo keeps none:
            // there the key goes again.
            const bool undo = keys[i].key == Qt::Key_Z && (keys[i].modifiers & Ctrl);
            const bool redo = undo && (keys[i].modifiers & Shift);
            while (undo && qt.document()->toRawText() == textBefore && QtShown() != MemoShown() &&
                   (redo ? qt.document()->isRedoAvailable() : qt.document()->isUndoAvailable())) {
                Send(&qt, keys[i]);
            }
            const QString want = QtShown(), got = MemoShown();
            if (want != got) {
                const QString sent = Name(keys[i]);
                failedAt = Name(keys[i]);
                return QString("key %1 (%2) from %3: QPlainTextEdit %4, memo %5")
                    .arg(i)
                    .arg(sent, Escaped(before), Escaped(want), Escaped(got));
            }
            before = want;
        }
        return {};
    }

    // A Shift+click or drag that keeps the word or line a double or triple
    // click selected gives QPlainTextEdit's cursor the column Up and Down
    // keep from when it was clicked, where the memo's is its caret's (see
    // IntendedDifferences): where such a step moved its cursor (from
    // `before`) and left it another column than its caret's,
    // QPlainTextEdit's becomes its caret's too.
    void FreshColumn(const QTextCursor& before) {
        const QTextCursor cursor = qt.textCursor();
        if (cursor.position() == before.position() && cursor.anchor() == before.anchor() &&
            cursor.verticalMovementX() == before.verticalMovementX()) {
            return;
        }
        QTextCursor fresh(qt.document());
        fresh.setPosition(cursor.anchor());
        fresh.setPosition(cursor.position(), QTextCursor::KeepAnchor);
        if (fresh.verticalMovementX() != cursor.verticalMovementX()) qt.setTextCursor(fresh);
    }

    static QString Name(const Key& key) {
        if (key.im) {
            return QString("im(commit %1 at %2 length %3, preedit %4, select %5+%6)")
                .arg(Escaped(QString::fromUtf8(key.im->commit)))
                .arg(key.im->start)
                .arg(key.im->length)
                .arg(Escaped(QString::fromUtf8(key.im->preedit)))
                .arg(key.im->selectFrom)
                .arg(key.im->selectLength);
        }
        if (!key.text.isEmpty()) {
            return QString("key %1 with text %2").arg(key.key).arg(Escaped(key.text));
        }
        if (key.mouse) {
            static const char* kinds[] = {
                "click",       "double click", "triple click",      "drag",
                "click below", "click above",  "double-click drag", "drag out below"};
            return QString("%1 at %2 (+%3 px)%4%5")
                .arg(kinds[key.mouse->kind])
                .arg(key.mouse->at)
                .arg(key.mouse->dx)
                .arg(key.mouse->kind == Mouse::Drag || key.mouse->kind == Mouse::DoubleDrag ||
                             key.mouse->kind == Mouse::DragOut
                         ? QString(" to %1").arg(key.mouse->to)
                         : QString())
                .arg(key.mouse->modifiers & Shift ? " with Shift" : "");
        }
        return key.typed ? Escaped(QString::fromUtf8(key.typed))
                         : QKeySequence(key.key | key.modifiers).toString();
    }

    QPlainTextEdit qt;
    MemoWidget memo;
    QString failedAt;  // the step after which Differs last found them apart
    bool wholeCharacters = false;
};

TEST_F(Oracle, CharactersTypedAreAllKept) {
    // Astral, format, private use, soft hyphen, combining, NBSP and more.
    const char* characters[] = {
        "\xF0\x9F\x98\x80",  // an emoji
        "\xF0\xA0\x80\x80",  // CJK Extension B
        "\xE2\x80\x8D",      // ZWJ
        "\xE2\x80\x8C",      // ZWNJ
        "\xE2\x80\x8F",      // RLM
        "\xEE\x80\x80",      // private use
        "\xC2\xAD",          // soft hyphen
        "\xCC\x81",          // combining acute
        "\xC2\xA0",          // NBSP
        "\xD0\xB6",          // Cyrillic
        "\xD8\xB4",          // Arabic
        "\xE2\x80\xAE",      // RLO
        "\xEF\xBB\xBF",      // BOM / ZWNBSP
        "\xF3\xA0\x80\x81",  // a tag character
        "\xE3\x80\x80",      // ideographic space
    };
    for (const char* c : characters) {
        const std::string typed = std::string("a") + c + "b";
        Start("|");
        EXPECT_EQ(Differs({Type(typed.c_str())}), QString())
            << Escaped(QString::fromUtf8(c)).toStdString();
        EXPECT_EQ(memo.PlainText(), QString::fromUtf8(typed.c_str()));
    }
}

const Key Left{Qt::Key_Left}, Right{Qt::Key_Right}, Up{Qt::Key_Up}, Down{Qt::Key_Down},
    Home{Qt::Key_Home}, End{Qt::Key_End}, Backspace{Qt::Key_Backspace}, Delete{Qt::Key_Delete},
    Enter{Qt::Key_Return}, Tab{Qt::Key_Tab}, WordLeft{Qt::Key_Left, Ctrl},
    WordRight{Qt::Key_Right, Ctrl}, SelectLeft{Qt::Key_Left, Shift},
    SelectRight{Qt::Key_Right, Shift}, SelectWordRight{Qt::Key_Right, Ctrl | Shift},
    Undo{Qt::Key_Z, Ctrl}, Redo{Qt::Key_Z, Ctrl | Shift}, SelectAll{Qt::Key_A, Ctrl},
    CutKey{Qt::Key_X, Ctrl}, CopyKey{Qt::Key_C, Ctrl}, PasteKey{Qt::Key_V, Ctrl},
    PageDown{Qt::Key_PageDown}, PageUp{Qt::Key_PageUp};

struct Case {
    const char* what;
    const char* before;
    std::vector<Key> keys;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

// What a user sees as one character is one step of the caret and one
// Delete; Backspace takes back one character as Qt's editors do.
const Case kClusters[] = {
    {"a family joined by ZWJ",
     "|a\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"
     "b",
     {Right, Right, Right, Left, Left, Delete, Right, Backspace}},
    {"flags",
     "|\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA",
     {Right, Right, Left, Delete, Backspace}},
    {"Devanagari",
     "|\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xBF x",
     {Right, Right, Left, Left, Delete}},
    {"Thai", "|\xE0\xB8\x81\xE0\xB8\xB3x", {Right, Right, Left, Left, Delete}},
    {"Hangul jamo", "|\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8x", {Right, Right, Left, Delete}},
    {"a skin tone",
     "|\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBDx",
     {Right, Right, Left, Delete, End, Backspace, Backspace}},
    {"combining marks", "|e\xCC\x81\xCC\xA3x", {Right, SelectRight, Left, Delete, Backspace}},
    {"a lone surrogate",
     "|a\xED\xA0\x80"
     "b",
     {Right, Right, Right, Backspace, Left, Delete}},
};

// Right and Left in right-to-left lines, words, and the line's ends.
const Case kMoves[] = {
    {"a right-to-left line",
     "|\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD9\x83 abc",
     {Right, Right, Left, WordRight, WordRight, WordLeft, End, Left, Left, SelectRight}},
    {"a left-to-right line with Arabic",
     "|ab \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 cd",
     {Right, Right, Right, Right, Right, WordRight, WordRight, WordRight, WordLeft}},
    {"words",
     "|foo.bar(baz)  qux_1 2.5\tend",
     {WordRight, WordRight, WordRight, WordRight, WordRight, WordRight, WordRight, WordRight,
      WordRight, WordLeft, WordLeft, WordLeft, SelectWordRight}},
    {"words across lines",
     "ab|\n  cd\n\nef",
     {WordRight, WordRight, WordRight, WordLeft, WordLeft, WordLeft}},
    {"CJK and kana",
     "|\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B\xE3\x81\xAA\xE3\x82\xAB\xE3\x83\x8A abc",
     {WordRight, WordRight, WordRight, WordLeft}},
    {"deleting words",
     "foo bar.baz| qux",
     {{Qt::Key_Backspace, Ctrl}, {Qt::Key_Backspace, Ctrl}, {Qt::Key_Delete, Ctrl}}},
    {"up on the first line, down on the last", "ab|c\nde", {Up, Down, Down, Up}},
    {"up and down keep the column", "abcd|\nx\nabcdef", {Down, Down, Up, Up}},
    {"home and end", "  ab|c\nd", {Home, Home, End, {Qt::Key_Home, Shift}}},
    {"Ctrl+K deletes to the line's end", "ab|cd\nef", {{Qt::Key_K, Ctrl}, {Qt::Key_K, Ctrl}}},
    {"Backspace that takes nothing sets the column Up and Down keep",
     "\nabcdef|",
     {Up, Backspace, Down, End, Up, {Qt::Key_Backspace, Ctrl}, Down}},
    {"Delete that takes nothing sets the column Up and Down keep, Ctrl+K not",
     "abcdef|\n",
     {Down, Delete, Up, End, Down, {Qt::Key_Delete, Ctrl}, Up, End, Down, {Qt::Key_K, Ctrl}, Up}},
};

// Undo and redo take back what Qt's editors take back in one step.
const Case kUndo[] = {
    {"lines typed", "|", {Type("one two"), Enter, Type("three"), Undo, Undo, Undo, Redo, Redo}},
    {"typing after select all", "ab|c", {SelectAll, Type("new"), Undo, Undo}},
    {"typing over a selection", "a^bc|d", {Type("new"), Undo, Redo, Undo}},
    {"typing around a paste",
     "|",
     {Type("ab"), CopyKey, SelectLeft, CopyKey, Right, PasteKey, Type("cd"), Undo, Undo, Undo}},
    {"spaces and tabs", "|", {Type("a b"), Tab, Type("c  d"), Undo, Undo, Undo}},
    {"a cut undone", "a^bc|d", {CutKey, Undo, Redo}},
    {"backspace and delete runs", "abc|def", {Backspace, Backspace, Delete, Undo, Undo, Redo}},
    {"moving between edits", "|", {Type("ab"), Left, Type("c"), Undo, Undo}},
    {"typing after moving away and back", "|", {Type("ab"), Left, Right, Type("c"), Undo}},
    {"backspace after moving away and back", "abc|", {Backspace, Left, Right, Backspace, Undo}},
    {"backspace over characters typed at other times",
     "|",
     {Type("ab"), Left, Type("c"), End, Backspace, Backspace, Backspace, Undo, Undo, Undo}},
    {"line breaks taken",
     "ab\n|cd\nef",
     {Backspace, Backspace, Undo, Undo, End, Delete, Delete, Undo}},
    {"a paste that ends a line", "^x\n|ab", {CopyKey, End, PasteKey, Type("z"), Undo, Undo}},
    {"a paste after typing", "ab|", {Type("c"), SelectLeft, CopyKey, Right, PasteKey, Undo}},
    {"a selection replaced by a line break", "a^bc|d", {Enter, Type("x"), Undo, Undo, Redo}},
    {"a selection taken by Backspace", "a^bc|d", {Backspace, Backspace, Undo, Undo}},
    {"typing after an undo", "ab|", {Type("x"), Undo, Type("y"), Undo, Redo}},
    {"typing after an undone Backspace", "|", {Type("ab"), Backspace, Undo, Type("c"), Undo}},
    {"words deleted", "ab cd|", {{Qt::Key_Backspace, Ctrl}, {Qt::Key_Backspace, Ctrl}, Undo, Redo}},
    {"the caret at the selection's start", "a|bc^d", {Type("x"), Undo, Redo}},
    {"lines typed at the end", "ab|", {Enter, Enter, Type("cd"), Undo, Undo, Undo, Undo, Redo}},
    {"a selection moved before undoing a line typed at the end",
     "^ab|",
     {Enter, Enter, Undo, {Qt::Key_Up, Shift}, Undo}},
};

// Input methods' commits and preedits, as QPlainTextEdit takes them.
const Case kInputMethods[] = {
    {"a commit before the caret", "abc|", {Commit("X", -2, 0)}},
    {"a commit over a selection counts from its start", "a^bc|d", {Commit("X", -1, 2)}},
    {"a range outside the text is not moved to", "|,", {Commit("_", -2, 2)}},
    {"a commit replacing a character before the caret", "abcd|", {Commit("X", -3, 1)}},
    {"a commit after the caret", "|abcd", {Commit("X", 2, 1), Commit("Y", 1, 0)}},
    {"a commit reaching past the end", "ab|c", {Commit("X", 0, 5), Commit("Y", -5, 1)}},
    {"each commit its own undo step",
     "|",
     {Type("ab"), Commit("X"), Commit("Y"), Undo, Undo, Undo}},
    {"typing after a commit", "|", {Commit("X"), Type("ab"), Undo, Undo, Redo}},
    {"a commit with a line break", "a|b", {Commit("x\ny"), Undo, Redo}},
    {"typing after a commit with a line break", "a|b", {Commit("x\ny"), Type("c"), Undo, Undo}},
    {"deleting what was typed after a commit with a line break",
     "|",
     {Commit("a\nb"), Type("cd"), Backspace, Backspace, Backspace, Undo, Undo, Home, Delete, Delete,
      Undo}},
    {"typing after a commit", "a|b", {Commit("xy"), Type("c"), Undo, Undo}},
    {"typing after a replacing commit", "ab|", {Commit("xy", -1, 1), Type("c"), Undo, Undo}},
    {"a replacement undone", "abcd|", {Commit("XY", -3, 2), Undo, Redo}},
    {"a preedit over a selection removes it",
     "a^bc|d",
     {Preedit("p"), Preedit("pq"), Commit("r"), Undo, Undo}},
    {"a preedit, then its commit", "ab|", {Preedit("x"), Preedit(""), Commit("y", -1, 1), Undo}},
    {"an empty preedit changes nothing", "a^b|", {Preedit(""), Type("c")}},
    {"the input method selects",
     "ab\ncd|ef",
     {ImSelect(1, 2), Type("x"), ImSelect(9, 1), ImSelect(0, 0)}},
    {"a commit over a selection then undo", "a^bc|d", {Commit("X"), Undo, Redo}},
    {"any event makes the caret's place the column Up and Down keep",
     "abcdef\n\nabc|def\nabcdef",
     {End,
      Up,
      Preedit(""),
      Up,
      Down,
      Down,
      ImSelect(9, 0),
      {Qt::Key_Up, Shift},
      Preedit("p"),
      Preedit(""),
      Down}},
    {"a replacement over the caret undone, the caret back where it was",
     "|abc",
     {Commit("\xF0\x9F\x98\x80", -2, 0), Type("\xC3\xA9"), Commit("yz", -3, 4), Undo, Redo, Undo}},
    {"a replacement from the caret undone, the caret after what came back",
     "ab|cde",
     {Commit("X", 0, 2), Undo, Commit("Y", -1, 3), Undo}},
};

// Keys beside a line separator (U+2028, which QPlainTextEdit keeps inside
// its line but lays out as a break), and a key whose text is a tab but whose
// key code is 0, as some keyboards send it.
const Case kOddKeys[] = {
    {"Delete before a line separator and ZWJ", "|\xE2\x80\xA8\xE2\x80\x8D", {Delete, Delete}},
    {"Delete after a line separator",
     "a\xE2\x80\xA8|\xE2\x80\x8D"
     "b",
     {Delete, Backspace, Backspace}},
    {"Ctrl+Delete beside a line separator",
     "|ab\xE2\x80\xA8 cd",
     {{Qt::Key_Delete, Ctrl}, {Qt::Key_Delete, Ctrl}}},
    {"Ctrl+Backspace beside a line separator",
     "ab \xE2\x80\xA8"
     "cd|",
     {{Qt::Key_Backspace, Ctrl}, {Qt::Key_Backspace, Ctrl}, {Qt::Key_Backspace, Ctrl}}},
    {"moving across a line separator",
     "|a\xE2\x80\xA8\xE2\x80\x8D"
     "b",
     {Right, Right, Right, Left, Left, WordRight, WordRight, WordLeft, WordLeft}},
    {"a tab whose key code is 0",
     "a|b",
     {KeyWithText(Qt::Key(0), "\t"), KeyWithText(Qt::Key(0), "x")}},
};

// The mouse, in each editor's own rows.
const Case kMouse[] = {
    {"a click after typing",
     "|abc def\n  foo.bar(1, 2);  x\nend.",
     {Type("\xD0\xB6"), Click(Mouse::Single, 11, Qt::NoModifier, 2)}},
    {"clicks",
     "|abc def\nghi",
     {Click(Mouse::Single, 2), Click(Mouse::Single, 9), Click(Mouse::Single, 5, Shift)}},
    {"a click below the last line",
     "|abc\nde\n",
     {Click(Mouse::Below, 0, {}, 30), Click(Mouse::Single, 1), Click(Mouse::Below, 0, {}, 1)}},
    {"a click in the top margin", "abc\nd|e", {Click(Mouse::Above, 0, {}, 20)}},
    {"double clicks on words",
     "|foo bar.baz(1, 2)  qux_1 x",
     {Click(Mouse::Double, 1), Click(Mouse::Double, 4), Click(Mouse::Double, 7),
      Click(Mouse::Double, 8), Click(Mouse::Double, 11), Click(Mouse::Double, 18),
      Click(Mouse::Double, 21)}},
    {"double clicks beside spaces and punctuation",
     "|ab, cd;  ef!",
     {Click(Mouse::Double, 2), Click(Mouse::Double, 3), Click(Mouse::Double, 8),
      Click(Mouse::Double, 12)}},
    {"a double click on a format character and a ZWJ sequence",
     "|a\xE2\x80\x8B"
     "b \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 c",
     {Click(Mouse::Double, 1), Click(Mouse::Double, 5)}},
    {"a double click at the end after punctuation", "|ab.", {Click(Mouse::Double, 3)}},
    {"a double-click drag at the end after punctuation",
     "|ab.",
     {DragTo(3, 3, 1, Mouse::DoubleDrag)}},
    {"a triple click selects the line",
     "|ab cd\nef",
     {Click(Mouse::Triple, 1), Click(Mouse::Triple, 8)}},
    {"Shift+click after a double click extends by words",
     "|abc def ghi\njkl mno",
     {Click(Mouse::Double, 5), Click(Mouse::Single, 10, Shift), Click(Mouse::Single, 1, Shift)}},
    {"Shift+click after a triple click on an empty last line",
     "ab\n|",
     {Click(Mouse::Triple, 1), Right, Enter, Click(Mouse::Triple, 4), Left,
      Click(Mouse::Single, 4, Shift)}},
    {"Shift+click after a triple click extends by lines",
     "|abc def\nghi\njkl",
     {Click(Mouse::Triple, 5), Click(Mouse::Single, 10, Shift)}},
    {"a drag", "|abc def\nghi", {DragTo(1, 6), DragTo(9, 2)}},
    {"drags out of the view below it",
     "|abc def\nghi jkl",
     {DragTo(1, 20, 30, Mouse::DragOut), DragTo(5, 20, 30, Mouse::DoubleDrag),
      DragTo(5, 20, 300, Mouse::DragOut)}},
    {"a drag after a double click goes by words",
     "|alpha beta\ngamma delta",
     {DragTo(8, 13, 1, Mouse::DoubleDrag), Click(Mouse::Single, 20),
      DragTo(8, 14, 1, Mouse::DoubleDrag), Click(Mouse::Single, 20),
      DragTo(8, 1, 1, Mouse::DoubleDrag), Click(Mouse::Single, 20),
      DragTo(8, 4, 1, Mouse::DoubleDrag), Click(Mouse::Single, 20),
      DragTo(8, 20, 1, Mouse::DoubleDrag), Click(Mouse::Single, 14),
      DragTo(8, 8, 1, Mouse::DoubleDrag)}},
    {"a double-click drag back to a word after an emoji",
     "|\xF0\x9F\x98\x80"
     "bc def\n  foo.bar(1, 2);  x",
     {DragTo(23, 2, 1, Mouse::DoubleDrag), DragTo(23, 3, 1, Mouse::DoubleDrag)}},
    {"clicks in the word double-clicked, its end too, keep it for Shift+click",
     "|abc def ghi",
     {Click(Mouse::Double, 5), Click(Mouse::Single, 7), Click(Mouse::Single, 10, Shift),
      Click(Mouse::Double, 1), Click(Mouse::Single, 3), Click(Mouse::Single, 5, Shift)}},
    {"Shift+click above the text after clicks where a word was double-clicked",
     "\xD0\xB6|",
     {DragTo(1, 1, 1, Mouse::DoubleDrag), Click(Mouse::Single, 1), Click(Mouse::Single, 1),
      Click(Mouse::Above, 0, Shift, 135)}},
    {"a drag that starts in the selection puts the caret where it ends",
     "|abc def ghi",
     {Click(Mouse::Double, 5), DragTo(5, 10), Click(Mouse::Single, 1, Shift)}},
    {"Shift+click after an undo put back text typed over a backward selection",
     "abc d|ef gh^",
     {Type("\xC3\xA9"), Click(Mouse::Double, 5), Undo, Click(Mouse::Single, 1, Shift)}},
    {"Shift+click after an undo put back text typed over a forward selection",
     "abc d^ef gh|",
     {Type("\xC3\xA9"), Click(Mouse::Double, 5), Undo, Click(Mouse::Single, 1, Shift)}},
    {"Shift+click after an undo put back what Delete and Ctrl+Backspace took",
     "ab cd| ef",
     {Delete,
      Click(Mouse::Double, 4),
      Undo,
      Click(Mouse::Single, 8, Shift),
      Click(Mouse::Single, 1),
      {Qt::Key_Backspace, Ctrl},
      Click(Mouse::Double, 1),
      Undo,
      Click(Mouse::Single, 7, Shift)}},
    {"Shift+click after an undo put back a backward selection and an input method's range after it",
     "x|abc def",
     {Backspace, Click(Mouse::Double, 5), Left, SelectLeft, Commit("X", 0, 1), Undo,
      Click(Mouse::Single, 5, Shift)}},
    {"... the same as the text's first change",
     "|abc def",
     {Click(Mouse::Double, 5), Left, SelectLeft, Commit("X", 0, 1), Undo,
      Click(Mouse::Single, 5, Shift)}},
    {"... the input method's range before the selection",
     "x|abc def",
     {Backspace, Click(Mouse::Double, 5), Left, SelectLeft, Commit("X", -1, 1), Undo,
      Click(Mouse::Single, 5, Shift)}},
    {"Up and Down after Shift+Down to the end",
     "ab|c\nde",
     {{Qt::Key_Down, Shift}, {Qt::Key_Down, Shift}, Up, Down, {Qt::Key_Up, Shift}}},
    {"Up after Shift+Down jumped to the end",
     "a|bc\ndefgh",
     {Down, {Qt::Key_Down, Shift}, Up, Down, Up}},
    {"Down after Shift+Up jumped to the start", "abcde\nab|c", {Up, {Qt::Key_Up, Shift}, Down, Up}},
};

class OracleCases : public Oracle, public testing::WithParamInterface<Case> {};

TEST_P(OracleCases, TheMemoDoesWhatQPlainTextEditDoes) {
    Start(QString::fromUtf8(GetParam().before));
    EXPECT_EQ(Differs(GetParam().keys), QString());
}

INSTANTIATE_TEST_SUITE_P(Clusters, OracleCases, testing::ValuesIn(kClusters));
INSTANTIATE_TEST_SUITE_P(Moves, OracleCases, testing::ValuesIn(kMoves));
INSTANTIATE_TEST_SUITE_P(Undo, OracleCases, testing::ValuesIn(kUndo));
INSTANTIATE_TEST_SUITE_P(InputMethods, OracleCases, testing::ValuesIn(kInputMethods));
INSTANTIATE_TEST_SUITE_P(OddKeys, OracleCases, testing::ValuesIn(kOddKeys));
INSTANTIATE_TEST_SUITE_P(Mouse, OracleCases, testing::ValuesIn(kMouse));

// A long seeded run of keys over mixed text: typing of every kind, moves,
// selections, deletes, the clipboard, undo and redo.
TEST_F(Oracle, ARandomRunOfKeys) {
    const char* typed[] = {"a",
                           "b",
                           " ",
                           ".",
                           "\xC3\xA9",
                           "\xD0\xB6",
                           "\xF0\x9F\x98\x80",
                           "\xE2\x80\x8D",
                           "\xCC\x81",
                           "\xD8\xB4",
                           "\xE6\xBC\xA2",
                           "\xF0\x9F\x8F\xBD",
                           "\xE0\xA5\x8D",
                           "\xE0\xA4\x95"};
    const Key keys[] = {
        Left,
        Right,
        Up,
        Down,
        Home,
        End,
        WordLeft,
        WordRight,
        SelectLeft,
        SelectRight,
        SelectWordRight,
        {Qt::Key_Up, Shift},
        {Qt::Key_Home, Ctrl},
        {Qt::Key_End, Ctrl | Shift},
        Backspace,
        Delete,
        Enter,
        Tab,
        {Qt::Key_Backspace, Ctrl},
        {Qt::Key_Delete, Ctrl},
        Undo,
        Undo,
        Redo,
        SelectAll,
        CutKey,
        CopyKey,
        PasteKey,
    };
    Start(
        "|abc def\n  \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD9\x83 1\n"
        "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD e\xCC\x81 x\t\xE6\xBC\xA2\xE5\xAD\x97"
        "\xE3\x81\x8B\xE3\x81\xAA\nfoo.bar(1, 2);\n\n\xE0\xA4\x95\xE0\xA5\x8D"
        "\xE0\xA4\xB7\xE0\xA4\xBF end");
    QApplication::clipboard()->setText("clip\nboard");
    std::mt19937 random(20261215);
    QStringList recent;  // the last steps, for a failure to show
    for (int i = 0; i < 3000; ++i) {
        const Key key = random() % 3 == 0 ? Type(typed[random() % std::size(typed)])
                                          : keys[random() % std::size(keys)];
        // Not a paste at the very start: undone, the caret goes elsewhere
        // in QPlainTextEdit (see below).
        if (key.key == Qt::Key_V && std::min(memo.Position(), memo.Anchor()) == 0) continue;
        const QString differs = Differs({key});
        ASSERT_EQ(differs, QString()) << "step " << i << ", after:\n"
                                      << recent.join('\n').toStdString();
        recent.push_back(QString("%1: %2").arg(Name(key), Escaped(QtShown())));
        if (recent.size() > 16) recent.pop_front();
    }
}

// What assistive technology reads: the text around every offset (out of
// range included) by every boundary, before, at and after it, as
// QPlainTextEdit's accessible text answers; each answer at once.
TEST_F(Oracle, AccessibleTextAnswersAsQPlainTextEdit) {
    const char* texts[] = {
        "// x",
        "",
        "abc def. Ghi jkl? Mno!\n  foo.bar(baz)  qux_1 2.5\tend\n\nlast line",
        "x = 1;  // a comment. Another one.\n\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 "
        "\xD8\xA8\xD9\x83 abc\n\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 e\xCC\x81 "
        "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B \xF0\x9F\x98\x80.\n",
        "   \n.\n",
    };
    const QAccessible::TextBoundaryType types[] = {
        QAccessible::CharBoundary,      QAccessible::WordBoundary, QAccessible::SentenceBoundary,
        QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary,
    };
    QAccessibleTextInterface* want = QAccessible::queryAccessibleInterface(&qt)->textInterface();
    QAccessibleTextInterface* got = QAccessible::queryAccessibleInterface(&memo)->textInterface();
    ASSERT_TRUE(want && got);
    for (const char* text : texts) {
        for (const int caret : {0, 2}) {
            const QString start = QString::fromUtf8(text);
            Start(start.left(caret) + "|" + start.mid(caret));
            ASSERT_EQ(got->characterCount(), want->characterCount());
            for (int offset = -2; offset <= want->characterCount() + 2; ++offset) {
                for (const auto type : types) {
                    for (int way = 0; way < 3; ++way) {
                        int wantStart = 0, wantEnd = 0, gotStart = 0, gotEnd = 0;
                        QElapsedTimer took;
                        took.start();
                        const auto ask = [&](QAccessibleTextInterface* in, int* from, int* to) {
                            return way == 0   ? in->textBeforeOffset(offset, type, from, to)
                                   : way == 1 ? in->textAtOffset(offset, type, from, to)
                                              : in->textAfterOffset(offset, type, from, to);
                        };
                        const QString gotText = ask(got, &gotStart, &gotEnd);
                        EXPECT_LT(took.elapsed(), 1000);
                        const QString wantText = ask(want, &wantStart, &wantEnd);
                        const QString where = QString("%1 at %2 by %3 in %4, caret %5")
                                                  .arg(way == 0   ? "before"
                                                       : way == 1 ? "at"
                                                                  : "after")
                                                  .arg(offset)
                                                  .arg(static_cast<int>(type))
                                                  .arg(Escaped(start))
                                                  .arg(caret);
                        EXPECT_EQ(
                            QString("%1 %2 %3").arg(gotStart).arg(gotEnd).arg(Escaped(gotText)),
                            QString("%1 %2 %3").arg(wantStart).arg(wantEnd).arg(Escaped(wantText)))
                            << where.toStdString();
                    }
                }
            }
        }
    }
}

// A line break's box is at its line's end, the width of a space, as the
// memo shows it selected; the last line's end has none, as in Qt's editors.
TEST_F(Oracle, AccessibleCharacterBoxes) {
    Start("|ab\ncd");
    QAccessibleTextInterface* got = QAccessible::queryAccessibleInterface(&memo)->textInterface();
    const QRect b = got->characterRect(1), lineEnd = got->characterRect(2),
                c = got->characterRect(3);
    EXPECT_EQ(lineEnd.left(), b.right() + 1);
    EXPECT_EQ(lineEnd.top(), b.top());
    EXPECT_LT(lineEnd.width(), 3 * b.width());
    EXPECT_GT(c.top(), b.top());
    EXPECT_TRUE(got->characterRect(5).isEmpty());
    EXPECT_TRUE(got->characterRect(-1).isEmpty());
}

// A random step of every kind the editors take: keys, typing, an input
// method's commits (with replacement ranges), preedits and selections, and
// the mouse (clicks, Shift+clicks, double and triple clicks, clicks outside
// the text, drags).
// A preedit is followed by a new preedit, its commit (with or without the
// next preedit) or its end, as input methods end it before any other key
// reaches the editor (keys with a preedit shown move through it in
// QPlainTextEdit's layout).
Key RandomStep(std::mt19937& random, bool& preediting, bool drags = true) {
    static const char* typed[] = {"a",
                                  " ",
                                  ".",
                                  "\xC3\xA9",
                                  "\xD0\xB6",
                                  "\xF0\x9F\x98\x80",
                                  "\xE2\x80\x8D",
                                  "\xCC\x81",
                                  "\xD8\xB4",
                                  "\xE6\xBC\xA2",
                                  "(",
                                  "_"};
    static const Key keys[] = {Left,
                               Right,
                               Up,
                               Down,
                               Home,
                               End,
                               WordLeft,
                               WordRight,
                               SelectLeft,
                               SelectRight,
                               SelectWordRight,
                               {Qt::Key_Up, Shift},
                               {Qt::Key_Down, Shift},
                               {Qt::Key_Home, Ctrl},
                               {Qt::Key_End, Ctrl | Shift},
                               Backspace,
                               Delete,
                               Enter,
                               Tab,
                               {Qt::Key_Backspace, Ctrl},
                               {Qt::Key_Delete, Ctrl},
                               Undo,
                               Undo,
                               Redo,
                               SelectAll,
                               CutKey,
                               CopyKey};
    static const char* commits[] = {"X", "yz", "", "\xD0\xB6", "\xF0\x9F\x98\x80"};
    static const char* lines[] = {"a\nb", "x\n"};
    static const char* preedits[] = {"p", "pq", "q"};
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    if (preediting) {
        // Not a commit of more than one line: QPlainTextEdit keeps the
        // preedit in the layout of the line it was on, where the memo
        // means to differ (see IntendedDifferences).
        const char* commit = commits[pick(std::size(commits))];
        switch (pick(5)) {
            case 0:
                return Preedit(preedits[pick(std::size(preedits))]);
            case 1:
                return WithIm({commit, pick(5) - 2, pick(3), preedits[pick(std::size(preedits))]});
            case 2:
                preediting = false;
                return Preedit("");
            default:
                preediting = false;
                return Commit(commit, pick(5) - 2, pick(3));
        }
    }
    switch (pick(10)) {
        case 0:
        case 1:
            return Type(typed[pick(std::size(typed))]);
        case 2:
            return Commit(
                pick(4) ? commits[pick(std::size(commits))] : lines[pick(std::size(lines))],
                pick(9) - 4, pick(5));
        case 3:
            if (pick(3) == 0) return ImSelect(pick(8), pick(4));
            preediting = true;
            return Preedit(preedits[pick(2)]);
        case 4: {
            static const Mouse::Kind kinds[] = {Mouse::Single, Mouse::Single, Mouse::Double,
                                                Mouse::Triple, Mouse::Below,  Mouse::Above};
            const Mouse::Kind kind = kinds[pick(std::size(kinds))];
            return Click(kind, pick(40), drags && pick(3) == 0 ? Shift : Qt::NoModifier,
                         kind == Mouse::Below || kind == Mouse::Above ? pick(300) : 1 + pick(3));
        }
        case 5:
            if (!drags) return Click(Mouse::Single, pick(40));
            return DragTo(pick(40), pick(40), 1, pick(2) ? Mouse::DoubleDrag : Mouse::Drag);
        default:
            return keys[pick(std::size(keys))];
    }
}

const char* const kRandomStart =
    "|abc def\n  foo.bar(1, 2);  x\n\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD e\xCC\x81 x\t"
    "\xE6\xBC\xA2\xE5\xAD\x97\n\nend.";

// A seeded run of steps of every kind.
TEST_F(Oracle, ARandomRunOfKeysInputMethodsAndTheMouse) {
    Start(QString::fromUtf8(kRandomStart));
    wholeCharacters = true;
    std::mt19937 random(20270102);
    QStringList recent;
    bool preediting = false;
    for (int i = 0; i < 1500; ++i) {
        const Key key = RandomStep(random, preediting);
        const QString differs = Differs({key});
        ASSERT_EQ(differs, QString()) << "step " << i << ", after:\n"
                                      << recent.join('\n').toStdString();
        // Whole characters in, whole characters kept: no key leaves half of
        // a pair of surrogates.
        const QString text = memo.PlainText();
        for (qsizetype at = 0; at < text.size(); ++at) {
            const bool paired =
                text[at].isHighSurrogate()
                    ? at + 1 < text.size() && text[at + 1].isLowSurrogate()
                    : !text[at].isLowSurrogate() || (at > 0 && text[at - 1].isHighSurrogate());
            ASSERT_TRUE(paired) << "step " << i << ": " << Escaped(MemoShown()).toStdString()
                                << ", after:\n"
                                << recent.join('\n').toStdString();
        }
        recent.push_back(QString("%1: %2").arg(Name(key), Escaped(QtShown())));
        if (recent.size() > 16) recent.pop_front();
    }
}

// Whether each preedit is followed by a new preedit, its commit (of one
// line) or its end, as RandomStep makes them.
bool Realistic(const std::vector<Key>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
        const bool open = steps[i].im && *steps[i].im->preedit;
        if (!open) continue;
        if (i + 1 == steps.size()) return false;
        const Key& next = steps[i + 1];
        if (!next.im || next.im->selectFrom >= 0 ||
            std::string_view(next.im->commit).find('\n') != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// The campaign: random runs, each shrunk to the fewest steps that still
// part the editors when they part.
class Campaign : public Oracle {
public:
    void TestBody() override {}
    // With `drags` false, no drags and no Shift+clicks.
    int Run(const std::vector<std::pair<unsigned, int>>& runs, bool drags) {
        SetUp();
        wholeCharacters = true;
        const QString start = QString::fromUtf8(kRandomStart);
        int apart = 0;
        for (const auto& [seed, count] : runs) {
            std::mt19937 random(seed);
            std::vector<Key> steps;
            bool preediting = false;
            for (int i = 0; i < count; ++i) steps.push_back(RandomStep(random, preediting, drags));
            QApplication::clipboard()->setText("clip\nboard");
            Start(start);
            const QString differs = Differs(steps);
            if (differs.isEmpty()) {
                printf("seed %u, %d steps: the same\n", seed, count);
                continue;
            }
            ++apart;
            printf("seed %u, %d steps: %s\n", seed, count, qPrintable(differs));
            // Shrunk to the same kind of step parting them.
            const QString failing = failedAt;
            // Drops runs of steps, halving their length, while the editors
            // still part.
            for (size_t chunk = std::max<size_t>(steps.size() / 2, 1);; chunk /= 2) {
                for (size_t from = 0; from + chunk <= steps.size();) {
                    std::vector<Key> fewer = steps;
                    fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(from),
                                fewer.begin() + static_cast<std::ptrdiff_t>(from + chunk));
                    QApplication::clipboard()->setText("clip\nboard");
                    Start(start);
                    if (Realistic(fewer) && !Differs(fewer).isEmpty() && failedAt == failing) {
                        steps = std::move(fewer);
                    } else {
                        from += chunk;
                    }
                }
                if (chunk == 1) break;
            }
            QApplication::clipboard()->setText("clip\nboard");
            Start(start);
            printf("  shrunk to %zu steps from %s:\n", steps.size(), qPrintable(Escaped(start)));
            for (const Key& step : steps) printf("    %s\n", qPrintable(Name(step)));
            printf("  %s\n", qPrintable(Differs(steps)));
        }
        printf("%zu runs, %d apart\n", runs.size(), apart);
        TearDown();
        return apart ? 1 : 0;
    }
};

// A lone surrogate (which UTF-8 cannot carry) before right-to-left text.
TEST_F(Oracle, ALoneSurrogateBeforeRightToLeftText) {
    for (const char* before : {"|x", "|", "| "}) {
        for (const char16_t lone : {u'\xD800', u'\xDC00'}) {
            QString text = before;
            text += QChar(lone);
            text += QString::fromUtf8("\xD9\x85\xD8\xB1\xD8\xAD abc");
            Start(text);
            EXPECT_EQ(Differs({Right, Right, Right, Right, Left, Left, End, Left, Left, Home,
                               SelectRight, SelectRight, Delete, Backspace}),
                      QString());
            Start(text);
            EXPECT_EQ(Differs({{Qt::Key_Right, Ctrl}, {Qt::Key_Right, Ctrl}, {Qt::Key_Left, Ctrl}}),
                      QString());
        }
    }
}

// Text dropped from another program goes in where it is dropped, the caret
// after it, whatever was selected, as one undo step.
TEST_F(Oracle, TextDroppedFromAnotherProgram) {
    for (const char* start : {"|abc def", "a^bc| def", "abc de|f\ngh^"}) {
        Start(start);
        for (QAbstractScrollArea* editor :
             {static_cast<QAbstractScrollArea*>(&qt), static_cast<QAbstractScrollArea*>(&memo)}) {
            const QPoint at = PointOf(editor, 5, 1);
            QMimeData data;
            data.setText("x\ny");
            const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
            QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(editor->viewport(), &enter);
            QDragMoveEvent move(at, offered, &data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(editor->viewport(), &move);
            QDropEvent drop(at, offered, &data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(editor->viewport(), &drop);
            EXPECT_TRUE(drop.isAccepted());
        }
        EXPECT_EQ(MemoShown(), QtShown()) << start;
        EXPECT_EQ(Differs({Undo, Redo}), QString()) << start;
    }
}

// Where the memo means to differ: what it does instead, and why.
TEST_F(Oracle, IntendedDifferences) {
    // PageDown and PageUp move the caret a page of the memo's lines and the
    // view with it, the caret keeping its row. QPlainTextEdit's steps depend
    // on its frame and which lines are whole in view, and near the end of
    // the text it moves one line (from 28 to 29 of 40 lines at this size),
    // then jumps to the end.
    Start("|" + QString("line\n").repeated(40));
    const Pos page = (memo.viewport()->height() - 4) / memo.CaretRect().height();
    Send(&memo, PageDown);
    EXPECT_EQ(memo.CaretLine(), page);
    Send(&memo, PageDown);
    EXPECT_EQ(memo.CaretLine(), 2 * page);
    Send(&memo, PageUp);
    EXPECT_EQ(memo.CaretLine(), page);

    // A paste at the very start of the text undone leaves the caret where
    // the paste was, as everywhere else. QPlainTextEdit puts it at the end
    // of the first line then.
    Start("|abc\ndef");
    QApplication::clipboard()->setText("xyz");
    for (const Key& key : {PasteKey, Undo}) Send(&memo, key);
    EXPECT_EQ(MemoShown(), "|abc\ndef");

    // A commit of more than one line while a preedit is shown: the memo
    // shows no preedit once the input method ends it. QPlainTextEdit keeps
    // the preedit in the layout of the line it was on, whose keys then move
    // through it: End there goes to the start of the next line.
    Start("|");
    for (const Key& key : {Preedit("p"), Commit("a\nb"), WordLeft, Left, End}) Send(&memo, key);
    EXPECT_EQ(MemoShown(), "a|\nb");

    // Backspace takes a whole character after half of it was replaced and
    // the replacement undone. QPlainTextEdit's document holds the halves
    // apart then, and its Backspace takes only the second, leaving half a
    // character, which the text cannot be saved with as UTF-8.
    Start("|");
    for (const Key& key : {Type("\xF0\x9F\x98\x80"), Commit("X", -2, 1), Undo, Backspace}) {
        Send(&memo, key);
    }
    EXPECT_EQ(MemoShown(), "|");

    // A Shift+click in the word a double click selected, after text typed
    // at its end made it longer, selects the word as it is now, and Up and
    // Down then keep the caret's column, at the word's end. QPlainTextEdit
    // keeps the column of where the word ended when it was double-clicked,
    // before the text changed, which is no place in the text now.
    Start("|ab cd\nabcdefgh");
    for (QWidget* editor : {static_cast<QWidget*>(&qt), static_cast<QWidget*>(&memo)}) {
        for (const Key& key :
             {Click(Mouse::Double, 1), Right, Type("xyz"), Click(Mouse::Single, 1, Shift), Down}) {
            Pause(editor);
            Send(editor, key);
        }
    }
    EXPECT_EQ(MemoShown(), "abxyz cd\nabcde|fgh");
    EXPECT_EQ(QtShown(), "abxyz cd\nab|cdefgh");

    // For assistive technology a line ends at a line break only: U+2028
    // stays a character of its line, where QPlainTextEdit's line stops.
    Start(
        QString::fromUtf8("|ab\xE2\x80\xA8"
                          "cd"));
    int start = 0, end = 0;
    QAccessible::queryAccessibleInterface(&memo)->textInterface()->textAtOffset(
        0, QAccessible::LineBoundary, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);
}

}  // namespace

// workbench_memo_oracle_test --campaign SEED STEPS [SEED STEPS...]: random
// runs of steps of every kind instead of the tests (exit 1 when the editors
// parted in any; each such run is shrunk and printed).
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--campaign") {
        std::vector<std::pair<unsigned, int>> runs;
        for (int i = 2; i + 1 < argc; i += 2) {
            runs.emplace_back(static_cast<unsigned>(std::stoul(argv[i])), std::stoi(argv[i + 1]));
        }
        return Campaign().Run(runs, !qEnvironmentVariableIsSet("MEMO_CAMPAIGN_NO_DRAGS"));
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The memo's widget on Qt: a plain-text editor over a TextStore, without
// line wrapping, with both scroll bars. Every character stays as it was
// given (only LF breaks a line: no character is turned into a line break or
// dropped), the text costs little more than its characters whatever the
// number of lines, and drawing costs what is in view whatever the length of
// the lines. The keys are Qt's standard editing keys, as in Qt's own editors.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QFontMetricsF>
#include <QPoint>
#include <QString>
#include <QTextLayout>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "workbench/edit/edit_history.h"
#include "workbench/edit/text_store.h"

class QAccessibleEvent;

namespace memo {

class MemoWidget : public QAbstractScrollArea {
    Q_OBJECT
    // The text as a property, for what finds the widget by its name alone.
    Q_PROPERTY(QString plainText READ PlainText WRITE SetPlainText)

public:
    using Pos = TextStore::Pos;

    explicit MemoWidget(QWidget* parent = nullptr);
    ~MemoWidget() override;

    const TextStore& Text() const { return text_; }
    // The whole text, lines joined by LF.
    QString PlainText() const;
    // ReplaceAll with the text given, its line ends (CR LF, CR, LF) as LF.
    void SetPlainText(const QString& text);
    // Replaces the whole text as one edit that the undo key takes back; the
    // caret goes to the start and the view to the first line. Nothing is
    // copied: the text given is taken, and the one it replaces kept for undo.
    void ReplaceAll(TextStore&& text);
    // Adds the characters at the end, not as an edit the user can undo; the
    // caret goes to the end and the last line into view, the view staying
    // where it was sideways.
    void AppendAtEnd(std::u16string_view text);
    // Replaces the characters from `from` to `to` as an edit of the user's,
    // which the undo key takes back; nothing in a read-only memo.
    void ReplaceText(Pos from, Pos to, const QString& text);
    // Empties the text and forgets the undo history.
    void Clear();
    void ClearUndo();

    // The edits of the keys Ctrl+Z, Ctrl+X, Ctrl+V and Del (on a selection),
    // as the keys make them: edits of the user's, which the undo key takes
    // back (Undo aside) and `edited` tells; nothing in a read-only memo.
    // Undo takes back the last group of changes; Cut and DeleteSelection
    // need a selection, Paste text on the clipboard (or, with `primary`, in
    // the selection the system shares).
    void Undo();
    void Redo();
    void Cut();
    void Paste(bool primary = false);
    void DeleteSelection();
    // Whether Undo has anything to take back.
    bool CanUndo() const { return !readOnly_ && history_.CanUndo(); }
    // Whether Redo has anything to do again.
    bool CanRedo() const { return !readOnly_ && history_.CanRedo(); }
    // Ctrl+C and Ctrl+A: the selection to the clipboard (nothing without
    // one), and the whole text selected.
    void Copy() const;
    void SelectAll();

    Pos Position() const { return caret_; }
    Pos Anchor() const { return anchor_; }
    bool HasSelection() const { return caret_ != anchor_; }
    // Selects from anchor to position (each kept within the text), the
    // position in view.
    void Select(Pos anchor, Pos position);
    Pos CaretLine() const { return text_.LineOf(caret_); }
    // The caret's rectangle, and that of a caret at the position, in the
    // viewport's coordinates.
    QRect CaretRect() const { return RectAt(caret_); }
    QRect RectAt(Pos at) const;
    // The position nearest to a point of the viewport.
    Pos PositionAt(QPointF point) const;
    // Scrolls so that the position is in view; `toLeft` shows its line from
    // its start where it can.
    void ShowPosition(Pos at, bool toLeft = false);

    void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return readOnly_; }
    // Tab inserts a tab, Ctrl+Tab and Shift+Tab move the focus; without,
    // Tab and Shift+Tab move the focus.
    void SetWantTabs(bool wantTabs) { wantTabs_ = wantTabs; }
    // Tab stops this many average character widths apart.
    void SetTabStopCharacters(int characters);

    // The lines' numbers in a gutter at the left of the text, in the memo's
    // font, as wide as the largest number needs; only the lines in view are
    // drawn.
    void SetLineNumbers(bool shown);
    bool LineNumbers() const { return gutter_ != nullptr; }
    // A line (counted from 0) marked in the gutter; -1: none.
    void SetMarkedLine(Pos line);
    Pos MarkedLine() const { return markedLine_; }
    // The numbers the gutter shows, top to bottom, and the top of the row of
    // each in the viewport's coordinates: what tests read.
    std::vector<std::pair<Pos, int>> GutterRows() const;
    int GutterWidth() const;

    // Told the text of a line the user chose: double-clicked, or Enter in a
    // read-only memo.
    std::function<void(std::u16string_view line)> onLineChosen;

    // Told every event assistive technology is sent by any memo, as it is
    // sent, whether or not any is listening: what tests read.
    static std::function<void(QAccessibleEvent*)>& AccessibilityListener();

    // What tests read: how many characters have been laid out or drawn so
    // far.
    long long CharactersDrawn() const { return drawn_; }

signals:
    // The text changed: an edit, an undo, or the program's.
    void textChanged();
    // The user changed the text (typing, deleting, pasting, undoing), or the
    // program as the user would (ReplaceText).
    void edited();
    // The caret or the selection moved, or the text changed.
    void caretMoved();
    // The memo took the keyboard focus.
    void focused();

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    using Kind = EditHistory::Kind;
    // How a line is placed: laid out whole by Qt when it is short enough,
    // else measured character by character, with the place of every
    // kMarkEvery-th character kept so that any part is found at once.
    struct LineLayout;

    // Every edit the user makes goes through here: the characters from
    // `from` to `to` become `with`, the caret after them.
    void Replace(Pos from, Pos to, std::u16string_view with, Kind kind);
    void Applied(const EditHistory::Change& change, bool undone);
    // The lines from first to last changed (all of them: a new text), from
    // the position `at` on.
    void TextChanged(Pos first, Pos last, Pos at = 0);
    void Announce(Pos at, std::u16string_view removed, std::u16string_view inserted);
    void AnnounceCaret();
    static bool Told();
    static void Tell(QAccessibleEvent& event);
    void InsertTyped(const QString& typed, Kind kind = Kind::Typing);
    void Drop(Pos at, const std::u16string& dropped, bool moveHere);
    void ShareSelection() const;
    std::u16string Selected() const;

    enum class Step {
        NextChar,
        PreviousChar,
        NextWord,
        PreviousWord,
        NextLine,
        PreviousLine,
        LineStart,
        LineEnd,
        TextStart,
        TextEnd,
        NextPage,
        PreviousPage,
    };
    bool MoveKey(QKeyEvent* event);
    bool EditKey(QKeyEvent* event);
    Pos Stepped(Step step, bool select) const;
    void MoveCaret(Pos to, bool keepAnchor, bool keepGoal = false);
    Pos LayoutStep(Pos at, bool forward, QTextLayout::CursorMode mode) const;
    bool RightToLeft(Pos line) const;
    Pos NextCharacter(Pos at) const;
    Pos PreviousCharacter(Pos at) const;
    Pos NextWord(Pos at) const;
    Pos PreviousWord(Pos at) const;
    std::pair<Pos, Pos> WordAround(Pos at) const;
    std::optional<std::pair<Pos, Pos>> WordToExtendTo(Pos at) const;
    void ChooseLine(Pos at);
    void DragTo(Pos at, double x);
    void KeepClicked(Pos at, Pos removed, Pos added, bool pushAt = true);
    void RestartBlink();

    const LineLayout& Layout(Pos line) const;
    void Mark(LineLayout& layout) const;
    double XOf(Pos line, Pos at) const;
    Pos AtX(Pos line, double x) const;
    double AdvanceOf(char16_t previous, char16_t c, double x) const;
    double Advance(char16_t c) const;
    void DrawLine(QPainter& painter, Pos line, double top, const QRect& clip) const;
    void MeasureLines(Pos first, Pos last);
    void UpdateScrollBars();
    int VisibleLines() const;
    int FirstLine() const;
    double ScrollX() const;
    void FontChanged();

    TextStore text_;
    Pos caret_ = 0;
    Pos anchor_ = 0;
    double goalX_ = -1;  // the column Up and Down keep to
    bool readOnly_ = false;
    bool wantTabs_ = false;
    int tabCharacters_ = 8;
    double tabWidth_ = 0;
    int lineHeight_ = 1;
    double ascent_ = 0;
    double widest_ = 0;  // the widest line measured, for the scroll range

    EditHistory history_;

    QBasicTimer blink_;
    bool caretShown_ = true;
    QBasicTimer autoScroll_;
    bool selecting_ = false;
    // The word double-clicked and the line triple-clicked, which a drag or
    // Shift+click extends, until a click without Shift.
    std::optional<std::pair<Pos, Pos>> wordClicked_;
    std::optional<std::pair<Pos, Pos>> lineClicked_;
    // A press in the selection that may start a drag; kept after the drag,
    // as Qt's editors keep it, until the release or the next press.
    std::optional<QPointF> dragFrom_;
    // Runs for the double-click interval after a double-click: a press near
    // it meanwhile is a triple click.
    QBasicTimer tripleClick_;
    QPointF doubleClickAt_;
    std::optional<Pos> dropAt_;
    QString preedit_;

    std::optional<QFontMetricsF> metrics_;
    mutable std::vector<float> advances_;
    mutable std::unordered_map<char32_t, float> pairAdvances_;
    mutable std::vector<std::unique_ptr<LineLayout>> layouts_;

    Pos announcedCaret_ = 0;
    Pos announcedAnchor_ = 0;
    class Gutter;
    void PlaceGutter();
    Gutter* gutter_ = nullptr;  // a child, while the numbers are shown
    Pos markedLine_ = -1;
    long long changes_ = 0;  // text changes so far: tells whether a drag moved text here
    mutable long long drawn_ = 0;
};

}  // namespace memo

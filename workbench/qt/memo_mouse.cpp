// The memo's mouse as in Qt's editors (QWidgetTextControl): clicks, double
// and triple clicks, drags that select or extend by words or lines, a drag
// of the selection out of the memo, and text dropped into it.
#include "workbench/qt/memo_parts.h"

#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTextCursor>
#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace memo {

// The mouse as in Qt's editors (QWidgetTextControl): a press ends any drag
// that was to start; a middle click pastes on its release; a triple click
// selects the caret's line; Shift alone extends the selection (by words or
// lines after a double or triple click); a press in the selection, its ends
// included, may start a drag, and the release then puts the caret there,
// the word or line clicked kept.
void MemoWidget::mousePressEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    dragFrom_.reset();
    if (event->button() != Qt::LeftButton) return;
    selecting_ = true;
    if (tripleClick_.isActive() && (point - doubleClickAt_).toPoint().manhattanLength() <
                                       QGuiApplication::styleHints()->startDragDistance()) {
        tripleClick_.stop();
        // The caret's line, which the double-click put there, as Qt's
        // editors take it.
        const Pos line = text_.LineOf(caret_);
        Select(text_.LineStart(line), std::min(text_.LineEnd(line) + 1, text_.Size()));
        lineClicked_.reset();
        if (HasSelection()) lineClicked_.emplace(anchor_, caret_);
        return;
    }
    const Pos at = PositionAt(point);
    if (event->modifiers() == Qt::ShiftModifier) {
        if (lineClicked_ || wordClicked_) {
            DragTo(at, point.x());
        } else {
            MoveCaret(at, true);
        }
        return;
    }
    if (HasSelection() && at >= std::min(caret_, anchor_) && at <= std::max(caret_, anchor_)) {
        dragFrom_ = point;
        return;
    }
    wordClicked_.reset();
    lineClicked_.reset();
    MoveCaret(at, false);
}

void MemoWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    if (!(event->buttons() & Qt::LeftButton)) return;
    if (dragFrom_) {
        if ((point.toPoint() - dragFrom_->toPoint()).manhattanLength() <=
            QGuiApplication::styleHints()->startDragDistance()) {
            return;
        }
        selecting_ = false;
        auto* data = new QMimeData;
        data->setText(ToQt(Selected()));
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropActions actions =
            readOnly_ ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction;
        const Pos from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);
        const long long changes = changes_;
        const Qt::DropAction done =
            drag->exec(actions, readOnly_ ? Qt::CopyAction : Qt::MoveAction);
        // Moved to another program: the text goes from here. Moved within
        // the memo, the drop did it all.
        if (done == Qt::MoveAction && drag->target() != viewport() && changes == changes_) {
            Guarded([&] { Replace(from, to, {}, Kind::Other); });
        }
        return;
    }
    // Outside the view the selection goes at once to its edge nearest the
    // pointer (to the text's end below its last line), as far as Qt's
    // editors take it before they scroll; the view then scrolls on.
    const QRect area = viewport()->rect();
    const QPointF inside(std::clamp<double>(point.x(), area.left(), area.right()),
                         std::clamp<double>(point.y(), area.top(), area.bottom()));
    if (lineClicked_ || wordClicked_ || selecting_) DragTo(PositionAt(inside), inside.x());
    if (area.contains(point.toPoint())) {
        autoScroll_.stop();
    } else if (selecting_ && !autoScroll_.isActive()) {
        autoScroll_.start(50, this);
    }
}

void MemoWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (dragFrom_ && event->button() == Qt::LeftButton) {
        dragFrom_.reset();
        Select(PositionAt(event->position()), PositionAt(event->position()));
    }
    autoScroll_.stop();
    if (selecting_) {
        selecting_ = false;
        ShareSelection();
    } else if (event->button() == Qt::MiddleButton && !readOnly_ &&
               QGuiApplication::clipboard()->supportsSelection()) {
        // The selection the system shares, pasted where the button comes up.
        const Pos at = PositionAt(event->position());
        Select(at, at);
        Guarded([&] { Paste(true); });
    }
}

// The word a drag or Shift+click after a double-click reaches at `at`, as
// Qt's editors find it: the start of the word there and its end, by Qt's
// text cursor, none where either move goes nowhere or they meet.
std::optional<std::pair<MemoWidget::Pos, MemoWidget::Pos>> MemoWidget::WordToExtendTo(
    Pos at) const {
    BoundaryDocument document;
    const Pos from = BoundaryPart(text_, at, document);
    QTextCursor cursor(document.document.get());
    cursor.setPosition(static_cast<int>(at - from));
    if (!cursor.movePosition(QTextCursor::StartOfWord)) return std::nullopt;
    const Pos start = from + cursor.position();
    if (!cursor.movePosition(QTextCursor::EndOfWord)) return std::nullopt;
    const Pos end = from + cursor.position();
    if (start == end) return std::nullopt;
    return std::pair{start, end};
}

// A drag with the button held, or Shift+click: after a double-click it
// extends the word clicked on by whole words, after a triple click the
// line by whole lines, as Qt's editors do (QWidgetTextControl).
void MemoWidget::DragTo(Pos at, double x) {
    if (lineClicked_) {
        const auto [start, end] = *lineClicked_;
        if (at >= start && at <= end) {
            Select(start, end);
        } else if (at < end) {
            Select(end, text_.LineStart(text_.LineOf(at)));
        } else {
            const Pos line = text_.LineOf(at);
            Select(start, std::min(text_.LineEnd(line) + 1, text_.Size()));
        }
        return;
    }
    if (!wordClicked_) {
        MoveCaret(at, true);
        return;
    }
    const auto [start, end] = *wordClicked_;
    if (at >= start && at <= end) {
        Select(start, end);
        return;
    }
    // The word there, if the pointer is over it: the selection goes to its
    // nearer edge, keeping the word first clicked on.
    const std::optional<std::pair<Pos, Pos>> word = WordToExtendTo(at);
    if (!word) return;
    const auto [from, to] = *word;
    const Pos line = text_.LineOf(from);
    const double left = kMargin + XOf(line, from) - ScrollX();
    const double right = kMargin + XOf(line, to) - ScrollX();
    if (x < left || x > right) return;
    Select(at < end ? end : start, x - left < right - x ? from : to);
    ShareSelection();
}

void MemoWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const Pos at = PositionAt(event->position());
    const auto [from, to] = WordAround(at);
    dragFrom_.reset();  // a press in the selection starts no drag then
    Select(from, to);
    ShareSelection();
    if (from != to) {
        wordClicked_.emplace(from, to);
    } else {
        wordClicked_.reset();
    }
    tripleClick_.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
    doubleClickAt_ = event->position();
    ChooseLine(at);
}

void MemoWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (readOnly_ || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void MemoWidget::dragMoveEvent(QDragMoveEvent* event) {
    if (readOnly_ || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    dropAt_ = PositionAt(event->position());
    ShowPosition(*dropAt_);
    viewport()->update();
    event->acceptProposedAction();
}

void MemoWidget::dragLeaveEvent(QDragLeaveEvent*) {
    dropAt_.reset();
    viewport()->update();
}

void MemoWidget::dropEvent(QDropEvent* event) {
    dropAt_.reset();
    if (readOnly_ || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    const Pos at = PositionAt(event->position());
    const std::u16string dropped = WithLineFeeds(event->mimeData()->text());
    const bool moveHere = event->source() == this && event->dropAction() == Qt::MoveAction;
    event->acceptProposedAction();
    Guarded([&] { Drop(at, dropped, moveHere); });
    setFocus(Qt::OtherFocusReason);
}

void MemoWidget::Drop(Pos at, const std::u16string& dropped, bool moveHere) {
    const Pos from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);
    if (moveHere) {
        // Moved within the memo: one change for the undo key.
        const size_t changes = history_.Changes();
        // Where the drop was once the text moved has gone from its place: a
        // drop onto it (which Qt's editors take too) puts it back there.
        const Pos target = at <= from ? at : at >= to ? at - (to - from) : from;
        Replace(from, to, {}, Kind::Other);
        Replace(target, target, dropped, Kind::Other);
        history_.Group(changes);
    } else {
        Replace(at, at, dropped, Kind::Other);
    }
    // The caret after what was dropped, nothing selected, as in Qt's
    // editors.
}

}  // namespace memo

#include "workbench/qt/memo_widget.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QScrollBar>
#include <QTimerEvent>
#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "workbench/qt/memo_parts.h"

namespace memo {

MemoWidget::MemoWidget(QWidget* parent) : QAbstractScrollArea(parent) {
    // A function-local static runs its initializer once, so the factory is installed with the
    // first memo and not again for later ones.
    static const bool accessible = [] {
        QAccessible::installFactory(AccessibleMemo);
        return true;
    }();
    static_cast<void>(accessible);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    // Because both bars stay visible, a change in the scroll ranges does not resize the viewport
    // from which those ranges are worked out.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Sets metrics_, lineHeight_ and tabWidth_. Measuring, scrolling and drawing use the first
    // through a pointer-like access and divide by the other two, so this must come before any of
    // them.
    FontChanged();
}

// Defaulted here and not in the class because layouts_ owns LineLayout objects, and destroying
// them needs the full type, which is defined in this file.
MemoWidget::~MemoWidget() = default;

// --- the text --------------------------------------------------------------

QString MemoWidget::PlainText() const {
    QString plain;
    plain.reserve(static_cast<qsizetype>(text_.Size()));
    text_.Read(0, text_.Size(), [&](std::u16string_view part) { plain += ToQt(part); });
    return plain;
}

void MemoWidget::SetPlainText(const QString& text) {
    TextStore lines;
    lines.Append(WithLineFeeds(text));
    ReplaceAll(std::move(lines));
}

void MemoWidget::ReplaceAll(TextStore&& text) {
    const QString before = Told() ? PlainText() : QString();
    history_.ReplaceAll(text_, std::move(text), caret_, anchor_);
    caret_ = anchor_ = 0;
    goalX_ = -1;
    preedit_.clear();  // a new text has no input method's preedit
    wordClicked_.reset();
    lineClicked_.reset();
    if (Told()) Announce(0, View(before), View(PlainText()));
    TextChanged(0, text_.LineCount() - 1);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void MemoWidget::AppendAtEnd(std::u16string_view text) {
    const Pos line = text_.LineCount() - 1;
    const Pos end = text_.Size();
    history_.Append(text_, text);
    caret_ = anchor_ = text_.Size();
    goalX_ = -1;
    Announce(end, {}, text);
    TextChanged(line, text_.LineCount() - 1);
    // The last line into view, the view staying where the user scrolled it
    // sideways (at the left unless they did): the start of each line stays
    // in view.
    const int across = horizontalScrollBar()->value();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    ShowPosition(caret_);
    horizontalScrollBar()->setValue(across);
}

void MemoWidget::Clear() {
    if (Told() && !text_.Empty()) Announce(0, View(PlainText()), {});
    text_.Clear();
    history_.Clear();
    caret_ = anchor_ = 0;
    goalX_ = -1;
    TextChanged(0, text_.LineCount() - 1);
}

void MemoWidget::ClearUndo() { history_.ClearUndo(); }

// The common end of a change of text. `first` and `last` are the changed lines as they are
// numbered now, and `at` is where the change begins. Old layouts have to go before RestartBlink,
// which asks for the caret's rectangle and so for a layout of its line.
void MemoWidget::TextChanged(Pos first, Pos last, Pos at) {
    ++changes_;
    // A long line edited keeps the marks before the edit: typing at the end
    // of a line of millions of characters places a few of them.
    std::unique_ptr<LineLayout> edited;
    for (auto& layout : layouts_) {
        if (first == last && layout->line == first && !layout->laidOut) edited = std::move(layout);
    }
    layouts_.clear();
    // Otherwise widest_ only grows: shortening the longest line leaves the scroll range as it was,
    // which saves measuring the other lines. When the change covers the whole text, the width is
    // found afresh.
    if (first == 0 && last == text_.LineCount() - 1) widest_ = 0;
    const Pos length = text_.LineEnd(first) - text_.LineStart(first);
    if (edited && edited->start == text_.LineStart(first) && at >= edited->start &&
        length > kLaidOut) {
        // A mark depends only on the characters before it. After an edit at offset 1300, 1300 /
        // 512 + 1 = 3 marks can stay, for characters 0, 512 and 1024, and Mark goes on from 1024.
        edited->marks.resize(std::min(edited->marks.size(),
                                      static_cast<size_t>((at - edited->start) / kMarkEvery + 1)));
        edited->length = length;
        Mark(*edited);
        widest_ = std::max(widest_, edited->width);
        layouts_.push_back(std::move(edited));
    } else {
        MeasureLines(first, last);
    }
    UpdateScrollBars();
    RestartBlink();
    viewport()->update();
    if (gutter_) {
        if (markedLine_ >= text_.LineCount()) markedLine_ = -1;
        // The line count may have gained or lost a digit, which changes the space the numbers
        // need.
        if (gutter_->width() != GutterWidth()) PlaceGutter();
        gutter_->update();
    }
    AnnounceCaret();
    emit textChanged();
}

void MemoWidget::ReplaceText(Pos from, Pos to, const QString& text) {
    Guarded([&] {
        // The positions are clamped and put in order here, because Replace would only raise a
        // smaller `to` up to `from`. A call with 9 and 4 thus replaces characters 4 to 9 instead
        // of nothing.
        from = std::clamp<Pos>(from, 0, text_.Size());
        to = std::clamp<Pos>(to, 0, text_.Size());
        Replace(std::min(from, to), std::max(from, to), WithLineFeeds(text), Kind::Other);
    });
}

void MemoWidget::Replace(Pos from, Pos to, std::u16string_view with, Kind kind) {
    if (readOnly_) return;
    from = std::clamp<Pos>(from, 0, text_.Size());
    to = std::clamp<Pos>(to, from, text_.Size());
    if (from == to && with.empty()) return;
    if (from != to && !with.empty() && kind != Kind::InputMethod) kind = Kind::Other;
    // One key's characters taken that were added at different times are a
    // change for each part, as in Qt's editors.
    if (kind == Kind::Backspace || kind == Kind::Delete) {
        const std::vector<EditHistory::Origin> parts = history_.OriginsIn(from, to);
        if (parts.size() > 1) {
            for (const EditHistory::Origin& part : parts)
                Replace(from, from + part.length, {}, kind);
            return;
        }
    }
    const std::u16string removed = history_.Replace(text_, from, to, with, kind, caret_, anchor_);
    KeepClicked(from, to - from, static_cast<Pos>(with.size()));
    Announce(from, removed, with);
    caret_ = anchor_ = from + static_cast<Pos>(with.size());
    goalX_ = -1;
    TextChanged(text_.LineOf(from), text_.LineOf(caret_), from);
    ShowPosition(caret_);
    emit edited();
}

// What a double or triple click selected follows an edit as Qt's editors'
// cursors follow it: the characters removed take their positions to the
// edit's place, the ones added push on those at it (unless `pushAt` is
// false) and after; once empty it is gone.
void MemoWidget::KeepClicked(Pos at, Pos removed, Pos added, bool pushAt) {
    const auto follow = [&](Pos p) {
        if (p < at) return p;
        p = p < at + removed ? at : p - removed;
        return p == at && !pushAt ? p : p + added;
    };
    for (auto* clicked : {&wordClicked_, &lineClicked_}) {
        if (!*clicked) continue;
        const Pos first = follow((*clicked)->first), second = follow((*clicked)->second);
        if (first == second) {
            clicked->reset();
        } else {
            clicked->emplace(first, second);
        }
    }
}

// Follows a change the history undid or redid.
void MemoWidget::Applied(const EditHistory::Change& change, bool undone) {
    if (change.whole) {
        wordClicked_.reset();
        lineClicked_.reset();
        if (Told()) {
            QString before;
            before.reserve(static_cast<qsizetype>(change.whole->Size()));
            change.whole->Read(0, change.whole->Size(),
                               [&](std::u16string_view part) { before += ToQt(part); });
            Announce(0, View(before), View(PlainText()));
        }
        caret_ = anchor_ = 0;
        TextChanged(0, text_.LineCount() - 1);
        return;
    }
    KeepClicked(change.at, static_cast<Pos>(change.text.size()), change.length,
                !undone || EditHistory::PutBackPushes(change));
    if (Told()) Announce(change.at, change.text, text_.Slice(change.at, change.at + change.length));
    caret_ = anchor_ = change.at + change.length;
    TextChanged(text_.LineOf(change.at), text_.LineOf(caret_), change.at);
}

void MemoWidget::Undo() {
    if (readOnly_ || !history_.CanUndo()) return;
    const auto [anchor, caret] =
        history_.Undo(text_, [this](const EditHistory::Change& change) { Applied(change, true); });
    Select(anchor, caret);
    emit edited();
}

void MemoWidget::Redo() {
    if (readOnly_ || !history_.CanRedo()) return;
    const Pos caret =
        history_.Redo(text_, [this](const EditHistory::Change& change) { Applied(change, false); });
    Select(caret, caret);
    emit edited();
}

void MemoWidget::InsertTyped(const QString& typed, Kind kind) {
    const std::u16string lines = WithLineFeeds(typed);
    Replace(std::min(caret_, anchor_), std::max(caret_, anchor_), lines,
            HasSelection() ? Kind::Other : kind);
}

void MemoWidget::DeleteSelection() {
    Replace(std::min(caret_, anchor_), std::max(caret_, anchor_), {}, Kind::Other);
}

std::u16string MemoWidget::Selected() const {
    return text_.Slice(std::min(caret_, anchor_), std::max(caret_, anchor_));
}

void MemoWidget::Copy() const {
    // Without a selection the clipboard keeps what it has.
    if (HasSelection()) QGuiApplication::clipboard()->setText(ToQt(Selected()));
}

void MemoWidget::Cut() {
    if (readOnly_ || !HasSelection()) return;
    Copy();
    DeleteSelection();
}

void MemoWidget::SelectAll() {
    Select(0, text_.Size());
    ShareSelection();
}

void MemoWidget::Paste(bool primary) {
    if (readOnly_) return;
    const QString pasted =
        QGuiApplication::clipboard()->text(primary ? QClipboard::Selection : QClipboard::Clipboard);
    // A clipboard that offers no text, such as one holding a picture, leaves the selection in
    // place; inserting an empty text would delete it.
    if (!pasted.isEmpty()) InsertTyped(pasted, Kind::Other);
}

// Fills the selection clipboard of systems that have one, such as X11, from which a middle click
// pastes. Elsewhere supportsSelection() is false and nothing happens.
void MemoWidget::ShareSelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (HasSelection() && clipboard->supportsSelection()) {
        clipboard->setText(ToQt(Selected()), QClipboard::Selection);
    }
}

// --- the user's events -------------------------------------------------------

bool MemoWidget::event(QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        if (type == QEvent::KeyPress && wantTabs_) {
            if (key->key() == Qt::Key_Backtab ||
                (key->key() == Qt::Key_Tab && (modifiers & Qt::ShiftModifier))) {
                focusNextPrevChild(false);
                return true;
            }
            if (key->key() == Qt::Key_Tab && (modifiers & Qt::ControlModifier)) {
                focusNextPrevChild(true);
                return true;
            }
            if (key->key() == Qt::Key_Tab) {
                keyPressEvent(key);
                return true;
            }
        }
        // Typing and the editing keys are the memo's before any shortcut of
        // the window.
        if (type == QEvent::ShortcutOverride) {
            const bool printable = Typeable(key) && key->text().front() != u'\t' &&
                                   (!(modifiers & (Qt::ControlModifier | Qt::AltModifier)) ||
                                    key->text().front().category() == QChar::Other_Format);
            const QKeySequence::StandardKey ours[] = {
                QKeySequence::Copy,   QKeySequence::Cut,  QKeySequence::Paste,
                QKeySequence::Undo,   QKeySequence::Redo, QKeySequence::SelectAll,
                QKeySequence::Delete,
            };
            bool taken = printable;
            for (const auto standard : ours) taken = taken || key->matches(standard);
            if (taken) {
                event->accept();
                return true;
            }
        }
    }
    return QAbstractScrollArea::event(event);
}

void MemoWidget::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    // Enter chooses the caret's line only in a read-only memo with a handler. The keypad flag is
    // not among the modifiers compared, so the keypad's Enter works too.
    if (enter && held == Qt::NoModifier && readOnly_ && onLineChosen) {
        ChooseLine(caret_);
        event->accept();
        return;
    }
    bool taken = true;
    // Moving comes first and is open to a read-only memo; editing is tried only when the key moved
    // nothing and the memo may change.
    Guarded([&] { taken = MoveKey(event) || (!readOnly_ && EditKey(event)); });
    event->setAccepted(taken);
}

void MemoWidget::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    RestartBlink();
    viewport()->update();
    emit focused();
}

void MemoWidget::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    viewport()->update();
}

void MemoWidget::timerEvent(QTimerEvent* event) {
    if (event->timerId() == tripleClick_.timerId()) {
        tripleClick_.stop();
    } else if (event->timerId() == blink_.timerId()) {
        caretShown_ = !caretShown_;
        viewport()->update(CaretRect().adjusted(-1, 0, 1, 0));
    } else if (event->timerId() == autoScroll_.timerId()) {
        const QPointF point = viewport()->mapFromGlobal(QCursor::pos());
        const QRect area = viewport()->rect();
        if (point.y() < area.top())
            verticalScrollBar()->triggerAction(QScrollBar::SliderSingleStepSub);
        if (point.y() > area.bottom())
            verticalScrollBar()->triggerAction(QScrollBar::SliderSingleStepAdd);
        if (point.x() < area.left())
            horizontalScrollBar()->triggerAction(QScrollBar::SliderSingleStepSub);
        if (point.x() > area.right())
            horizontalScrollBar()->triggerAction(QScrollBar::SliderSingleStepAdd);
        const QPointF inside(std::clamp<double>(point.x(), area.left(), area.right()),
                             std::clamp<double>(point.y(), area.top(), area.bottom()));
        DragTo(PositionAt(inside), inside.x());
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void MemoWidget::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const auto add = [&](const QString& name, QKeySequence::StandardKey key, bool enabled,
                         std::function<void()> run) {
        QAction* action = menu.addAction(name);
        action->setShortcut(QKeySequence(key));
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, this,
                         [run = std::move(run)] { Guarded(run); });
    };
    const bool editable = !readOnly_;
    add(QStringLiteral("&Undo"), QKeySequence::Undo, CanUndo(), [this] { Undo(); });
    add(QStringLiteral("&Redo"), QKeySequence::Redo, editable && history_.CanRedo(),
        [this] { Redo(); });
    menu.addSeparator();
    add(QStringLiteral("Cu&t"), QKeySequence::Cut, editable && HasSelection(), [this] { Cut(); });
    add(QStringLiteral("&Copy"), QKeySequence::Copy, HasSelection(), [this] { Copy(); });
    add(QStringLiteral("&Paste"), QKeySequence::Paste,
        editable && !QGuiApplication::clipboard()->text().isEmpty(), [this] { Paste(false); });
    add(QStringLiteral("Delete"), QKeySequence::UnknownKey, editable && HasSelection(),
        [this] { DeleteSelection(); });
    menu.addSeparator();
    add(QStringLiteral("Select All"), QKeySequence::SelectAll, !text_.Empty(),
        [this] { SelectAll(); });
    menu.exec(event->globalPos());
}

void MemoWidget::inputMethodEvent(QInputMethodEvent* event) {
    if (readOnly_) {
        event->ignore();
        return;
    }
    // As QPlainTextEdit takes it (QWidgetTextControl): anything that
    // commits or changes the preedit first removes the selection; the
    // replacement range counts from the caret then, and a start or an end
    // outside the text is not moved to; the caret stays where it was in the
    // text around the change; the whole event is one undo step. Any event,
    // one that changes nothing too, makes the caret's place the column Up
    // and Down keep to.
    const QString commit = event->commitString();
    const bool input =
        !commit.isEmpty() || event->preeditString() != preedit_ || event->replacementLength() > 0;
    goalX_ = -1;
    if (!input && event->attributes().isEmpty()) {
        event->accept();
        return;
    }
    Guarded([&] {
        const size_t changes = history_.Changes();
        if (input && HasSelection()) DeleteSelection();
        if (!commit.isEmpty() || event->replacementLength() != 0) {
            Pos at = caret_;
            const auto valid = [&](Pos p) { return p >= 0 && p <= text_.Size(); };
            Pos from = valid(at + event->replacementStart()) ? at + event->replacementStart() : at;
            Pos to =
                valid(from + event->replacementLength()) ? from + event->replacementLength() : from;
            if (to < from) std::swap(from, to);
            const std::u16string with = WithLineFeeds(commit);
            Replace(from, to, with, Kind::InputMethod);
            // The caret moves with the text before it.
            if (at >= to) {
                at += static_cast<Pos>(with.size()) - (to - from);
            } else if (at >= from) {
                at = from + static_cast<Pos>(with.size());
            }
            if (caret_ != at || anchor_ != at) Select(at, at);
        }
        // The changes of one event go back together.
        history_.GroupInputMethod(changes);
    });
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type != QInputMethodEvent::Selection) continue;
        const Pos start = text_.LineStart(text_.LineOf(caret_)) + attribute.start;
        if (start >= 0 && start <= text_.Size()) {
            const Pos end = start + attribute.length;
            Select(start, end >= 0 && end <= text_.Size() ? end : start);
        }
    }
    preedit_ = event->preeditString();
    viewport()->update();
    event->accept();
}

QVariant MemoWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
    const Pos line = text_.LineOf(caret_);
    const Pos start = text_.LineStart(line), end = text_.LineEnd(line);
    // Lines too long to hand over are not handed over.
    const bool whole = end - start <= kLaidOut;
    switch (query) {
        case Qt::ImEnabled:
            return !readOnly_;
        case Qt::ImCursorRectangle:
            return QRectF(CaretRect().translated(viewport()->pos()));
        case Qt::ImFont:
            return font();
        case Qt::ImCursorPosition:
            return whole ? static_cast<int>(caret_ - start) : 0;
        case Qt::ImAnchorPosition:
            // The positions count within the text handed over, which is the caret's line, so an
            // anchor in another line is moved to the nearer end of this one. For a long line both
            // are 0, to agree with the empty text.
            return whole ? static_cast<int>(std::clamp(anchor_, start, end) - start) : 0;
        case Qt::ImSurroundingText:
            return whole ? ToQt(text_.Slice(start, end)) : QString();
        case Qt::ImCurrentSelection:
            return ToQt(Selected());
        case Qt::ImHints:
            return static_cast<int>(Qt::ImhMultiLine);
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void MemoWidget::SetReadOnly(bool readOnly) {
    // Binds the user's edits: Replace, Undo and Redo return early, while SetPlainText, AppendAtEnd
    // and Clear still work. Input methods are switched off as well, so none begins a composition
    // that could not be committed.
    readOnly_ = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    viewport()->setCursor(Qt::IBeamCursor);
}

}  // namespace memo

#include "workbench/qt/memo_parts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <functional>

namespace memo {

MemoWidget::Pos BoundaryPart(const TextStore& text, MemoWidget::Pos at, BoundaryDocument& kept) {
    using Pos = MemoWidget::Pos;
    const Pos line = text.LineOf(at);
    const Pos lineStart = text.LineStart(line), lineEnd = text.LineEnd(line);
    constexpr Pos kAround = 2048;
    Pos from = lineStart, to = lineEnd;
    if (to - from > 2 * kAround) {
        from = std::max(lineStart, at - kAround);
        to = std::min(lineEnd, at + kAround);
        if (from > lineStart && IsLow(text.At(from))) --from;
        if (to < lineEnd && IsLow(text.At(to))) ++to;
    }
    const QString part = ShownText(text.Slice(from, to));
    if (!kept.document || kept.part != part) {
        kept.document = std::make_unique<QTextDocument>();
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        kept.document->setDefaultTextOption(option);
        kept.document->setPlainText(part);
        kept.part = part;
    }
    return from;
}

// What Qt's boundary helper finds around the position in a QPlainTextEdit,
// whose blocks are the memo's lines: on a document of the position's line
// or, of a line longer than 4,096 characters, of the part around it.
std::pair<MemoWidget::Pos, MemoWidget::Pos> QtBoundaries(const TextStore& text, MemoWidget::Pos at,
                                                         QAccessible::TextBoundaryType type,
                                                         BoundaryDocument& kept) {
    using Pos = MemoWidget::Pos;
    if (type == QAccessible::NoBoundary) return {0, text.Size()};
    const Pos line = text.LineOf(at);
    const Pos lineStart = text.LineStart(line), lineEnd = text.LineEnd(line);
    if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) {
        return {lineStart, lineEnd};
    }
    // From a line's end the next character is the line break.
    if (type == QAccessible::CharBoundary && at == lineEnd) {
        return {at, std::min(at + 1, text.Size())};
    }
    const Pos from = BoundaryPart(text, at, kept);
    QTextCursor cursor(kept.document.get());
    cursor.setPosition(static_cast<int>(at - from));
    const QPair<int, int> found = QAccessible::qAccessibleTextBoundaryHelper(cursor, type);
    return {from + found.first, from + found.second};
}

namespace {

// What assistive technology reads of a memo: its text, the caret, the
// selection and where each character is, as it reads Qt's own editors.
class MemoAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
public:
    explicit MemoAccessible(MemoWidget* memo)
        : QAccessibleWidget(memo, QAccessible::EditableText), memo_(memo) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface) {
            return static_cast<QAccessibleEditableTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !memo_->ReadOnly();
        state.readOnly = memo_->ReadOnly();
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return memo_->PlainText();
        return QAccessibleWidget::text(kind);
    }

    // The text interface; offsets are positions in the text.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index != 0 || !memo_->HasSelection()) return;
        *start = Offset(std::min(memo_->Anchor(), memo_->Position()));
        *end = Offset(std::max(memo_->Anchor(), memo_->Position()));
    }
    int selectionCount() const override { return memo_->HasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { memo_->Select(start, end); }
    void removeSelection(int index) override {
        if (index == 0) memo_->Select(memo_->Position(), memo_->Position());
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0) memo_->Select(start, end);
    }
    int cursorPosition() const override { return Offset(memo_->Position()); }
    void setCursorPosition(int position) override { memo_->Select(position, position); }
    QString text(int start, int end) const override {
        const TextStore& text = memo_->Text();
        return ToQt(text.Slice(std::max(start, 0), std::min<MemoWidget::Pos>(end, text.Size())));
    }
    int characterCount() const override { return Offset(memo_->Text().Size()); }
    QRect characterRect(int offset) const override {
        // From one edge of the character to the other, whichever way its
        // line runs; a line break is the box of a space at its line's end,
        // as the memo shows it selected. None outside the text, as in Qt's
        // editors.
        const TextStore& text = memo_->Text();
        if (offset < 0 || offset >= text.Size()) return {};
        const QRect at = memo_->RectAt(offset);
        QRect character;
        if (text.At(offset) == u'\n') {
            const int space = QFontMetrics(memo_->font()).horizontalAdvance(u' ');
            character = QRect(at.left(), at.top(), std::max(1, space), at.height());
        } else {
            MemoWidget::Pos next = offset + 1;
            if (next < text.Size() && IsLow(text.At(next)) && IsHigh(text.At(offset))) ++next;
            const QRect after = memo_->RectAt(next);
            const int left = std::min(at.left(), after.left());
            character =
                QRect(left, at.top(), std::max(1, std::abs(after.left() - at.left())), at.height());
        }
        return character.translated(memo_->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    // The text around an offset by characters, words, sentences, lines or
    // paragraphs, as Qt's editors answer (QAccessibleTextWidget): each
    // boundary found with Qt's own helper on a document of the offset's
    // line (or, of a line longer than 4,096 characters, of the part around
    // the offset), so that every query is answered at once; an offset
    // outside the text is taken as the caret's, as QPlainTextEdit takes it.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override {
        const auto [first, second] = Boundaries(Valid(offset), type);
        const auto before =
            first > 0 ? Boundaries(first - 1, type) : Boundaries(Valid(offset), type);
        return Answer(before, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override {
        const auto [first, second] = Boundaries(Valid(offset), type);
        static_cast<void>(first);
        return Answer(Boundaries(second, type), start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override {
        return Answer(Boundaries(Valid(offset), type), start, end);
    }
    int offsetAtPoint(const QPoint& point) const override {
        return Offset(memo_->PositionAt(memo_->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int start, int) override { memo_->ShowPosition(start); }
    QString attributes(int offset, int* start, int* end) const override {
        *start = offset;
        *end = offset < std::numeric_limits<int>::max() ? offset + 1 : offset;
        return {};
    }

    // The editable text interface: changes as the user's, which the undo key
    // takes back; none in a read-only memo.
    void deleteText(int start, int end) override { memo_->ReplaceText(start, end, {}); }
    void insertText(int offset, const QString& text) override {
        memo_->ReplaceText(offset, offset, text);
    }
    void replaceText(int start, int end, const QString& text) override {
        memo_->ReplaceText(start, end, text);
    }

private:
    using Pos = MemoWidget::Pos;
    using Range = std::pair<Pos, Pos>;

    Pos Valid(int offset) const {
        return offset >= 0 && offset <= memo_->Text().Size() ? offset : memo_->Position();
    }

    QString Answer(Range range, int* start, int* end) const {
        *start = Offset(range.first);
        *end = Offset(range.second);
        return text(*start, *end);
    }

    Range Boundaries(Pos at, QAccessible::TextBoundaryType type) const {
        return QtBoundaries(memo_->Text(), at, type, kept_);
    }

    MemoWidget* memo_;
    // The document of the part of the text last asked about.
    mutable BoundaryDocument kept_;
};
}  // namespace

QAccessibleInterface* AccessibleMemo(const QString&, QObject* object) {
    auto* memo = qobject_cast<MemoWidget*>(object);
    return memo ? new MemoAccessible(memo) : nullptr;
}

// Tells assistive technology what changed, with the events Qt's editors
// send, which it reads as their subclasses.
std::function<void(QAccessibleEvent*)>& MemoWidget::AccessibilityListener() {
    static std::function<void(QAccessibleEvent*)> listener;
    return listener;
}

bool MemoWidget::Told() { return QAccessible::isActive() || AccessibilityListener(); }

void MemoWidget::Tell(QAccessibleEvent& event) {
    if (QAccessible::isActive()) QAccessible::updateAccessibility(&event);
    if (AccessibilityListener()) AccessibilityListener()(&event);
}

void MemoWidget::Announce(Pos at, std::u16string_view removed, std::u16string_view inserted) {
    if (!Told() || (removed.empty() && inserted.empty())) return;
    if (removed.empty()) {
        QAccessibleTextInsertEvent event(this, Offset(at), ToQt(inserted));
        Tell(event);
    } else if (inserted.empty()) {
        QAccessibleTextRemoveEvent event(this, Offset(at), ToQt(removed));
        Tell(event);
    } else {
        QAccessibleTextUpdateEvent event(this, Offset(at), ToQt(removed), ToQt(inserted));
        Tell(event);
    }
}

// Tells assistive technology where the caret and the selection went.
void MemoWidget::AnnounceCaret() {
    const bool selection = HasSelection() || announcedAnchor_ != announcedCaret_;
    const bool moved = caret_ != announcedCaret_;
    announcedCaret_ = caret_;
    announcedAnchor_ = anchor_;
    if (!Told()) {
        emit caretMoved();
        return;
    }
    if (selection) {
        QAccessibleTextSelectionEvent event(this, Offset(std::min(caret_, anchor_)),
                                            Offset(std::max(caret_, anchor_)));
        event.setCursorPosition(Offset(caret_));
        Tell(event);
    } else if (moved) {
        QAccessibleTextCursorEvent event(this, Offset(caret_));
        Tell(event);
    }
    emit caretMoved();
}

}  // namespace memo

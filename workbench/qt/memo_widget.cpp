#include "workbench/qt/memo_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <QTimerEvent>
#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

namespace memo {
namespace {

// Space around the text, as Qt's editors leave it.
constexpr int kMargin = 4;
// Lines up to this long are laid out whole by Qt (right-to-left runs,
// joined scripts and clusters placed exactly); longer ones character by
// character, of which only what is in view is drawn.
constexpr MemoWidget::Pos kLaidOut = 4096;
constexpr MemoWidget::Pos kMarkEvery = 512;

bool IsHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// What is drawn for a character: Qt's text layout would break the line at a
// line or paragraph separator, or take a frame mark or an object mark for
// its own, and draws nothing for a control; those are drawn as U+FFFD and
// as the control pictures (U+2400 on). The text keeps the characters.
char16_t Shown(char16_t c) {
    if (c < 0x20 && c != u'\t') return static_cast<char16_t>(0x2400 + c);
    if (c == 0x7F) return 0x2421;
    if (c == 0x2028 || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC) return 0xFFFD;
    return c;
}

QString ShownText(std::u16string_view text) {
    QString shown(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    QChar* out = shown.data();
    for (const char16_t c : text) *out++ = QChar(Shown(c));
    return shown;
}

// Line ends as the text holds them: CR LF and a lone CR become LF.
std::u16string WithLineFeeds(const QString& text) {
    std::u16string lines;
    lines.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            lines.push_back(u'\n');
        } else {
            lines.push_back(c);
        }
    }
    return lines;
}

QString ToQt(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

std::u16string_view View(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

// Runs what a user's event asks; an edit that runs out of memory leaves the
// text as it was and beeps, instead of ending the program in Qt's loop.
template <typename Work>
void Guarded(Work&& work) {
    try {
        work();
    } catch (const std::exception&) {
        QApplication::beep();
    }
}

// Whether a key's text is typed, as Qt's editors decide it: anything but a
// control character, whatever its first UTF-16 unit (the half of a pair, a
// format character such as ZWJ or RLM, private use); with Ctrl alone or
// Ctrl+Shift only a format character, which some keyboards give that way.
bool Typeable(const QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty()) return false;
    const QChar first = text.front();
    if (first.category() == QChar::Other_Format) return true;
    const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
    if (held == Qt::ControlModifier || held == (Qt::ControlModifier | Qt::ShiftModifier)) {
        return false;
    }
    if (first.isHighSurrogate()) return text.size() > 1 && text[1].isLowSurrogate();
    // A tab too, whatever the key (a tab with key code 0 from some
    // keyboards), as in Qt's multi-line editors.
    return first.isPrint() || first.category() == QChar::Other_PrivateUse || first == u'\t';
}

// A line or paragraph separator: one character of its own for the caret
// and Delete, as where Qt's layout breaks the line at it.
bool IsSeparator(char16_t c) { return c == 0x2028 || c == 0x2029; }

// A position as assistive technology counts it.
int Offset(MemoWidget::Pos at) {
    return static_cast<int>(std::clamp<MemoWidget::Pos>(at, 0, std::numeric_limits<int>::max()));
}

}  // namespace

namespace {

// The document of a part of a memo's text, for Qt's own word, sentence and
// character boundaries, kept while the part stays the same.
struct BoundaryDocument {
    std::unique_ptr<QTextDocument> document;
    QString part;
};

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
    QTextCursor cursor(kept.document.get());
    cursor.setPosition(static_cast<int>(at - from));
    const QPair<int, int> found = QAccessible::qAccessibleTextBoundaryHelper(cursor, type);
    return {from + found.first, from + found.second};
}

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

QAccessibleInterface* AccessibleMemo(const QString&, QObject* object) {
    auto* memo = qobject_cast<MemoWidget*>(object);
    return memo ? new MemoAccessible(memo) : nullptr;
}

}  // namespace

struct MemoWidget::LineLayout {
    Pos line = -1;
    Pos start = 0;
    Pos length = 0;
    std::unique_ptr<QTextLayout> laidOut;
    std::vector<double> marks;  // x of characters 0, kMarkEvery, 2 * kMarkEvery, ...
    double width = 0;           // of a line placed by marks
};

MemoWidget::MemoWidget(QWidget* parent) : QAbstractScrollArea(parent) {
    static const bool accessible = [] {
        QAccessible::installFactory(AccessibleMemo);
        return true;
    }();
    static_cast<void>(accessible);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    FontChanged();
}

MemoWidget::~MemoWidget() = default;

// --- the gutter ----------------------------------------------------------------

// The line numbers beside the viewport, in its rows.
class MemoWidget::Gutter : public QWidget {
public:
    explicit Gutter(MemoWidget* memo) : QWidget(memo), memo_(memo) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAccessibleName(QStringLiteral("Line numbers"));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        const QPalette& colours = memo_->palette();
        painter.fillRect(event->rect(), colours.window());
        painter.setFont(memo_->font());
        const int padding = memo_->metrics_->horizontalAdvance(u'9') / 2 + 2;
        for (const auto& [line, top] : memo_->GutterRows()) {
            const QRect row(0, top, width(), memo_->lineHeight_);
            if (!row.intersects(event->rect())) continue;
            const bool marked = line == memo_->markedLine_;
            if (marked) {
                // The failing line: the row on a warm background, its number
                // in bold.
                painter.fillRect(row, QColor(0xF4, 0xB4, 0xB4));
                QFont bold = memo_->font();
                bold.setBold(true);
                painter.setFont(bold);
            }
            painter.setPen(marked ? colours.text().color() : colours.placeholderText().color());
            painter.drawText(row.adjusted(0, 0, -padding, 0), Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(line + 1));
            if (marked) painter.setFont(memo_->font());
        }
    }

private:
    MemoWidget* memo_;
};

void MemoWidget::SetLineNumbers(bool shown) {
    if (shown == LineNumbers()) return;
    if (shown) {
        gutter_ = new Gutter(this);
        gutter_->show();
    } else {
        delete gutter_;
        gutter_ = nullptr;
    }
    PlaceGutter();
}

void MemoWidget::SetMarkedLine(Pos line) {
    markedLine_ = line < 0 || line >= text_.LineCount() ? -1 : line;
    if (gutter_) gutter_->update();
}

int MemoWidget::GutterWidth() const {
    if (!gutter_) return 0;
    int digits = 1;
    for (Pos lines = text_.LineCount(); lines >= 10; lines /= 10) ++digits;
    const int digit = static_cast<int>(std::ceil(metrics_->horizontalAdvance(u'9')));
    return std::max(digits, 2) * digit + digit + 4;
}

std::vector<std::pair<MemoWidget::Pos, int>> MemoWidget::GutterRows() const {
    std::vector<std::pair<Pos, int>> rows;
    if (!gutter_) return rows;
    const Pos first = FirstLine();
    const Pos last = std::min<Pos>(text_.LineCount() - 1, first + VisibleLines());
    for (Pos line = first; line <= last; ++line) {
        rows.emplace_back(line, kMargin + static_cast<int>(line - first) * lineHeight_);
    }
    return rows;
}

// The gutter as wide as the numbers need, the viewport beside it.
void MemoWidget::PlaceGutter() {
    const int width = GutterWidth();
    setViewportMargins(width, 0, 0, 0);
    if (gutter_) {
        const QRect view = viewport()->geometry();
        gutter_->setGeometry(view.left() - width, view.top(), width, view.height());
        gutter_->update();
    }
}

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

void MemoWidget::TextChanged(Pos first, Pos last, Pos at) {
    ++changes_;
    // A long line edited keeps the marks before the edit: typing at the end
    // of a line of millions of characters places a few of them.
    std::unique_ptr<LineLayout> edited;
    for (auto& layout : layouts_) {
        if (first == last && layout->line == first && !layout->laidOut) edited = std::move(layout);
    }
    layouts_.clear();
    if (first == 0 && last == text_.LineCount() - 1) widest_ = 0;
    const Pos length = text_.LineEnd(first) - text_.LineStart(first);
    if (edited && edited->start == text_.LineStart(first) && at >= edited->start &&
        length > kLaidOut) {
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
        if (gutter_->width() != GutterWidth()) PlaceGutter();
        gutter_->update();
    }
    AnnounceCaret();
    emit textChanged();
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

void MemoWidget::ReplaceText(Pos from, Pos to, const QString& text) {
    Guarded([&] {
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
    if (from != to && !with.empty()) kind = Kind::Other;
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
// edit's place, the ones added push on those at it and after; once empty it
// is gone.
void MemoWidget::KeepClicked(Pos at, Pos removed, Pos added) {
    const auto follow = [&](Pos p) {
        if (p < at) return p;
        if (p < at + removed)
            p = at;
        else
            p -= removed;
        return p + added;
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
void MemoWidget::Applied(const EditHistory::Change& change) {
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
    KeepClicked(change.at, static_cast<Pos>(change.text.size()), change.length);
    if (Told()) Announce(change.at, change.text, text_.Slice(change.at, change.at + change.length));
    caret_ = anchor_ = change.at + change.length;
    TextChanged(text_.LineOf(change.at), text_.LineOf(caret_), change.at);
}

void MemoWidget::Undo() {
    if (readOnly_ || !history_.CanUndo()) return;
    const auto [anchor, caret] =
        history_.Undo(text_, [this](const EditHistory::Change& change) { Applied(change); });
    Select(anchor, caret);
    emit edited();
}

void MemoWidget::Redo() {
    if (readOnly_ || !history_.CanRedo()) return;
    const Pos caret =
        history_.Redo(text_, [this](const EditHistory::Change& change) { Applied(change); });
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
    if (!pasted.isEmpty()) InsertTyped(pasted, Kind::Other);
}

void MemoWidget::ShareSelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (HasSelection() && clipboard->supportsSelection()) {
        clipboard->setText(ToQt(Selected()), QClipboard::Selection);
    }
}

// --- the caret ---------------------------------------------------------------

void MemoWidget::Select(Pos anchor, Pos position) {
    anchor_ = std::clamp<Pos>(anchor, 0, text_.Size());
    caret_ = std::clamp<Pos>(position, 0, text_.Size());
    goalX_ = -1;
    RestartBlink();
    ShowPosition(caret_);
    viewport()->update();
    AnnounceCaret();
}

void MemoWidget::MoveCaret(Pos to, bool keepAnchor, bool keepGoal) {
    const double goal = goalX_;
    Select(keepAnchor ? anchor_ : to, to);
    if (keepGoal) goalX_ = goal;
    if (keepAnchor) ShareSelection();
}

void MemoWidget::RestartBlink() {
    caretShown_ = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0) {
        blink_.start(flash / 2, this);
    } else {
        blink_.stop();
    }
    viewport()->update(CaretRect().adjusted(-1, 0, 1, 0));
}

// The next or previous place of the caret on the line of `at` by Qt's
// rules (a cluster the user sees as one character, or a word), from the
// line's layout; on a long line, from the layout of its part around `at`.
MemoWidget::Pos MemoWidget::LayoutStep(Pos at, bool forward, QTextLayout::CursorMode mode) const {
    const LineLayout& layout = Layout(text_.LineOf(at));
    const int offset = static_cast<int>(at - layout.start);
    const auto step = [&](const QTextLayout& laidOut, int from) {
        return forward ? laidOut.nextCursorPosition(from, mode)
                       : laidOut.previousCursorPosition(from, mode);
    };
    // Qt's word moves take a line or paragraph separator for a space (its
    // editors' layout breaks the line there): the drawn stand-in is none.
    const auto separated = [](const QString& shown) { return shown.contains(QChar(0xFFFD)); };
    if (layout.laidOut && !(mode == QTextLayout::SkipWords && separated(layout.laidOut->text()))) {
        return layout.start + step(*layout.laidOut, offset);
    }
    if (layout.laidOut) {
        QString words = ShownText(text_.Slice(layout.start, layout.start + layout.length));
        const std::u16string real = text_.Slice(layout.start, layout.start + layout.length);
        for (size_t i = 0; i < real.size(); ++i) {
            if (IsSeparator(real[i])) words[static_cast<qsizetype>(i)] = u' ';
        }
        const QTextLayout part(words, font());
        return layout.start + step(part, offset);
    }
    constexpr Pos kAround = 256;
    Pos from = std::max<Pos>(0, offset - kAround);
    Pos to = std::min<Pos>(layout.length, offset + kAround);
    if (from > 0 && IsLow(text_.At(layout.start + from))) --from;
    if (to < layout.length && IsLow(text_.At(layout.start + to))) ++to;
    const QTextLayout part(ShownText(text_.Slice(layout.start + from, layout.start + to)), font());
    return layout.start + from + step(part, static_cast<int>(offset - from));
}

MemoWidget::Pos MemoWidget::NextCharacter(Pos at) const {
    if (at >= text_.Size()) return text_.Size();
    if (at == text_.LineEnd(text_.LineOf(at)) || IsSeparator(text_.At(at))) return at + 1;
    const Pos to = std::max(at + 1, LayoutStep(at, true, QTextLayout::SkipCharacters));
    for (Pos i = at + 1; i < to; ++i) {
        if (IsSeparator(text_.At(i))) return i;
    }
    return to;
}

MemoWidget::Pos MemoWidget::PreviousCharacter(Pos at) const {
    if (at <= 0) return 0;
    if (at == text_.LineStart(text_.LineOf(at)) || IsSeparator(text_.At(at - 1))) return at - 1;
    const Pos to = std::min(at - 1, LayoutStep(at, false, QTextLayout::SkipCharacters));
    for (Pos i = at - 2; i >= to; --i) {
        if (IsSeparator(text_.At(i))) return i + 1;
    }
    return to;
}

MemoWidget::Pos MemoWidget::NextWord(Pos at) const {
    if (at >= text_.Size()) return text_.Size();
    if (at == text_.LineEnd(text_.LineOf(at))) return at + 1;
    return std::max(at + 1, LayoutStep(at, true, QTextLayout::SkipWords));
}

MemoWidget::Pos MemoWidget::PreviousWord(Pos at) const {
    if (at <= 0) return 0;
    if (at == text_.LineStart(text_.LineOf(at))) return at - 1;
    return std::min(at - 1, LayoutStep(at, false, QTextLayout::SkipWords));
}

// Whether a line runs right to left: its first letter that has a direction
// is of a right-to-left script, as Qt decides it for a paragraph.
bool MemoWidget::RightToLeft(Pos line) const {
    std::optional<bool> found;
    char16_t high = 0;
    text_.Read(text_.LineStart(line), text_.LineEnd(line), [&](std::u16string_view part) {
        for (const char16_t c : part) {
            if (found) return;
            // A surrogate alone is a letter that runs left to right, as
            // Unicode and Qt take it.
            if (high && !IsLow(c)) {
                found = false;
                return;
            }
            if (IsHigh(c)) {
                high = c;
                continue;
            }
            const char32_t code = IsLow(c) && high ? QChar::surrogateToUcs4(high, c) : c;
            high = 0;
            switch (QChar::direction(code)) {
                case QChar::DirL:
                    found = false;
                    break;
                case QChar::DirR:
                case QChar::DirAL:
                    found = true;
                    break;
                default:
                    break;
            }
        }
    });
    return found.value_or(false);  // a high surrogate last: left to right too
}

// The word a double-click selects, as Qt's editors select it
// (QTextCursor::WordUnderCursor); nothing on an empty line.
std::pair<MemoWidget::Pos, MemoWidget::Pos> MemoWidget::WordAround(Pos at) const {
    const Pos line = text_.LineOf(at);
    if (text_.LineStart(line) == text_.LineEnd(line)) return {at, at};
    BoundaryDocument document;
    return QtBoundaries(text_, at, QAccessible::WordBoundary, document);
}

MemoWidget::Pos MemoWidget::Stepped(Step step, bool select) const {
    const Pos line = text_.LineOf(caret_);
    const auto vertical = [&](Pos lines) {
        const double x = goalX_ >= 0 ? goalX_ : XOf(line, caret_);
        const Pos to = std::clamp<Pos>(line + lines, 0, text_.LineCount() - 1);
        // As in Qt's editors: with no line further, Up and Down move only
        // to select, to the start or the end of the text.
        if (to == line && select && (lines == 1 || lines == -1)) {
            return lines < 0 ? Pos{0} : text_.Size();
        }
        if (to == line) return caret_;
        return AtX(to, x);
    };
    switch (step) {
        case Step::NextChar:
            return NextCharacter(caret_);
        case Step::PreviousChar:
            return PreviousCharacter(caret_);
        case Step::NextWord:
            return NextWord(caret_);
        case Step::PreviousWord:
            return PreviousWord(caret_);
        case Step::NextLine:
            return vertical(1);
        case Step::PreviousLine:
            return vertical(-1);
        case Step::LineStart:
            return text_.LineStart(line);
        case Step::LineEnd:
            return text_.LineEnd(line);
        case Step::TextStart:
            return 0;
        case Step::TextEnd:
            return text_.Size();
        case Step::NextPage:
            return vertical(VisibleLines());
        case Step::PreviousPage:
            return vertical(-VisibleLines());
    }
    return caret_;
}

bool MemoWidget::MoveKey(QKeyEvent* event) {
    static const struct {
        QKeySequence::StandardKey move, select;
        Step step;
    } kMoves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Step::NextChar},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Step::PreviousChar},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Step::NextWord},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Step::PreviousWord},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Step::NextLine},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Step::PreviousLine},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Step::LineStart},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Step::LineEnd},
        {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock, Step::LineStart},
        {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock, Step::LineEnd},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Step::TextStart},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Step::TextEnd},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Step::NextPage},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Step::PreviousPage},
    };
    for (const auto& m : kMoves) {
        const bool select = event->matches(m.select);
        if (!select && !event->matches(m.move)) continue;
        const bool vertical = m.step == Step::NextLine || m.step == Step::PreviousLine ||
                              m.step == Step::NextPage || m.step == Step::PreviousPage;
        // On a line that runs right to left, Right and Left go the other
        // way through the text, as in Qt's editors.
        Step step = m.step;
        if (RightToLeft(text_.LineOf(caret_))) {
            if (step == Step::NextChar || step == Step::PreviousChar) {
                step = step == Step::NextChar ? Step::PreviousChar : Step::NextChar;
            } else if (step == Step::NextWord || step == Step::PreviousWord) {
                step = step == Step::NextWord ? Step::PreviousWord : Step::NextWord;
            }
        }
        Pos to;
        // Left and Right without Shift end a selection at its edge.
        if (!select && HasSelection() && step == Step::PreviousChar) {
            to = std::min(caret_, anchor_);
        } else if (!select && HasSelection() && step == Step::NextChar) {
            to = std::max(caret_, anchor_);
        } else {
            to = Stepped(step, select);
        }
        // Up or Down with no line further changes nothing, not even the
        // selection.
        if (vertical && !select && to == caret_) return true;
        if (vertical && goalX_ < 0) goalX_ = XOf(text_.LineOf(caret_), caret_);
        const int lines = m.step == Step::NextPage       ? VisibleLines()
                          : m.step == Step::PreviousPage ? -VisibleLines()
                                                         : 0;
        if (lines != 0) verticalScrollBar()->setValue(verticalScrollBar()->value() + lines);
        // Up or Down that jumped to the start or the end of the text (no
        // line further) takes the column it came to, as in Qt's editors.
        const bool jumped = vertical && lines == 0 && text_.LineOf(to) == text_.LineOf(caret_);
        MoveCaret(to, select, vertical && !jumped);
        return true;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return true;
    }
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        return true;
    }
    return false;
}

bool MemoWidget::EditKey(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (event->matches(QKeySequence::Undo)) {
        Undo();
    } else if (event->matches(QKeySequence::Redo)) {
        Redo();
    } else if (event->matches(QKeySequence::Cut)) {
        Cut();
    } else if (event->matches(QKeySequence::Paste)) {
        Paste(false);
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        if (HasSelection()) {
            DeleteSelection();
        } else {
            Replace(PreviousWord(caret_), caret_, {}, Kind::Other);
        }
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        if (HasSelection()) {
            DeleteSelection();
        } else {
            Replace(caret_, NextWord(caret_), {}, Kind::Other);
        }
    } else if (event->matches(QKeySequence::DeleteEndOfLine)) {
        const Pos end = text_.LineEnd(text_.LineOf(caret_));
        Replace(std::min(caret_, anchor_), HasSelection() ? std::max(caret_, anchor_) : end, {},
                Kind::Other);
    } else if (event->matches(QKeySequence::Delete)) {
        if (HasSelection()) {
            DeleteSelection();
        } else {
            Replace(caret_, NextCharacter(caret_), {}, Kind::Delete);
        }
    } else if (event->key() == Qt::Key_Backspace && !(held & Qt::ControlModifier)) {
        if (HasSelection()) {
            DeleteSelection();
        } else if (caret_ > 0) {
            // One character back: a pair of surrogates, not a cluster.
            Pos from = caret_ - 1;
            if (from > 0 && IsLow(text_.At(from)) && IsHigh(text_.At(from - 1))) --from;
            Replace(from, caret_, {}, Kind::Backspace);
        }
    } else if (enter && held == Qt::NoModifier) {
        // Shift+Enter too: a line break, never a line separator.
        InsertTyped(QStringLiteral("\n"));
    } else if (event->key() == Qt::Key_Tab && held == Qt::NoModifier) {
        InsertTyped(QStringLiteral("\t"));
    } else {
        if (!Typeable(event)) return false;
        InsertTyped(event->text());
    }
    return true;
}

void MemoWidget::ChooseLine(Pos at) {
    if (!onLineChosen) return;
    const Pos line = text_.LineOf(at);
    onLineChosen(text_.Slice(text_.LineStart(line), text_.LineEnd(line)));
}

// --- measuring and drawing ---------------------------------------------------

void MemoWidget::FontChanged() {
    metrics_.emplace(font());
    advances_.assign(0x10000, -1.0f);
    pairAdvances_.clear();
    layouts_.clear();
    lineHeight_ = std::max(1, static_cast<int>(std::ceil(metrics_->height())));
    ascent_ = metrics_->ascent();
    tabWidth_ = tabCharacters_ * metrics_->averageCharWidth();
    widest_ = 0;
    MeasureLines(0, text_.LineCount() - 1);
    UpdateScrollBars();
    viewport()->update();
    if (gutter_) PlaceGutter();
}

void MemoWidget::SetTabStopCharacters(int characters) {
    tabCharacters_ = characters;
    FontChanged();
}

double MemoWidget::Advance(char16_t c) const {
    float& advance = advances_[c];
    if (advance < 0) advance = static_cast<float>(metrics_->horizontalAdvance(QChar(Shown(c))));
    return advance;
}

double MemoWidget::AdvanceOf(char16_t previous, char16_t c, double x) const {
    if (c == u'\t') return (std::floor(x / tabWidth_ + 1e-6) + 1) * tabWidth_;
    if (IsHigh(c)) return x;  // counted with the low surrogate that follows
    if (IsLow(c)) {
        if (!IsHigh(previous)) return x + Advance(0xFFFD);
        const char32_t both = QChar::surrogateToUcs4(previous, c);
        auto found = pairAdvances_.find(both);
        if (found == pairAdvances_.end()) {
            const QChar pair[] = {QChar(previous), QChar(c)};
            found = pairAdvances_
                        .emplace(both,
                                 static_cast<float>(metrics_->horizontalAdvance(QString(pair, 2))))
                        .first;
        }
        return x + found->second;
    }
    return x + Advance(c);
}

// Widens the scroll range for the lines, measured character by character
// (without laying them out, which would cost far more).
void MemoWidget::MeasureLines(Pos first, Pos last) {
    double x = 0;
    char16_t previous = 0;
    text_.Read(text_.LineStart(first), text_.LineEnd(last), [&](std::u16string_view part) {
        for (const char16_t c : part) {
            if (c == u'\n') {
                widest_ = std::max(widest_, x);
                x = 0;
            } else {
                x = AdvanceOf(previous, c, x);
            }
            previous = c;
        }
    });
    widest_ = std::max(widest_, x);
}

const MemoWidget::LineLayout& MemoWidget::Layout(Pos line) const {
    for (const auto& layout : layouts_) {
        if (layout->line == line) return *layout;
    }
    if (layouts_.size() >= 256) layouts_.clear();
    auto layout = std::make_unique<LineLayout>();
    layout->line = line;
    layout->start = text_.LineStart(line);
    layout->length = text_.LineEnd(line) - layout->start;
    if (layout->length <= kLaidOut) {
        layout->laidOut = std::make_unique<QTextLayout>(
            ShownText(text_.Slice(layout->start, layout->start + layout->length)), font());
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTabStopDistance(tabWidth_);
        layout->laidOut->setTextOption(option);
        layout->laidOut->setCacheEnabled(true);
        layout->laidOut->beginLayout();
        QTextLine only = layout->laidOut->createLine();
        if (only.isValid()) {
            only.setLineWidth(1e7);
            only.setPosition(QPointF(0, 0));
        }
        layout->laidOut->endLayout();
        drawn_ += layout->length;
    } else {
        Mark(*layout);
    }
    layouts_.push_back(std::move(layout));
    return *layouts_.back();
}

// Places the marks of a long line from its last mark on (from its start
// when it has none).
void MemoWidget::Mark(LineLayout& layout) const {
    if (layout.marks.empty()) layout.marks.push_back(0);
    const Pos from = static_cast<Pos>(layout.marks.size() - 1) * kMarkEvery;
    Pos i = from;
    double x = layout.marks.back();
    char16_t previous = i > 0 ? text_.At(layout.start + i - 1) : 0;
    layout.marks.reserve(static_cast<size_t>(layout.length / kMarkEvery + 1));
    text_.Read(layout.start + i, layout.start + layout.length, [&](std::u16string_view part) {
        for (const char16_t c : part) {
            if (i > from && i % kMarkEvery == 0) layout.marks.push_back(x);
            x = AdvanceOf(previous, c, x);
            previous = c;
            ++i;
        }
    });
    layout.width = x;
}

double MemoWidget::XOf(Pos line, Pos at) const {
    const LineLayout& layout = Layout(line);
    const Pos offset = std::clamp<Pos>(at - layout.start, 0, layout.length);
    if (layout.laidOut) {
        const QTextLine only = layout.laidOut->lineAt(0);
        return only.isValid() ? only.cursorToX(static_cast<int>(offset)) : 0.0;
    }
    const Pos mark = offset / kMarkEvery;
    double x = layout.marks[static_cast<size_t>(mark)];
    const Pos from = layout.start + mark * kMarkEvery;
    char16_t previous = from > layout.start ? text_.At(from - 1) : 0;
    text_.Read(from, layout.start + offset, [&](std::u16string_view part) {
        for (const char16_t c : part) {
            x = AdvanceOf(previous, c, x);
            previous = c;
        }
    });
    return x;
}

MemoWidget::Pos MemoWidget::AtX(Pos line, double x) const {
    const LineLayout& layout = Layout(line);
    if (layout.laidOut) {
        const QTextLine only = layout.laidOut->lineAt(0);
        return layout.start + (only.isValid() ? only.xToCursor(x) : 0);
    }
    const auto after = std::upper_bound(layout.marks.begin(), layout.marks.end(), x);
    const Pos mark = after == layout.marks.begin() ? 0 : (after - layout.marks.begin()) - 1;
    Pos at = mark * kMarkEvery;
    double left = layout.marks[static_cast<size_t>(mark)];
    char16_t previous = at > 0 ? text_.At(layout.start + at - 1) : 0;
    const std::u16string part =
        text_.Slice(layout.start + at, layout.start + std::min(layout.length, at + kMarkEvery + 1));
    for (const char16_t c : part) {
        const double right = AdvanceOf(previous, c, left);
        if (IsHigh(c) || right <= x) {
            left = right;
            previous = c;
            ++at;
            continue;
        }
        if (x - left > right - x) ++at;
        break;
    }
    at = std::min(at, layout.length);
    // Never between the two halves of a pair.
    if (at > 0 && at < layout.length && IsLow(text_.At(layout.start + at)) &&
        IsHigh(text_.At(layout.start + at - 1))) {
        ++at;
    }
    return layout.start + at;
}

int MemoWidget::VisibleLines() const {
    return std::max(1, (viewport()->height() - kMargin) / lineHeight_);
}

int MemoWidget::FirstLine() const { return verticalScrollBar()->value(); }

double MemoWidget::ScrollX() const { return horizontalScrollBar()->value(); }

QRect MemoWidget::RectAt(Pos at) const {
    const Pos line = text_.LineOf(at);
    const double x = kMargin + XOf(line, at) - ScrollX();
    const int top = kMargin + static_cast<int>(line - FirstLine()) * lineHeight_;
    return QRect(static_cast<int>(std::floor(x)), top, 1, lineHeight_);
}

MemoWidget::Pos MemoWidget::PositionAt(QPointF point) const {
    const double row = std::floor((point.y() - kMargin) / lineHeight_);
    // Above the first line, the text's start; below the last, its end,
    // wherever across, as in Qt's editors.
    if (row < 0 && FirstLine() == 0) return 0;
    if (FirstLine() + row >= static_cast<double>(text_.LineCount())) return text_.Size();
    const Pos line = std::clamp<Pos>(FirstLine() + static_cast<Pos>(row), 0, text_.LineCount() - 1);
    return AtX(line, point.x() - kMargin + ScrollX());
}

void MemoWidget::ShowPosition(Pos at, bool toLeft) {
    const Pos line = text_.LineOf(at);
    QScrollBar* vertical = verticalScrollBar();
    if (line < vertical->value()) {
        vertical->setValue(static_cast<int>(line));
    } else if (line >= vertical->value() + VisibleLines()) {
        vertical->setValue(static_cast<int>(line) - VisibleLines() + 1);
    }
    QScrollBar* horizontal = horizontalScrollBar();
    const double x = XOf(line, at);
    const int room = std::max(1, viewport()->width() - 2 * kMargin - 1);
    if (toLeft && x < room) {
        horizontal->setValue(0);
    } else if (x < horizontal->value()) {
        horizontal->setValue(static_cast<int>(std::floor(x)) - room / 4);
    } else if (x > horizontal->value() + room) {
        if (horizontal->maximum() < x) {
            widest_ = std::max(widest_, x);
            UpdateScrollBars();
        }
        horizontal->setValue(static_cast<int>(std::ceil(x)) - room + room / 4);
    }
}

void MemoWidget::UpdateScrollBars() {
    QScrollBar* vertical = verticalScrollBar();
    const int lines = static_cast<int>(std::min<Pos>(text_.LineCount(), INT_MAX));
    vertical->setRange(0, std::max(0, lines - VisibleLines()));
    vertical->setPageStep(VisibleLines());
    vertical->setSingleStep(1);
    QScrollBar* horizontal = horizontalScrollBar();
    const double width = std::min(widest_ + 2 * kMargin + 2, double{INT_MAX / 2});
    horizontal->setRange(0, std::max(0, static_cast<int>(std::ceil(width)) - viewport()->width()));
    horizontal->setPageStep(std::max(1, viewport()->width()));
    horizontal->setSingleStep(std::max(1, static_cast<int>(metrics_->averageCharWidth() * 2)));
}

void MemoWidget::DrawLine(QPainter& painter, Pos line, double top, const QRect& clip) const {
    const LineLayout& layout = Layout(line);
    const double left = kMargin - ScrollX();
    const Pos selFrom = std::min(caret_, anchor_) - layout.start;
    const Pos selTo = std::max(caret_, anchor_) - layout.start;
    const QPalette& colours = palette();
    // A selected line break shows as a space's width of selection.
    if (selFrom <= layout.length && selTo > layout.length) {
        const double end = left + XOf(line, layout.start + layout.length);
        painter.fillRect(QRectF(end, top, metrics_->horizontalAdvance(u' '), lineHeight_),
                         colours.highlight());
    }
    if (layout.laidOut) {
        QList<QTextLayout::FormatRange> selections;
        if (selFrom < layout.length && selTo > 0 && selFrom != selTo) {
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(std::max<Pos>(selFrom, 0));
            range.length = static_cast<int>(std::min(selTo, layout.length)) - range.start;
            range.format.setBackground(colours.highlight());
            range.format.setForeground(colours.highlightedText());
            selections.push_back(range);
        }
        painter.setPen(colours.text().color());
        // Every line has the memo's one height: a line whose glyphs come
        // from a taller fallback font (emoji, Devanagari) keeps the row's
        // baseline, and neither it nor its selection reaches into the next
        // row.
        const QTextLine only = layout.laidOut->lineAt(0);
        const double lift = only.isValid() ? only.ascent() - ascent_ : 0.0;
        painter.save();
        painter.setClipRect(QRectF(clip.left(), top, clip.width(), lineHeight_), Qt::IntersectClip);
        layout.laidOut->draw(&painter, QPointF(left, top - lift), selections, clip);
        painter.restore();
        return;
    }
    // A long line: only the characters within the clip are looked at.
    const double from = clip.left() - left, to = clip.right() + 1 - left;
    Pos at = AtX(line, from) - layout.start;
    at = std::max<Pos>(0, at - 1);
    double x = XOf(line, layout.start + at);
    char16_t previous = at > 0 ? text_.At(layout.start + at - 1) : 0;
    QString run;
    double runX = x;
    bool runSelected = false;
    const auto flush = [&] {
        if (run.isEmpty()) return;
        painter.setPen(runSelected ? colours.highlightedText().color() : colours.text().color());
        painter.drawText(QPointF(left + runX, top + ascent_), run);
        drawn_ += run.size();
        run.clear();
    };
    while (at < layout.length && x <= to) {
        const std::u16string part =
            text_.Slice(layout.start + at, layout.start + std::min(layout.length, at + 256));
        for (const char16_t c : part) {
            if (x > to && !IsLow(c)) break;
            const double next = AdvanceOf(previous, c, x);
            const bool selected = at >= selFrom && at < selTo;
            if (selected) {
                painter.fillRect(QRectF(left + x, top, std::max(next - x, 0.0), lineHeight_),
                                 colours.highlight());
            }
            if (c == u'\t' || selected != runSelected || (run.size() >= 64 && !IsLow(c))) {
                flush();
                runX = c == u'\t' ? next : x;
                runSelected = selected;
            }
            if (c != u'\t') run += QChar(Shown(c));
            x = next;
            previous = c;
            ++at;
        }
    }
    flush();
}

void MemoWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect clip = event->rect();
    const Pos first = FirstLine();
    const Pos from = first + std::max(0, (clip.top() - kMargin) / lineHeight_);
    const Pos to = std::min<Pos>(text_.LineCount() - 1,
                                 first + std::max(0, (clip.bottom() - kMargin) / lineHeight_));
    painter.setFont(font());
    for (Pos line = from; line <= to; ++line) {
        DrawLine(painter, line, kMargin + static_cast<double>(line - first) * lineHeight_, clip);
    }
    const Pos caretLine = text_.LineOf(caret_);
    const bool inView = caretLine >= first && caretLine <= first + VisibleLines();
    if (!preedit_.isEmpty() && inView) {
        QFont underlined = font();
        underlined.setUnderline(true);
        painter.setFont(underlined);
        const QRect at = CaretRect();
        painter.setPen(palette().text().color());
        painter.drawText(QPointF(at.left(), at.top() + ascent_), preedit_);
    }
    if (hasFocus() && caretShown_ && inView) painter.fillRect(CaretRect(), palette().text());
    if (dropAt_) painter.fillRect(RectAt(*dropAt_), palette().text());
}

void MemoWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    if (gutter_) PlaceGutter();
}

void MemoWidget::scrollContentsBy(int, int dy) {
    viewport()->update();
    if (gutter_ && dy != 0) gutter_->update();
}

void MemoWidget::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) FontChanged();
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
    if (enter && held == Qt::NoModifier && readOnly_ && onLineChosen) {
        ChooseLine(caret_);
        event->accept();
        return;
    }
    bool taken = true;
    Guarded([&] { taken = MoveKey(event) || (!readOnly_ && EditKey(event)); });
    event->setAccepted(taken);
}

void MemoWidget::mousePressEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    if (event->button() == Qt::MiddleButton) {
        if (!readOnly_ && QGuiApplication::clipboard()->supportsSelection()) {
            Select(PositionAt(point), PositionAt(point));
            Guarded([&] { Paste(true); });
        }
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // A third click soon after a double-click selects the line.
    if (lastDoubleClick_.isValid() &&
        lastDoubleClick_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
        (point - doubleClickAt_).manhattanLength() <
            QGuiApplication::styleHints()->startDragDistance()) {
        lastDoubleClick_.invalidate();
        // The caret's line, which the double-click put there, as Qt's
        // editors take it.
        const Pos line = text_.LineOf(caret_);
        Select(text_.LineStart(line), std::min(text_.LineEnd(line) + 1, text_.Size()));
        lineClicked_.emplace(anchor_, caret_);
        selecting_ = true;
        ShareSelection();
        return;
    }
    const Pos at = PositionAt(point);
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const Pos selFrom = std::min(caret_, anchor_), selTo = std::max(caret_, anchor_);
    if (!shift) {
        wordClicked_.reset();
        lineClicked_.reset();
    }
    if (!shift && HasSelection() && at >= selFrom && at < selTo) {
        dragFrom_ = point;
        return;
    }
    selecting_ = true;
    // Shift+click after a double or triple click extends by words or
    // lines, as in Qt's editors.
    if (shift && (lineClicked_ || wordClicked_)) {
        DragTo(at, point.x());
        ShareSelection();
        return;
    }
    MoveCaret(at, shift);
}

void MemoWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    if (dragFrom_ && (event->buttons() & Qt::LeftButton)) {
        if ((point - *dragFrom_).manhattanLength() <
            QGuiApplication::styleHints()->startDragDistance()) {
            return;
        }
        dragFrom_.reset();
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
    if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return;
    if (viewport()->rect().contains(point.toPoint())) {
        autoScroll_.stop();
        DragTo(PositionAt(point), point.x());
    } else if (!autoScroll_.isActive()) {
        autoScroll_.start(50, this);
    }
}

void MemoWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (dragFrom_) {
        dragFrom_.reset();
        MoveCaret(PositionAt(event->position()), false);
    }
    selecting_ = false;
    autoScroll_.stop();
    ShareSelection();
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
    const auto [from, to] = WordAround(at);
    if (from == to || text_.LineOf(from) != text_.LineOf(to)) return;
    const Pos line = text_.LineOf(from);
    const double left = kMargin + XOf(line, from) - ScrollX();
    const double right = kMargin + XOf(line, to) - ScrollX();
    if (x < std::min(left, right) || x > std::max(left, right)) return;
    const Pos anchor = at < start ? end : start;
    Select(anchor, std::abs(x - left) < std::abs(right - x) ? from : to);
}

void MemoWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const Pos at = PositionAt(event->position());
    const auto [from, to] = WordAround(at);
    dragFrom_.reset();  // a press in the selection starts no drag then
    Select(from, to);
    ShareSelection();
    selecting_ = true;
    if (from != to) {
        wordClicked_.emplace(from, to);
    } else {
        wordClicked_.reset();
    }
    lineClicked_.reset();
    lastDoubleClick_.start();
    doubleClickAt_ = event->position();
    ChooseLine(at);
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
    if (event->timerId() == blink_.timerId()) {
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
    // text around the change; the whole event is one undo step.
    const QString commit = event->commitString();
    const bool input =
        !commit.isEmpty() || event->preeditString() != preedit_ || event->replacementLength() > 0;
    if (!input && event->attributes().isEmpty()) {
        event->ignore();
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
            Replace(from, to, with, Kind::Other);
            // The caret moves with the text before it.
            if (at >= to) {
                at += static_cast<Pos>(with.size()) - (to - from);
            } else if (at >= from) {
                at = from + static_cast<Pos>(with.size());
            }
            if (caret_ != at || anchor_ != at) Select(at, at);
        }
        // The changes of one event go back together.
        history_.GroupInputMethod(changes, caret_);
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
    const Pos from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);
    const bool moveHere = event->source() == this && event->dropAction() == Qt::MoveAction;
    if (event->source() == this && at >= from && at <= to) {
        event->ignore();  // onto itself: nothing moves
        viewport()->update();
        return;
    }
    event->acceptProposedAction();
    Guarded([&] { Drop(at, dropped, moveHere); });
    setFocus(Qt::OtherFocusReason);
}

void MemoWidget::Drop(Pos at, const std::u16string& dropped, bool moveHere) {
    const Pos from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);
    if (moveHere) {
        // Moved within the memo: one change for the undo key.
        const size_t changes = history_.Changes();
        Pos target = at;
        if (at > to) target -= to - from;
        Replace(from, to, {}, Kind::Other);
        Replace(target, target, dropped, Kind::Other);
        history_.Group(changes);
        Select(target, target + static_cast<Pos>(dropped.size()));
    } else {
        Replace(at, at, dropped, Kind::Other);
        Select(at, at + static_cast<Pos>(dropped.size()));
    }
}

void MemoWidget::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    viewport()->setCursor(Qt::IBeamCursor);
}

}  // namespace memo

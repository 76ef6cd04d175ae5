#include "workbench/qt/memo_parts.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <climits>
#include <cmath>

namespace memo {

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
    // Backspace, Delete and the word deletes make the caret's place the
    // column Up and Down keep, as in Qt's editors, where they take nothing
    // (at either end of the text) too.
    if (event->matches(QKeySequence::DeleteStartOfWord) ||
        event->matches(QKeySequence::DeleteEndOfWord) || event->matches(QKeySequence::Delete) ||
        (event->key() == Qt::Key_Backspace && !(held & Qt::ControlModifier))) {
        goalX_ = -1;
    }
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

}  // namespace memo

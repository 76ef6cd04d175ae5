#include "workbench/qt/memo_parts.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QTextOption>
#include <climits>
#include <cmath>

namespace memo {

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

}  // namespace memo

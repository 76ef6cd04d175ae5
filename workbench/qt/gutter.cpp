#include "workbench/qt/memo_parts.h"

#include <QColor>
#include <QFont>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

namespace memo {

// --- the gutter ----------------------------------------------------------------

MemoWidget::Gutter::Gutter(MemoWidget* memo) : QWidget(memo), memo_(memo) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Line numbers"));
}

void MemoWidget::Gutter::paintEvent(QPaintEvent* event) {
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

}  // namespace memo

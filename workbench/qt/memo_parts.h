// What the parts of the Qt memo share: its characters as they are shown
// and as Qt takes them, the space around the text, and how a user's event
// runs; the line layout and the gutter as the view and the widget see them.
#pragma once

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/qt/memo_widget.h"

class QAccessibleInterface;

namespace memo {

// Space around the text, as Qt's editors leave it.
inline constexpr int kMargin = 4;
// Lines up to this long are laid out whole by Qt (right-to-left runs,
// joined scripts and clusters placed exactly); longer ones character by
// character, of which only what is in view is drawn.
inline constexpr MemoWidget::Pos kLaidOut = 4096;
inline constexpr MemoWidget::Pos kMarkEvery = 512;

inline bool IsHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
inline bool IsLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// What is drawn for a character: Qt's text layout would break the line at a
// line or paragraph separator, or take a frame mark or an object mark for
// its own, and draws nothing for a control; those are drawn as U+FFFD and
// as the control pictures (U+2400 on). The text keeps the characters.
inline char16_t Shown(char16_t c) {
    if (c < 0x20 && c != u'\t') return static_cast<char16_t>(0x2400 + c);
    if (c == 0x7F) return 0x2421;
    if (c == 0x2028 || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC) return 0xFFFD;
    return c;
}

inline QString ShownText(std::u16string_view text) {
    QString shown(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    QChar* out = shown.data();
    for (const char16_t c : text) *out++ = QChar(Shown(c));
    return shown;
}

// Line ends as the text holds them: CR LF and a lone CR become LF.
inline std::u16string WithLineFeeds(const QString& text) {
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

inline QString ToQt(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

inline std::u16string_view View(const QString& text) {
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
inline bool Typeable(const QKeyEvent* event) {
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
inline bool IsSeparator(char16_t c) { return c == 0x2028 || c == 0x2029; }

// A position as assistive technology counts it.
inline int Offset(MemoWidget::Pos at) {
    return static_cast<int>(std::clamp<MemoWidget::Pos>(at, 0, std::numeric_limits<int>::max()));
}

// How a line is placed: laid out whole by Qt when it is short enough, else
// measured character by character, with the place of every kMarkEvery-th
// character kept so that any part is found at once.
struct MemoWidget::LineLayout {
    Pos line = -1;
    Pos start = 0;
    Pos length = 0;
    std::unique_ptr<QTextLayout> laidOut;
    std::vector<double> marks;  // x of characters 0, kMarkEvery, 2 * kMarkEvery, ...
    double width = 0;           // of a line placed by marks
};

// The line numbers beside the viewport, in its rows.
class MemoWidget::Gutter : public QWidget {
public:
    explicit Gutter(MemoWidget* memo);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MemoWidget* memo_;
};

// The document of a part of a memo's text, for Qt's own word, sentence and
// character boundaries, kept while the part stays the same.
struct BoundaryDocument {
    std::unique_ptr<QTextDocument> document;
    QString part;
};

// Makes `kept` the document of the position's line or, of a line longer
// than 4,096 characters, of the part around it; where the part starts.
MemoWidget::Pos BoundaryPart(const TextStore& text, MemoWidget::Pos at, BoundaryDocument& kept);

// What Qt's boundary helper finds around the position in a QPlainTextEdit,
// whose blocks are the memo's lines: on a document of the position's line
// or, of a line longer than 4,096 characters, of the part around it.
std::pair<MemoWidget::Pos, MemoWidget::Pos> QtBoundaries(const TextStore& text, MemoWidget::Pos at,
                                                         QAccessible::TextBoundaryType type,
                                                         BoundaryDocument& kept);

// What assistive technology reads of a memo, made for Qt's factory.
QAccessibleInterface* AccessibleMemo(const QString& key, QObject* object);

}  // namespace memo

// The Qt layer's controls over their widgets: what every control does, the
// edit, the label and the button; the characters as Qt holds them.
#pragma once

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QString>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "workbench/toolkit.h"

namespace toolkit::qt {

// The characters as they are: no byte-order mark taken for one.
inline QString ToQt(text::WideView content) {
    return QString(reinterpret_cast<const QChar*>(content.data()),
                   static_cast<qsizetype>(content.size()));
}

inline text::WideString FromQt(const QString& content) {
    return text::WideString(reinterpret_cast<const WideChar*>(content.utf16()),
                            static_cast<size_t>(content.size()));
}

inline bool ClipboardHasText() { return !QGuiApplication::clipboard()->text().isEmpty(); }

// What every control does, over its widget.
template <typename Peer, typename Widget>
class QtControl : public Peer {
public:
    QtControl(QWidget* parent, text::WideView name, const Bounds& bounds)
        : widget_(new Widget(parent)) {
        widget_->setObjectName(ToQt(name));
        QtControl::SetBounds(bounds);
    }
    void SetBounds(const Bounds& bounds) override {
        widget_->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
    }
    void SetFocus() override { widget_->setFocus(Qt::OtherFocusReason); }

protected:
    Widget* widget_;  // owned by its parent
};

// Tells a handler each time a widget takes the focus.
class FocusWatch : public QObject {
public:
    explicit FocusWatch(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    std::function<void()> onFocus;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && onFocus) onFocus();
        return QObject::eventFilter(watched, event);
    }
};

// QLineEdit that keeps its selection while the keyboard is in the menu bar
// (Alt, or Alt and a menu's letter), as it keeps it for a menu opened with
// the mouse: Edit's Copy and Cut then act on it.
class LineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusOutEvent(QFocusEvent* event) override {
        if (event->reason() != Qt::MenuBarFocusReason) {
            QLineEdit::focusOutEvent(event);
            return;
        }
        QFocusEvent toMenu(QEvent::FocusOut, Qt::PopupFocusReason);
        QLineEdit::focusOutEvent(&toMenu);
    }
};

class QtEdit : public QtControl<Edit, LineEdit> {
public:
    QtEdit(QWidget* parent, text::WideView name, const Bounds& bounds)
        : QtControl(parent, name, bounds) {
        widget_->setMaxLength(std::numeric_limits<int>::max());
    }
    text::WideString Text() const override { return FromQt(widget_->text()); }
    void SetText(text::WideView content) override {
        widget_->setText(ToQt(content));
        widget_->setCursorPosition(0);
    }
    void SetReadOnly(bool readOnly) override { widget_->setReadOnly(readOnly); }

    // QLineEdit's own edits, those of its keys and its context menu.
    void Perform(EditCommand command) override {
        if (!CanPerform(command)) return;
        switch (command) {
            case EditCommand::Undo:
                widget_->undo();
                break;
            case EditCommand::Redo:
                widget_->redo();
                break;
            case EditCommand::Cut:
                widget_->cut();
                break;
            case EditCommand::Copy:
                widget_->copy();
                break;
            case EditCommand::Paste:
                widget_->paste();
                break;
            case EditCommand::Delete:
                widget_->del();
                break;
            case EditCommand::SelectAll:
                widget_->selectAll();
                break;
        }
    }
    bool CanPerform(EditCommand command) const override {
        const bool editable = !widget_->isReadOnly();
        switch (command) {
            case EditCommand::Undo:
                return editable && widget_->isUndoAvailable();
            case EditCommand::Redo:
                return editable && widget_->isRedoAvailable();
            case EditCommand::Cut:
            case EditCommand::Delete:
                return editable && widget_->hasSelectedText();
            case EditCommand::Copy:
                return widget_->hasSelectedText();
            case EditCommand::Paste:
                return editable && ClipboardHasText();
            case EditCommand::SelectAll:
                return !widget_->text().isEmpty();
        }
        return false;
    }

    std::pair<size_t, size_t> Selection() const override {
        if (!widget_->hasSelectedText()) {
            const auto at = static_cast<size_t>(widget_->cursorPosition());
            return {at, at};
        }
        const auto start = static_cast<size_t>(widget_->selectionStart());
        return {start, start + static_cast<size_t>(widget_->selectionLength())};
    }
    void Select(size_t anchor, size_t caret) override {
        const auto length = static_cast<size_t>(widget_->text().size());
        const int from = static_cast<int>(std::min(anchor, length));
        const int to = static_cast<int>(std::min(caret, length));
        widget_->setSelection(from, to - from);
    }
    CaretPlace Caret() const override {
        const auto [from, to] = Selection();
        return {.line = 0,
                .column = widget_->cursorPosition(),
                .selected = static_cast<long long>(to - from)};
    }
    void OnCaretMoved(std::function<void()> onMoved) override {
        QObject::disconnect(widget_, &QLineEdit::cursorPositionChanged, nullptr, nullptr);
        QObject::disconnect(widget_, &QLineEdit::selectionChanged, nullptr, nullptr);
        if (!onMoved) return;
        QObject::connect(widget_, &QLineEdit::cursorPositionChanged, widget_,
                         [onMoved](int, int) { onMoved(); });
        QObject::connect(widget_, &QLineEdit::selectionChanged, widget_, [onMoved] { onMoved(); });
    }
    void OnFocus(std::function<void()> onFocus) override {
        if (!focus_) focus_ = new FocusWatch(widget_);
        focus_->onFocus = std::move(onFocus);
    }
    QWidget* Widget() const { return widget_; }

private:
    FocusWatch* focus_ = nullptr;  // owned by the widget
};

// A label that keeps to one line: a text wider than the label is drawn
// shortened, an ellipsis at its end; text() and assistive technology keep it
// whole.
class OneLineLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        const QRect area = contentsRect();
        QString shown = text();
        shown.replace(u'\n', u' ');
        shown = fontMetrics().elidedText(shown, Qt::ElideRight, area.width());
        style()->drawItemText(&painter, area, static_cast<int>(alignment()) | Qt::TextSingleLine,
                              palette(), isEnabled(), shown, foregroundRole());
    }
};

class QtLabel : public QtControl<Label, OneLineLabel> {
public:
    QtLabel(QWidget* parent, text::WideView name, const Bounds& bounds)
        : QtControl(parent, name, bounds) {
        // Assistive technology reads the label's text as its name.
        widget_->setTextFormat(Qt::PlainText);
        widget_->setFocusPolicy(Qt::NoFocus);
    }
    void SetText(text::WideView content) override {
        const QString shown = ToQt(content);
        if (widget_->text() == shown) return;
        widget_->setText(shown);
        if (widget_->isVisible()) widget_->repaint();
    }
    void SetHint(text::WideView hint) override { widget_->setToolTip(ToQt(hint)); }
    void SetRightAligned(bool right) override {
        widget_->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
};

class QtButton : public QtControl<Button, QPushButton> {
public:
    QtButton(QWidget* parent, text::WideView name, const Bounds& bounds, text::WideView caption)
        : QtControl(parent, name, bounds) {
        widget_->setText(ToQt(caption));
        // Enter clicks the focused button, as Space does.
        widget_->setAutoDefault(true);
    }
    void OnClick(std::function<void()> onClick) override {
        QObject::disconnect(widget_, &QPushButton::clicked, nullptr, nullptr);
        QObject::connect(widget_, &QPushButton::clicked, widget_,
                         [onClick = std::move(onClick)] { onClick(); });
    }
    void SetHint(text::WideView hint) override { widget_->setToolTip(ToQt(hint)); }
    QWidget* Widget() const { return widget_; }
};

}  // namespace toolkit::qt

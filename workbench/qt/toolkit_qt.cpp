// The toolkit layer on Qt Widgets: QPlainTextEdit for memos, QLineEdit for
// edits, QPushButton for buttons, QShortcut for the window's keys and
// QMessageBox for the error display. Every widget is named after its
// control, so that tests can find it. Qt's logical pixels are the toolkit's,
// so Qt's own scaling carries out the scaling to the screen.
#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeySequence>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "workbench/toolkit.h"

namespace toolkit {
namespace {

QString ToQt(text::WideView content) {
    return QString::fromUtf16(content.data(), static_cast<qsizetype>(content.size()));
}

text::WideString FromQt(const QString& content) {
    return text::WideString(reinterpret_cast<const WideChar*>(content.utf16()),
                            static_cast<size_t>(content.size()));
}

// Faces that stand in, metric for metric, for a face that Linux systems
// rarely have: the family they replace and their files under the system's
// data folders (Debian's fonts-wine package).
const struct {
    const char* family;
    const char* files[2];
} kCompatibleFaces[] = {
    {"Tahoma", {"wine/fonts/tahoma.ttf", "wine/fonts/tahomabd.ttf"}},
};

bool Installed(const QString& family) {
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

// Adds to the application the compatible faces of the families the system
// does not offer.
void RegisterCompatibleFaces() {
    for (const auto& face : kCompatibleFaces) {
        if (Installed(QString::fromLatin1(face.family))) continue;
        for (const char* file : face.files) {
            const QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                        QString::fromLatin1(file));
            if (!path.isEmpty()) QFontDatabase::addApplicationFont(path);
        }
    }
}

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

class QtMemo : public QtControl<Memo, QPlainTextEdit> {
public:
    QtMemo(QWidget* parent, text::WideView name, const Bounds& bounds)
        : QtControl(parent, name, bounds) {
        widget_->setLineWrapMode(QPlainTextEdit::NoWrap);
        widget_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        widget_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        widget_->setTabChangesFocus(true);
        widget_->setTabStopDistance(4 * QFontMetricsF(widget_->font()).averageCharWidth());
    }

    text::WideString Text() const override {
        // The raw text keeps what the user typed (no space for a no-break
        // space); its paragraph and line separators become CR LF.
        QString raw = widget_->document()->toRawText();
        raw.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
        raw.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
        return FromQt(raw);
    }

    void Clear() override {
        widget_->clear();
        holdsLines_ = false;
    }

    void Append(std::span<const text::WideString> entries) override {
        if (entries.empty()) return;
        size_t length = 0;
        for (const text::WideString& entry : entries) length += entry.size() + 1;
        QString block;
        block.reserve(static_cast<qsizetype>(length));
        bool breakFirst = holdsLines_ || !widget_->document()->isEmpty();
        for (const text::WideString& entry : entries) {
            if (breakFirst) block += QChar(u'\n');
            breakFirst = true;
            for (const WideChar c : entry) {
                if (c != u'\n' && c != u'\r') block += QChar(c);
            }
        }
        // One insertion for all the lines; without undo records it costs what
        // setting the same text does.
        QTextDocument* document = widget_->document();
        const bool undo = document->isUndoRedoEnabled();
        document->setUndoRedoEnabled(false);
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(block);
        document->setUndoRedoEnabled(undo);
        holdsLines_ = true;
        // The caret after the last line, and the view at the end.
        widget_->setTextCursor(cursor);
        widget_->ensureCursorVisible();
        widget_->verticalScrollBar()->setValue(widget_->verticalScrollBar()->maximum());
    }

private:
    bool holdsLines_ = false;  // an empty document may still show one empty line
};

class QtEdit : public QtControl<Edit, QLineEdit> {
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
};

class FormWidget : public QWidget {
public:
    std::function<bool()> onClose;
    std::function<void(int, int)> onResize;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (!onClose || onClose()) {
            event->accept();
        } else {
            event->ignore();
        }
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (onResize) onResize(event->size().width(), event->size().height());
    }
};

QList<QKeySequence> KeysOf(const Shortcut& shortcut) {
    const Qt::KeyboardModifiers modifiers = shortcut.control ? Qt::ControlModifier : Qt::NoModifier;
    switch (shortcut.key) {
        case Key::Enter:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_Return)),
                    QKeySequence(QKeyCombination(modifiers | Qt::KeypadModifier, Qt::Key_Enter))};
        case Key::F5:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_F5))};
    }
    return {};
}

class QtWindow : public Window {
public:
    explicit QtWindow(const WindowStyle& style) : form_(std::make_unique<FormWidget>()) {
        form_->setWindowTitle(ToQt(style.caption));
        form_->resize(style.clientWidth, style.clientHeight);
        form_->setMinimumSize(style.minClientWidth, style.minClientHeight);
        // A family that is not there (nor registered) falls back to the
        // default sans-serif face.
        QFont font(ToQt(style.fontName));
        font.setStyleHint(QFont::SansSerif);
        font.setPixelSize(style.fontPixelHeight);
        form_->setFont(font);
        QPalette palette = form_->palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::Button));
        form_->setPalette(palette);
        form_->setAutoFillBackground(true);
    }

    Memo& AddMemo(text::WideView name, const Bounds& bounds) override {
        return Keep(std::make_unique<QtMemo>(form_.get(), name, bounds));
    }

    Edit& AddEdit(text::WideView name, const Bounds& bounds) override {
        return Keep(std::make_unique<QtEdit>(form_.get(), name, bounds));
    }

    Button& AddButton(text::WideView name, const Bounds& bounds, text::WideView caption) override {
        return Keep(std::make_unique<QtButton>(form_.get(), name, bounds, caption));
    }

    void AddShortcut(const Shortcut& shortcut, std::function<void()> handler) override {
        auto* keys = new QShortcut(form_.get());
        keys->setKeys(KeysOf(shortcut));
        keys->setContext(Qt::WindowShortcut);
        QObject::connect(keys, &QShortcut::activated, form_.get(),
                         [handler = std::move(handler)] { handler(); });
    }

    void OnResize(std::function<void(int, int)> onResize) override {
        form_->onResize = std::move(onResize);
    }
    void OnCloseQuery(std::function<bool()> onClose) override {
        form_->onClose = std::move(onClose);
    }
    void Show() override { form_->show(); }
    void Close() override { form_->close(); }

private:
    template <typename Peer>
    Peer& Keep(std::unique_ptr<Peer> control) {
        Peer& kept = *control;
        controls_.push_back(std::move(control));
        return kept;
    }

    std::unique_ptr<FormWidget> form_;
    std::vector<std::unique_ptr<Control>> controls_;
};

class QtApp : public App {
public:
    QtApp() {
        // A QApplication made by the caller (a test) is used as it is.
        if (!QApplication::instance()) own_ = std::make_unique<QApplication>(argc_, argv_);
        RegisterCompatibleFaces();
    }

    std::unique_ptr<Window> NewWindow(const WindowStyle& style) override {
        return std::make_unique<QtWindow>(style);
    }

    void Run() override { QApplication::exec(); }

    void ShowError(text::WideView title, text::WideView message) override {
        QMessageBox::critical(QApplication::activeWindow(), ToQt(title), ToQt(message));
    }

    void SetBusy(bool busy) override {
        if (busy) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
            QApplication::restoreOverrideCursor();
        }
    }

private:
    static inline char name_[] = "zalbench";
    static inline char* argv_[] = {name_, nullptr};
    static inline int argc_ = 1;
    std::unique_ptr<QApplication> own_;
};

}  // namespace

std::unique_ptr<App> NewApp() { return std::make_unique<QtApp>(); }

}  // namespace toolkit

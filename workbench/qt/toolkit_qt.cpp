// The toolkit layer on Qt Widgets: QPlainTextEdit for memos, QLineEdit for
// edits, QPushButton for buttons and QMessageBox for the error display.
// Every widget is named after its control, so that tests can find it.
#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>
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

void Place(QWidget* widget, text::WideView name, const Bounds& bounds) {
    widget->setObjectName(ToQt(name));
    widget->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
}

class QtMemo : public Memo {
public:
    explicit QtMemo(QWidget* parent) : edit_(new QPlainTextEdit(parent)) {
        edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
        edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit_->setTabChangesFocus(true);
    }
    QPlainTextEdit* widget() const { return edit_; }

    text::WideString Text() const override {
        // The raw text keeps what the user typed (no space for a no-break
        // space); its paragraph and line separators become CR LF.
        QString raw = edit_->document()->toRawText();
        raw.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
        raw.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
        return FromQt(raw);
    }

    void Clear() override {
        edit_->clear();
        holdsLines_ = false;
    }

    void Append(std::span<const text::WideString> entries) override {
        if (entries.empty()) return;
        size_t length = 0;
        for (const text::WideString& entry : entries) length += entry.size() + 1;
        QString block;
        block.reserve(static_cast<qsizetype>(length));
        bool breakFirst = holdsLines_ || !edit_->document()->isEmpty();
        for (const text::WideString& entry : entries) {
            if (breakFirst) block += QChar(u'\n');
            breakFirst = true;
            for (const WideChar c : entry) {
                if (c != u'\n' && c != u'\r') block += QChar(c);
            }
        }
        // One insertion for all the lines; without undo records it costs what
        // setting the same text does.
        QTextDocument* document = edit_->document();
        const bool undo = document->isUndoRedoEnabled();
        document->setUndoRedoEnabled(false);
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(block);
        document->setUndoRedoEnabled(undo);
        holdsLines_ = true;
    }

private:
    QPlainTextEdit* edit_;
    bool holdsLines_ = false;  // an empty document may still show one empty line
};

class QtEdit : public Edit {
public:
    explicit QtEdit(QWidget* parent) : edit_(new QLineEdit(parent)) {}
    text::WideString Text() const override { return FromQt(edit_->text()); }
    void SetText(text::WideView content) override { edit_->setText(ToQt(content)); }
    QLineEdit* widget() const { return edit_; }

private:
    QLineEdit* edit_;
};

class FormWidget : public QWidget {
public:
    std::function<bool()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (!onClose || onClose()) {
            event->accept();
        } else {
            event->ignore();
        }
    }
};

class QtWindow : public Window {
public:
    explicit QtWindow(const WindowStyle& style) : form_(std::make_unique<FormWidget>()) {
        form_->setWindowTitle(ToQt(style.caption));
        form_->resize(style.clientWidth, style.clientHeight);
        QFont font(ToQt(style.fontName));
        font.setPixelSize(style.fontPixelHeight);
        form_->setFont(font);
        QPalette palette = form_->palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::Button));
        form_->setPalette(palette);
        form_->setAutoFillBackground(true);
    }

    Memo& AddMemo(text::WideView name, const Bounds& bounds) override {
        auto memo = std::make_unique<QtMemo>(form_.get());
        Place(memo->widget(), name, bounds);
        memos_.push_back(std::move(memo));
        return *memos_.back();
    }

    Edit& AddEdit(text::WideView name, const Bounds& bounds) override {
        auto edit = std::make_unique<QtEdit>(form_.get());
        Place(edit->widget(), name, bounds);
        edits_.push_back(std::move(edit));
        return *edits_.back();
    }

    void AddButton(text::WideView name, const Bounds& bounds, text::WideView caption,
                   std::function<void()> onClick) override {
        auto* button = new QPushButton(ToQt(caption), form_.get());
        Place(button, name, bounds);
        QObject::connect(button, &QPushButton::clicked, form_.get(),
                         [onClick = std::move(onClick)] { onClick(); });
    }

    void OnCloseQuery(std::function<bool()> onClose) override {
        form_->onClose = std::move(onClose);
    }
    void Show() override { form_->show(); }
    void Close() override { form_->close(); }

private:
    std::unique_ptr<FormWidget> form_;
    std::vector<std::unique_ptr<QtMemo>> memos_;
    std::vector<std::unique_ptr<QtEdit>> edits_;
};

class QtApp : public App {
public:
    QtApp() {
        // A QApplication made by the caller (a test) is used as it is.
        if (!QApplication::instance()) own_ = std::make_unique<QApplication>(argc_, argv_);
    }

    std::unique_ptr<Window> NewWindow(const WindowStyle& style) override {
        return std::make_unique<QtWindow>(style);
    }

    void Run() override { QApplication::exec(); }

    void ShowError(text::WideView title, text::WideView message) override {
        QMessageBox::critical(QApplication::activeWindow(), ToQt(title), ToQt(message));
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

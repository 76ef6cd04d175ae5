// The toolkit layer on Qt Widgets: QPlainTextEdit for memos, QLineEdit for
// edits, QPushButton for buttons, QShortcut for the window's keys,
// QFileDialog for the file dialogs, QMessageBox for the questions and the error display and
// QInputDialog for a number. Every widget is named
// after its control, so that tests can find it. Qt's logical pixels are the toolkit's, so Qt's own
// scaling carries out the scaling to the screen.
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QInputDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QString>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "platform/memory.h"
#include "workbench/toolkit.h"

namespace toolkit {
namespace {

// The characters as they are: no byte-order mark taken for one.
QString ToQt(text::WideView content) {
    return QString(reinterpret_cast<const QChar*>(content.data()),
                   static_cast<qsizetype>(content.size()));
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

// The local files a drag carries; empty for anything else.
std::vector<text::WideString> LocalFiles(const QMimeData* data) {
    std::vector<text::WideString> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) files.push_back(FromQt(QDir::toNativeSeparators(url.toLocalFile())));
    }
    return files;
}

// Takes the drops of files on the widgets it watches (the form, its
// controls and their viewports) for the window; any other drag goes on to
// the widget, so that text dragged inside a memo stays the memo's.
class FileDrops : public QObject {
public:
    std::function<void(std::span<const text::WideString>)> onDrop;

    void Watch(QWidget* widget) {
        widget->setAcceptDrops(true);
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(event);
                if (LocalFiles(drag->mimeData()).empty()) break;
                drag->acceptProposedAction();
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                const std::vector<text::WideString> files = LocalFiles(drop->mimeData());
                if (files.empty()) break;
                drop->acceptProposedAction();
                if (onDrop) onDrop(files);
                return true;
            }
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The memo's widget: with tabs wanted, Tab inserts a tab (QPlainTextEdit's
// own), while Ctrl+Tab and Shift+Tab still move the focus on and back.
class MemoWidget : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    bool wantTabs = false;
    std::function<void(text::WideView)> onLineChosen;

protected:
    // A double-click selects the word, as ever, then chooses its line.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        QPlainTextEdit::mouseDoubleClickEvent(event);
        if (onLineChosen) Choose(cursorForPosition(event->position().toPoint()));
    }
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // Enter in a read-only memo chooses the caret's line.
        const Qt::KeyboardModifiers held =
            event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        if (enter && held == Qt::NoModifier && isReadOnly() && onLineChosen) {
            Choose(textCursor());
            event->accept();
            return;
        }
        // Shift+Enter breaks the line as Enter does, instead of putting in a
        // line separator (U+2028) that the script would keep.
        if (enter && (event->modifiers() & Qt::ShiftModifier)) {
            QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                            event->text(), event->isAutoRepeat(), event->count());
            QPlainTextEdit::keyPressEvent(&plain);
            event->setAccepted(plain.isAccepted());
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    bool event(QEvent* event) override {
        if (wantTabs && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const Qt::KeyboardModifiers modifiers = key->modifiers();
            if (key->key() == Qt::Key_Backtab ||
                (key->key() == Qt::Key_Tab && (modifiers & Qt::ShiftModifier))) {
                QWidget::focusNextPrevChild(false);
                return true;
            }
            if (key->key() == Qt::Key_Tab && (modifiers & Qt::ControlModifier)) {
                QWidget::focusNextPrevChild(true);
                return true;
            }
        }
        return QPlainTextEdit::event(event);
    }

private:
    void Choose(const QTextCursor& at) { onLineChosen(FromQt(at.block().text())); }
};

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

class QtMemo : public QtControl<Memo, MemoWidget> {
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
        // space); the paragraph separators between its blocks become CR LF,
        // and the stand-ins their characters.
        const QTextDocument* document = widget_->document();
        const QString raw = document->toRawText();
        std::vector<std::pair<qsizetype, char16_t>> standIns;
        if (mayHoldStandIns_) standIns = StandIns(document);
        text::WideString content;
        content.reserve(static_cast<size_t>(raw.size()) +
                        static_cast<size_t>(document->blockCount()));
        auto next = standIns.begin();
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const char16_t c = raw[i].unicode();
            if (next != standIns.end() && next->first == i) {
                content.push_back(static_cast<WideChar>((next++)->second));
            } else if (c == QChar::ParagraphSeparator) {
                content.append(ZAL_WIDE("\r\n"));
            } else {
                content.push_back(static_cast<WideChar>(c));
            }
        }
        return content;
    }

    void Clear() override {
        widget_->clear();
        holdsLines_ = false;
        mayHoldStandIns_ = false;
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

    void SetText(text::WideView content) override {
        // Lines ended by LF alone, in one pass; the lines counted and the
        // longest one measured on the way.
        QString lines(static_cast<qsizetype>(content.size()), Qt::Uninitialized);
        QChar* out = lines.data();
        qsizetype blocks = 1, longest = 0, start = 0, length = 0;
        for (size_t i = 0; i < content.size(); ++i) {
            WideChar c = content[i];
            if (c == u'\r') {
                if (i + 1 < content.size() && content[i + 1] == u'\n') ++i;
                c = u'\n';
            }
            if (c == u'\n') {
                longest = std::max(longest, length - start);
                start = length + 1;
                ++blocks;
            }
            out[length++] = QChar(static_cast<char16_t>(c));
        }
        longest = std::max(longest, length - start);
        lines.truncate(length);
        // The document cannot recover from running out of memory in the
        // middle of taking a text: a text it could not hold is refused first.
        const std::uint64_t cost = static_cast<std::uint64_t>(blocks) * kBytesPerLine +
                                   static_cast<std::uint64_t>(lines.size()) * kBytesPerCharacter +
                                   static_cast<std::uint64_t>(longest) * kBytesPerLaidOutCharacter;
        if (cost > memory::Left()) throw std::bad_alloc();
        SteadyCaretFor(longest);
        // One edit over the whole document, which the undo key takes back.
        QTextCursor cursor(widget_->document());
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        InsertKeepingEveryCharacter(cursor, lines);
        cursor.endEditBlock();
        cursor.movePosition(QTextCursor::Start);
        widget_->setTextCursor(cursor);
        widget_->horizontalScrollBar()->setValue(0);
        widget_->verticalScrollBar()->setValue(0);
        holdsLines_ = false;
    }

    void SetReadOnly(bool readOnly) override {
        widget_->setReadOnly(readOnly);
        // Read-only, the text is still selected and the view scrolled from
        // the keyboard, as from the mouse.
        if (readOnly) {
            widget_->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                             Qt::TextSelectableByKeyboard);
        }
    }

    void SetWantTabs(bool wantTabs) override {
        widget_->wantTabs = wantTabs;
        widget_->setTabChangesFocus(!wantTabs);
    }

    void ClearUndo() override { widget_->document()->clearUndoRedoStacks(); }
    int LineCount() const override { return widget_->document()->blockCount(); }
    int CaretLine() const override { return widget_->textCursor().blockNumber(); }

    void GoToLine(int line) override {
        QTextDocument* document = widget_->document();
        const QTextBlock block =
            document->findBlockByNumber(std::clamp(line, 0, document->blockCount() - 1));
        QTextCursor cursor(document);
        cursor.setPosition(block.position());
        widget_->setTextCursor(cursor);
        widget_->horizontalScrollBar()->setValue(0);
        widget_->ensureCursorVisible();
    }

    void OnLineChosen(std::function<void(text::WideView)> onChosen) override {
        widget_->onLineChosen = std::move(onChosen);
    }

    QWidget* Viewport() const { return widget_->viewport(); }
    QWidget* Widget() const { return widget_; }

private:
    // What the document costs, measured on Qt 6.4: each line (a block)
    // about 150 to 220 bytes, each character a few, and each character of a
    // line it lays out (the one in view, laid out whole) about 47.
    static constexpr std::uint64_t kBytesPerLine = 256;
    static constexpr std::uint64_t kBytesPerCharacter = 4;
    static constexpr std::uint64_t kBytesPerLaidOutCharacter = 64;
    // A line so long that drawing it takes a noticeable share of a core:
    // the caret then stops blinking, so that an idle window draws nothing.
    static constexpr qsizetype kLongLine = 100000;

    static void SteadyCaretFor(qsizetype longest) {
        static const int blinking = QGuiApplication::styleHints()->cursorFlashTime();
        QGuiApplication::styleHints()->setCursorFlashTime(longest > kLongLine ? 0 : blinking);
    }

    // Characters that the document would take for its own marks and turn
    // into line breaks (the paragraph separator, the frame marks U+FDD0 and
    // U+FDD1) or show as one (the line separator) are held as stand-ins:
    // U+FFFD, formatted with the character it stands for. Text typed next
    // to one takes its format but is no stand-in, since it is not U+FFFD.
    static constexpr int kStandsFor = QTextFormat::UserProperty + 1;
    static constexpr char16_t kStandIn = 0xFFFD;

    static bool NeedsStandIn(char16_t c) {
        return c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == 0xFDD0 ||
               c == 0xFDD1;
    }

    void InsertKeepingEveryCharacter(QTextCursor& cursor, const QString& lines) {
        qsizetype from = 0;
        const QTextCharFormat plain;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const char16_t c = lines[i].unicode();
            if (!NeedsStandIn(c)) continue;
            if (i > from) cursor.insertText(lines.mid(from, i - from), plain);
            QTextCharFormat standIn;
            standIn.setProperty(kStandsFor, static_cast<int>(c));
            cursor.insertText(QString(QChar(kStandIn)), standIn);
            mayHoldStandIns_ = true;
            from = i + 1;
        }
        if (from == 0) {
            cursor.insertText(lines);
        } else if (from < lines.size()) {
            cursor.insertText(lines.mid(from), plain);
        }
    }

    // Where the document's stand-ins are, in order, and what they stand for.
    static std::vector<std::pair<qsizetype, char16_t>> StandIns(const QTextDocument* document) {
        std::vector<std::pair<qsizetype, char16_t>> found;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const QVariant standsFor = fragment.charFormat().property(kStandsFor);
                if (!standsFor.isValid()) continue;
                const QString text = fragment.text();
                for (qsizetype i = 0; i < text.size(); ++i) {
                    if (text[i].unicode() == kStandIn) {
                        found.emplace_back(fragment.position() + i,
                                           static_cast<char16_t>(standsFor.toInt()));
                    }
                }
            }
        }
        return found;
    }

    bool holdsLines_ = false;  // an empty document may still show one empty line
    bool mayHoldStandIns_ = false;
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
    void SetReadOnly(bool readOnly) override { widget_->setReadOnly(readOnly); }
    QWidget* Widget() const { return widget_; }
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
    Qt::KeyboardModifiers modifiers = shortcut.control ? Qt::ControlModifier : Qt::NoModifier;
    if (shortcut.shift) modifiers |= Qt::ShiftModifier;
    switch (shortcut.key) {
        case Key::Enter:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_Return)),
                    QKeySequence(QKeyCombination(modifiers | Qt::KeypadModifier, Qt::Key_Enter))};
        case Key::F5:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_F5))};
        case Key::G:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_G))};
        case Key::N:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_N))};
        case Key::O:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_O))};
        case Key::S:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_S))};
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
        drops_ = new FileDrops;
        drops_->setParent(form_.get());
        drops_->Watch(form_.get());
    }

    Memo& AddMemo(text::WideView name, const Bounds& bounds) override {
        auto memo = std::make_unique<QtMemo>(form_.get(), name, bounds);
        drops_->Watch(memo->Widget());
        drops_->Watch(memo->Viewport());
        return Keep(std::move(memo));
    }

    Edit& AddEdit(text::WideView name, const Bounds& bounds) override {
        auto edit = std::make_unique<QtEdit>(form_.get(), name, bounds);
        drops_->Watch(edit->Widget());
        return Keep(std::move(edit));
    }

    Button& AddButton(text::WideView name, const Bounds& bounds, text::WideView caption) override {
        auto button = std::make_unique<QtButton>(form_.get(), name, bounds, caption);
        drops_->Watch(button->Widget());
        return Keep(std::move(button));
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
    void OnDropFiles(std::function<void(std::span<const text::WideString>)> onDrop) override {
        drops_->onDrop = std::move(onDrop);
    }
    std::optional<text::WideString> AskFileToOpen(const FileDialog& dialog) override {
        return AskFile(QFileDialog::AcceptOpen, dialog);
    }
    std::optional<text::WideString> AskFileToSave(const FileDialog& dialog) override {
        return AskFile(QFileDialog::AcceptSave, dialog);
    }
    SaveAnswer AskToSave(text::WideView question) override {
        QMessageBox box(QMessageBox::Warning, form_->windowTitle(), ToQt(question),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                        form_.get());
        box.button(QMessageBox::Discard)->setText(QStringLiteral("Don't Save"));
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
        switch (box.exec()) {
            case QMessageBox::Save:
                return SaveAnswer::Save;
            case QMessageBox::Discard:
                return SaveAnswer::DontSave;
            default:
                return SaveAnswer::Cancel;
        }
    }

    bool AskYesNo(text::WideView question) override {
        return QMessageBox::warning(form_.get(), form_->windowTitle(), ToQt(question),
                                    QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No) == QMessageBox::Yes;
    }

    std::optional<int> AskNumber(text::WideView title, text::WideView label, int value, int minimum,
                                 int maximum) override {
        bool chosen = false;
        const int number = QInputDialog::getInt(form_.get(), ToQt(title), ToQt(label), value,
                                                minimum, maximum, 1, &chosen);
        if (!chosen) return std::nullopt;
        return number;
    }

    void Show() override { form_->show(); }
    void Close() override { form_->close(); }

private:
    // Qt's file dialog: the platform's own where Qt has one, else Qt's.
    std::optional<text::WideString> AskFile(QFileDialog::AcceptMode mode,
                                            const FileDialog& options) {
        QFileDialog dialog(form_.get());
        dialog.setAcceptMode(mode);
        const bool open = mode == QFileDialog::AcceptOpen;
        dialog.setWindowTitle(open ? QStringLiteral("Open") : QStringLiteral("Save As"));
        dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        QStringList filters;
        for (const FileFilter& filter : options.filters) {
            QStringList patterns;
            for (const text::WideView pattern : filter.patterns) patterns << ToQt(pattern);
            if (patterns.isEmpty()) patterns << QStringLiteral("*");
            filters << ToQt(filter.name) + QStringLiteral(" (") + patterns.join(u' ') +
                           QStringLiteral(")");
        }
        dialog.setNameFilters(filters);
        if (!open && !options.defaultExtension.empty()) {
            dialog.setDefaultSuffix(ToQt(options.defaultExtension));
        }
        if (!options.fileName.empty()) {
            const QFileInfo file(ToQt(options.fileName));
            dialog.setDirectory(file.absolutePath());
            if (!open) dialog.selectFile(file.fileName());
        }
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        const QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty()) return std::nullopt;
        return FromQt(QDir::toNativeSeparators(chosen.front()));
    }

    template <typename Peer>
    Peer& Keep(std::unique_ptr<Peer> control) {
        Peer& kept = *control;
        controls_.push_back(std::move(control));
        return kept;
    }

    std::unique_ptr<FormWidget> form_;
    FileDrops* drops_ = nullptr;  // owned by the form
    std::vector<std::unique_ptr<Control>> controls_;
};

// The program's icon: the drawings of the hicolor theme that the program
// carries in its resources (":/icons/<n>x<n>/apps/zalbench.png"), or the
// theme's own "zalbench" where the program was built without them.
QIcon ProgramIcon() {
    QIcon icon;
    QDirIterator files(QStringLiteral(":/icons"), {QStringLiteral("zalbench.png")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        icon.addFile(file, QImageReader(file).size());
    }
    return icon.isNull() ? QIcon::fromTheme(QStringLiteral("zalbench")) : icon;
}

class QtApp : public App {
public:
    QtApp() {
        // A QApplication made by the caller (a test) is used as it is.
        if (!QApplication::instance()) own_ = std::make_unique<QApplication>(argc_, argv_);
        RegisterCompatibleFaces();
        // The window carries the icon of the menu entry, which a desktop
        // finds by the entry's name.
        QGuiApplication::setDesktopFileName(QStringLiteral("zalbench"));
        QApplication::setWindowIcon(ProgramIcon());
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

// The toolkit layer on Qt Widgets: a QMainWindow whose central widget is the
// client area, QMenuBar and QMenu for the menu bar, memo::MemoWidget for
// memos, QLineEdit for edits, QPushButton for buttons, QShortcut for the
// window's keys outside the menus, QLabel for labels, QFileDialog for the
// file dialogs, QMessageBox for the questions, the messages and the error
// display, QInputDialog for a number and a dialog of its own for find and
// replace. Every widget is named after its control, so that tests can find
// it. Qt's logical pixels are the toolkit's, so Qt's own scaling carries out
// the scaling to the screen.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFont>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageReader>
#include <QInputDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QStandardPaths>
#include <QString>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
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
#include "workbench/qt/memo_widget.h"
#include "workbench/toolkit.h"

namespace toolkit {
namespace {

// The characters as they are: no byte-order mark taken for one.
QString ToQt(text::WideView content) {
    // The length is passed along with the pointer, so a NUL inside the content is kept and the
    // view need not be terminated. The QString copies the characters and does not depend on the
    // view afterwards.
    return QString(reinterpret_cast<const QChar*>(content.data()),
                   static_cast<qsizetype>(content.size()));
}

// Copies the characters before it returns, so a temporary such as the result of widget_->text()
// may be passed directly.
text::WideString FromQt(const QString& content) {
    return text::WideString(reinterpret_cast<const WideChar*>(content.utf16()),
                            static_cast<size_t>(content.size()));
}

// Faces that stand in, metric for metric, for a face that Linux systems
// rarely have: the family they replace and their files under the system's
// data folders (Debian's fonts-wine package).
const struct {
    // The name asked of the font database; the paths beside it are relative and are searched for
    // in each of the system's generic data folders.
    const char* family;
    const char* files[2];
} kCompatibleFaces[] = {
    {"Tahoma", {"wine/fonts/tahoma.ttf", "wine/fonts/tahomabd.ttf"}},
};

bool Installed(const QString& family) {
    // Needs a running application object, as QFontDatabase does.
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
            // A file that is not found gives an empty path and is skipped; the family then falls
            // back as any missing font does.
            if (!path.isEmpty()) QFontDatabase::addApplicationFont(path);
        }
    }
}

// The local files a drag carries; empty for anything else.
std::vector<text::WideString> LocalFiles(const QMimeData* data) {
    // The urls are sorted out one by one: a drag of two files and a web link gives the two files.
    // Null data gives an empty list, which the event filter takes as "not for the window".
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
    // Tested before the call, since the filter is at work from the window's construction on and a
    // handler may come later. The span it receives lasts only for the call.
    std::function<void(std::span<const text::WideString>)> onDrop;

    // Both steps are needed: Qt sends drag events only to widgets that accept drops, and the
    // filter sees them before the widget does.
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
                // A copy, whatever the source proposed: the file is only
                // read, and a source told Move would delete the user's file.
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                const std::vector<text::WideString> files = LocalFiles(drop->mimeData());
                if (files.empty()) break;
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
                if (onDrop) onDrop(files);
                return true;
            }
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }
};

// What every control does, over its widget.
template <typename Peer, typename Widget>
class QtControl : public Peer {
public:
    // The widget is created as a child of the parent, which deletes it; this object only points to
    // it. The object name is what lets a widget be looked up by its control's name.
    QtControl(QWidget* parent, text::WideView name, const Bounds& bounds)
        : widget_(new Widget(parent)) {
        widget_->setObjectName(ToQt(name));
        // Named with its class because an override in a derived class is not reached while this
        // constructor runs.
        QtControl::SetBounds(bounds);
    }
    void SetBounds(const Bounds& bounds) override {
        widget_->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
    }
    // The reason matters to a QLineEdit: focus given with a Tab reason would select its whole
    // text, this one leaves the selection as it is.
    void SetFocus() override { widget_->setFocus(Qt::OtherFocusReason); }

protected:
    Widget* widget_;  // owned by its parent
};

// Counts the pairs only, not a lone CR or LF: "a\r\r\nb\n" gives 1. The bound is written i + 1 <
// size so that empty content does not wrap below zero.
size_t CountCrLf(text::WideView content) {
    size_t pairs = 0;
    for (size_t i = 0; i + 1 < content.size(); ++i) {
        if (content[i] == u'\r' && content[i + 1] == u'\n') ++pairs;
    }
    return pairs;
}

bool ClipboardHasText() { return !QGuiApplication::clipboard()->text().isEmpty(); }

class QtMemo : public QtControl<Memo, memo::MemoWidget> {
public:
    QtMemo(QWidget* parent, text::WideView name, const Bounds& bounds)
        : QtControl(parent, name, bounds) {
        widget_->SetTabStopCharacters(4);
    }

    text::WideString Text() const override {
        const memo::TextStore& lines = widget_->Text();
        text::WideString content;
        // One CR is added per line break, and there is one break fewer than lines: "a\nb" holds 3
        // characters in 2 lines and becomes the 4 of "a\r\nb".
        content.reserve(static_cast<size_t>(lines.Size() + lines.LineCount() - 1));
        lines.Read(0, lines.Size(), [&](std::u16string_view part) {
            for (const char16_t c : part) {
                if (c == u'\n') content.push_back(u'\r');
                content.push_back(static_cast<WideChar>(c));
            }
        });
        return content;
    }

    void Clear() override {
        widget_->Clear();
        // Forgets the earlier entries, so that the next Append fills the first line instead of
        // starting a second one.
        holdsLines_ = false;
    }

    // Adds each entry as a line of its own, gathered into one string so that the widget is changed
    // once. On an empty memo, "a" and "b" go in as "a\nb"; a later "c" goes in as "\nc". The store
    // ends without a trailing break.
    void Append(std::span<const text::WideString> entries) override {
        // Without this return an empty list would set holdsLines_, and the first real entry would
        // land on the second line.
        if (entries.empty()) return;
        size_t length = 0;
        for (const text::WideString& entry : entries) length += entry.size() + 1;
        std::u16string lines;
        lines.reserve(length);
        // An empty memo shows one empty line, which the first entry fills;
        // after an entry, even an empty one, the next starts a line.
        bool breakFirst = holdsLines_ || !widget_->Text().Empty();
        for (const text::WideString& entry : entries) {
            if (breakFirst) lines.push_back(u'\n');
            breakFirst = true;
            for (const WideChar c : entry) {
                // Breaks inside an entry are dropped, not turned into spaces, which keeps one
                // entry to one line: "a\r\nb" is added as "ab".
                if (c != u'\n' && c != u'\r') lines.push_back(static_cast<char16_t>(c));
            }
        }
        widget_->AppendAtEnd(lines);
        // Needed for an entry that is itself empty: the store is still empty after it, so Empty()
        // alone could not tell that a line is already taken.
        holdsLines_ = true;
    }

    // Builds the new store completely before the widget is touched, so an exception on the way
    // leaves the old text in place. A CR LF, a lone CR and a lone LF each become one LF:
    // "a\rb\r\nc" is stored as "a\nb\nc".
    void SetText(text::WideView content) override {
        // What the text will take, refused before any of it is taken: two
        // bytes for each character but the CR of a CR LF, and the room its
        // pieces leave (at most a quarter more).
        const std::uint64_t pairs = CountCrLf(content);
        // Two bytes and a quarter more make 5/2 bytes a character. For "ab\r\ncd", 6 characters
        // with 1 pair, that is 5 * 5 / 2 = 12, rounded down. The sum is done in 64 bits so that it
        // does not wrap where size_t is narrower.
        const std::uint64_t cost = (static_cast<std::uint64_t>(content.size()) - pairs) * 5 / 2;
        if (cost > memory::Left()) throw std::bad_alloc();
        // Lines ended by LF alone, in pieces, in one pass.
        memo::TextStore lines;
        std::u16string piece;
        piece.reserve(memo::TextStore::kPiece);
        for (size_t i = 0; i < content.size(); ++i) {
            char16_t c = static_cast<char16_t>(content[i]);
            if (c == u'\r') {
                // Looks ahead in the content, not in the piece, so a pair is still seen as one
                // break when a piece fills up right at that spot.
                if (i + 1 < content.size() && content[i + 1] == u'\n') ++i;
                c = u'\n';
            }
            piece.push_back(c);
            // The buffer is emptied but used again; it was reserved at this size, so it does not
            // grow in the loop.
            if (static_cast<memo::TextStore::Pos>(piece.size()) == memo::TextStore::kPiece) {
                lines.Append(piece);
                piece.clear();
            }
        }
        // The rest that did not fill a piece; it may be empty.
        lines.Append(piece);
        widget_->ReplaceAll(std::move(lines));
        // Text set as a whole does not count as entries. After SetText with nothing, Append fills
        // the first line; after other text, the store is not empty and Append starts a new line.
        holdsLines_ = false;
    }

    void SetReadOnly(bool readOnly) override { widget_->SetReadOnly(readOnly); }
    void SetWantTabs(bool wantTabs) override { widget_->SetWantTabs(wantTabs); }

    // The widget's own edits, those of its keys.
    void Perform(EditCommand command) override {
        if (!CanPerform(command)) return;
        switch (command) {
            case EditCommand::Undo:
                widget_->Undo();
                break;
            case EditCommand::Redo:
                widget_->Redo();
                break;
            case EditCommand::Cut:
                widget_->Cut();
                break;
            case EditCommand::Copy:
                widget_->Copy();
                break;
            case EditCommand::Paste:
                widget_->Paste();
                break;
            case EditCommand::Delete:
                widget_->DeleteSelection();
                break;
            case EditCommand::SelectAll:
                widget_->SelectAll();
                break;
        }
    }
    bool CanPerform(EditCommand command) const override {
        const bool editable = !widget_->ReadOnly();
        switch (command) {
            case EditCommand::Undo:
                return widget_->CanUndo();
            case EditCommand::Redo:
                return widget_->CanRedo();
            case EditCommand::Cut:
            case EditCommand::Delete:
                return editable && widget_->HasSelection();
            case EditCommand::Copy:
                return widget_->HasSelection();
            case EditCommand::Paste:
                return editable && ClipboardHasText();
            case EditCommand::SelectAll:
                return !widget_->Text().Empty();
        }
        return false;
    }
    void ClearUndo() override { widget_->ClearUndo(); }

    size_t TextLength() const override {
        // A CR before each line break.
        const memo::TextStore& lines = widget_->Text();
        // The same sum Text() reserves by, so the length of the joined text is known without
        // building it.
        return static_cast<size_t>(lines.Size() + lines.LineCount() - 1);
    }

    int LineCount() const override {
        // The limit is applied in the store's own position type, before the value is narrowed to
        // int.
        return static_cast<int>(std::min<memo::TextStore::Pos>(widget_->Text().LineCount(),
                                                               std::numeric_limits<int>::max()));
    }
    int CaretLine() const override { return static_cast<int>(widget_->CaretLine()); }

    void GoToLine(int line) override {
        const memo::TextStore& lines = widget_->Text();
        const auto start =
            lines.LineStart(std::clamp<memo::TextStore::Pos>(line, 0, lines.LineCount() - 1));
        widget_->Select(start, start);
        widget_->ShowPosition(start, true);
    }

    void OnLineChosen(std::function<void(text::WideView)> onChosen) override {
        // An empty handler has to clear the widget's own. Wrapped in the lambda below, it would
        // look like a set handler and throw when called.
        if (!onChosen) {
            widget_->onLineChosen = nullptr;
            return;
        }
        widget_->onLineChosen = [onChosen = std::move(onChosen)](std::u16string_view line) {
            // The line is handed on as a view of the same characters, without a copy, so a handler
            // that keeps it must copy it.
            onChosen(text::WideView(reinterpret_cast<const WideChar*>(line.data()), line.size()));
        };
    }

    // Places in the text joined by CR LF, to and from the memo's, whose
    // lines end in LF alone: a CR before each line break.
    size_t ToCrLf(memo::TextStore::Pos at) const {
        return static_cast<size_t>(at + widget_->Text().LineOf(at));
    }
    memo::TextStore::Pos FromCrLf(size_t place) const {
        const memo::TextStore& lines = widget_->Text();
        const auto at = static_cast<memo::TextStore::Pos>(place);
        // The last line whose start, with the CRs before it, is at or
        // before the place.
        memo::TextStore::Pos low = 0, high = lines.LineCount() - 1;
        while (low < high) {
            // Rounded up on purpose: with low and high one apart, rounding down would give low
            // again, and low = middle would never end the loop.
            const memo::TextStore::Pos middle = (low + high + 1) / 2;
            if (lines.LineStart(middle) + middle <= at) {
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        // A place past the end of the text is brought back to its end.
        return std::min(at - low, lines.Size());
    }

    std::pair<size_t, size_t> Selection() const override {
        const auto from = std::min(widget_->Anchor(), widget_->Position());
        const auto to = std::max(widget_->Anchor(), widget_->Position());
        return {ToCrLf(from), ToCrLf(to)};
    }
    void Select(size_t anchor, size_t caret) override {
        widget_->Select(FromCrLf(anchor), FromCrLf(caret));
    }
    CaretPlace Caret() const override {
        const memo::TextStore& lines = widget_->Text();
        const auto caret = widget_->Position();
        const auto line = lines.LineOf(caret);
        // The widget's own places, where a line end is one character.
        const auto from = std::min(widget_->Anchor(), caret);
        const auto to = std::max(widget_->Anchor(), caret);
        return {.line = static_cast<int>(
                    std::min<memo::TextStore::Pos>(line, std::numeric_limits<int>::max())),
                .column = static_cast<int>(std::min<memo::TextStore::Pos>(
                    caret - lines.LineStart(line), std::numeric_limits<int>::max())),
                .selected = static_cast<long long>(to - from)};
    }
    void OnCaretMoved(std::function<void()> onMoved) override {
        Tell(&memo::MemoWidget::caretMoved, std::move(onMoved));
    }
    void OnFocus(std::function<void()> onFocus) override {
        Tell(&memo::MemoWidget::focused, std::move(onFocus));
    }
    void ShowLine(int line) override {
        const memo::TextStore& lines = widget_->Text();
        widget_->ShowPosition(
            lines.LineStart(std::clamp<memo::TextStore::Pos>(line, 0, lines.LineCount() - 1)),
            true);
    }
    void ReplaceSelection(text::WideView with) override {
        widget_->ReplaceText(widget_->Anchor(), widget_->Position(), ToQt(with));
    }
    void SetLineNumbers(bool shown) override { widget_->SetLineNumbers(shown); }
    void SetMarkedLine(int line) override { widget_->SetMarkedLine(line); }
    void OnChanged(std::function<void()> onChanged) override {
        Tell(&memo::MemoWidget::edited, std::move(onChanged));
    }

    // The viewport is a widget of its own inside the memo, so the window has to watch it for drops
    // beside the memo itself.
    QWidget* Viewport() const { return widget_->viewport(); }
    QWidget* Widget() const { return widget_; }

private:
    // The handler (nothing: none) told each time the widget sends the signal.
    void Tell(void (memo::MemoWidget::*signal)(), std::function<void()> handler) {
        // With no receiver named, this drops all connections made to the signal on this widget, so
        // a new handler replaces the old one instead of running beside it. Anything else connected
        // to the same signal from outside would be lost as well.
        QObject::disconnect(widget_, signal, nullptr, nullptr);
        if (handler) {
            // The widget is also the context of the connection, so the handler is released with
            // it.
            QObject::connect(widget_, signal, widget_,
                             [handler = std::move(handler)] { handler(); });
        }
    }

    bool holdsLines_ = false;  // an empty memo may still show one empty line
};

// Tells a handler each time a widget takes the focus.
class FocusWatch : public QObject {
public:
    // A child of the widget it watches, and deleted with it.
    explicit FocusWatch(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    std::function<void()> onFocus;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The handler runs before the widget has dealt with the event itself, and the event then
        // goes on to the widget, which still takes the focus as usual.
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
        // QLineEdit cuts text at 32767 characters unless told otherwise.
        widget_->setMaxLength(std::numeric_limits<int>::max());
    }
    text::WideString Text() const override { return FromQt(widget_->text()); }
    void SetText(text::WideView content) override {
        widget_->setText(ToQt(content));
        // setText leaves the cursor at the end; moving it to the start shows the beginning of a
        // text that is wider than the field.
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
        // Asked first because selectionStart() is -1 without a selection, which as a size_t would
        // be a huge place.
        if (!widget_->hasSelectedText()) {
            const auto at = static_cast<size_t>(widget_->cursorPosition());
            return {at, at};
        }
        const auto start = static_cast<size_t>(widget_->selectionStart());
        return {start, start + static_cast<size_t>(widget_->selectionLength())};
    }
    // Places past the end are cut to the text's length while still size_t, before they are
    // narrowed to int. A negative length selects backwards and so leaves the cursor at the caret's
    // side: anchor 5 and caret 2 give setSelection(5, -3).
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
    // Listens to two signals, since the selection can change while the cursor stays where it is.
    // One action may send both, so the handler has to bear being called twice. It is captured by
    // copy because both connections need it.
    void OnCaretMoved(std::function<void()> onMoved) override {
        QObject::disconnect(widget_, &QLineEdit::cursorPositionChanged, nullptr, nullptr);
        QObject::disconnect(widget_, &QLineEdit::selectionChanged, nullptr, nullptr);
        if (!onMoved) return;
        QObject::connect(widget_, &QLineEdit::cursorPositionChanged, widget_,
                         [onMoved](int, int) { onMoved(); });
        QObject::connect(widget_, &QLineEdit::selectionChanged, widget_, [onMoved] { onMoved(); });
    }
    void OnFocus(std::function<void()> onFocus) override {
        // Made on first use and kept. Later calls only swap the handler, and an empty one turns
        // the telling off, as the watch tests it.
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
    // The format is fixed to plain text because QLabel would otherwise guess, and show content
    // that looks like markup as rich text.
    QtLabel(QWidget* parent, text::WideView name, const Bounds& bounds)
        : QtControl(parent, name, bounds) {
        // Assistive technology reads the label's text as its name.
        widget_->setTextFormat(Qt::PlainText);
        widget_->setFocusPolicy(Qt::NoFocus);
    }
    void SetText(text::WideView content) override {
        const QString shown = ToQt(content);
        // Setting the same text again costs no painting, so a caller may repeat it freely.
        if (widget_->text() == shown) return;
        widget_->setText(shown);
        // Paints at once instead of waiting for the event loop, so a text set during long work on
        // this thread is seen before the work ends.
        if (widget_->isVisible()) widget_->repaint();
    }
    void SetHint(text::WideView hint) override { widget_->setToolTip(ToQt(hint)); }
    void SetRightAligned(bool right) override {
        // The vertical part is given again because setAlignment replaces both directions at once.
        widget_->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
};

// The find and replace dialog: what to find (and what to put instead),
// match case, whole word, up or down, and the buttons that ask. Modeless;
// Esc or Close hides it.
class FindDialog : public QDialog {
public:
    // Builds the parts once, for both uses; Start then shows or hides those that belong to
    // replacing. The parts are children of the dialog, which deletes them. The letters marked with
    // & are distinct across labels, boxes and buttons, and a new one should stay so, or Alt with
    // that letter becomes ambiguous.
    explicit FindDialog(QWidget* parent) : QDialog(parent) {
        setObjectName(QStringLiteral("FindDialog"));
        what_ = new QLineEdit(this);
        what_->setObjectName(QStringLiteral("FindWhat"));
        with_ = new QLineEdit(this);
        with_->setObjectName(QStringLiteral("ReplaceWith"));
        matchCase_ = new QCheckBox(QStringLiteral("Match &case"), this);
        wholeWord_ = new QCheckBox(QStringLiteral("Match &whole word only"), this);
        // Radio buttons with the same parent exclude each other, so checking one of the two is
        // enough to clear the other.
        up_ = new QRadioButton(QStringLiteral("&Up"), this);
        down_ = new QRadioButton(QStringLiteral("&Down"), this);
        findNext_ = new QPushButton(QStringLiteral("&Find Next"), this);
        replace_ = new QPushButton(QStringLiteral("&Replace"), this);
        replaceAll_ = new QPushButton(QStringLiteral("Replace &All"), this);
        auto* close = new QPushButton(QStringLiteral("Close"), this);
        withLabel_ = new QLabel(QStringLiteral("Re&place with:"), this);
        // A label cannot take the focus itself; its buddy makes Alt+P go to the field. The label
        // below does the same with Alt+N.
        withLabel_->setBuddy(with_);
        auto* whatLabel = new QLabel(QStringLiteral("Fi&nd what:"), this);
        whatLabel->setBuddy(what_);

        auto* fields = new QGridLayout;
        fields->addWidget(whatLabel, 0, 0);
        fields->addWidget(what_, 0, 1);
        fields->addWidget(withLabel_, 1, 0);
        fields->addWidget(with_, 1, 1);
        auto* direction = new QHBoxLayout;
        direction->addWidget(up_);
        direction->addWidget(down_);
        auto* options = new QVBoxLayout;
        options->addLayout(fields);
        options->addWidget(matchCase_);
        options->addWidget(wholeWord_);
        options->addLayout(direction);
        options->addStretch();
        auto* buttons = new QVBoxLayout;
        for (QPushButton* button : {findNext_, replace_, replaceAll_, close}) {
            buttons->addWidget(button);
        }
        buttons->addStretch();
        auto* all = new QHBoxLayout(this);
        all->addLayout(options, 1);
        all->addLayout(buttons);
        // Enter in one of the fields then presses Find Next.
        findNext_->setDefault(true);

        using Action = FindRequest::Action;
        connect(findNext_, &QPushButton::clicked, this, [this] { Ask(Action::FindNext); });
        connect(replace_, &QPushButton::clicked, this, [this] { Ask(Action::Replace); });
        connect(replaceAll_, &QPushButton::clicked, this, [this] { Ask(Action::ReplaceAll); });
        // Hiding keeps the dialog for the next Start.
        connect(close, &QPushButton::clicked, this, &QDialog::hide);
        connect(what_, &QLineEdit::textChanged, this, [this] { Enable(); });
    }

    // Fills the dialog from the request and shows it, for finding or replacing. It may be called
    // again while the dialog is open: the fields, the mode and the handler are then replaced by
    // the new ones.
    void Start(bool replace, const FindRequest& start,
               std::function<void(const FindRequest&)> onRequest) {
        onRequest_ = std::move(onRequest);
        setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
        what_->setText(ToQt(start.what));
        with_->setText(ToQt(start.with));
        matchCase_->setChecked(start.matchCase);
        wholeWord_->setChecked(start.wholeWord);
        (start.down ? down_ : up_)->setChecked(true);
        // The casts give the list one element type, which the loop needs to deduce it.
        for (QWidget* part :
             {static_cast<QWidget*>(with_), static_cast<QWidget*>(withLabel_),
              static_cast<QWidget*>(replace_), static_cast<QWidget*>(replaceAll_)}) {
            part->setVisible(replace);
        }
        // Replace goes down, as the platform's Replace dialogs do.
        up_->setVisible(!replace);
        down_->setVisible(!replace);
        // Called directly because textChanged is not sent when the text set above equals the one
        // already there.
        Enable();
        // Comes after the parts are shown or hidden, as hidden ones take no room in the layout,
        // and the dialog shrinks for finding.
        adjustSize();
        show();
        raise();
        activateWindow();
        what_->setFocus(Qt::OtherFocusReason);
        // Typing then replaces the text filled in.
        what_->selectAll();
    }

protected:
    // F3 and Shift+F3 are the dialog's while it has the keyboard, searching
    // for what its box holds now: the window's keys would search for the
    // last search's text.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride &&
            IsFindAgain(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        return QDialog::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (!IsFindAgain(*event)) {
            QDialog::keyPressEvent(event);
            return;
        }
        const bool back = (event->modifiers() & Qt::ShiftModifier) != 0;
        if (!what_->text().isEmpty()) {
            Ask(back ? FindRequest::Action::FindPrevious : FindRequest::Action::FindNext);
        }
    }

private:
    static bool IsFindAgain(const QKeyEvent& key) {
        return key.key() == Qt::Key_F3 &&
               (key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
    }

    // There is nothing to search for without text, so all three actions wait for it; an empty
    // replacement is allowed.
    void Enable() {
        const bool any = !what_->text().isEmpty();
        for (QPushButton* button : {findNext_, replace_, replaceAll_}) button->setEnabled(any);
    }

    // Reads the parts afresh for each click, so the request carries what the dialog shows at that
    // moment. The request is local: a handler that needs it later must copy it.
    void Ask(FindRequest::Action action) {
        if (!onRequest_) return;
        FindRequest request;
        request.action = action;
        request.what = FromQt(what_->text());
        request.with = FromQt(with_->text());
        request.matchCase = matchCase_->isChecked();
        request.wholeWord = wholeWord_->isChecked();
        // A hidden Up button means replacing, which always goes down: with start.down false, Start
        // still checks Up, but it is not visible and the result is true. The test relies on the
        // dialog being on screen, which it is when one of its buttons is clicked.
        request.down = !up_->isVisible() || down_->isChecked();
        onRequest_(request);
    }

    QLineEdit* what_;
    QLineEdit* with_;
    QLabel* withLabel_;
    QCheckBox* matchCase_;
    QCheckBox* wholeWord_;
    QRadioButton* up_;
    QRadioButton* down_;
    QPushButton* findNext_;
    QPushButton* replace_;
    QPushButton* replaceAll_;
    std::function<void(const FindRequest&)> onRequest_;
};

// A push button whose click runs one handler at a time.
class QtButton : public QtControl<Button, QPushButton> {
public:
    QtButton(QWidget* parent, text::WideView name, const Bounds& bounds, text::WideView caption)
        : QtControl(parent, name, bounds) {
        widget_->setText(ToQt(caption));
        // Enter clicks the focused button, as Space does.
        widget_->setAutoDefault(true);
    }
    // Drops the earlier connection first, or a click would run both handlers. The handler is
    // called without a test, so it must not be empty.
    void OnClick(std::function<void()> onClick) override {
        QObject::disconnect(widget_, &QPushButton::clicked, nullptr, nullptr);
        QObject::connect(widget_, &QPushButton::clicked, widget_,
                         [onClick = std::move(onClick)] { onClick(); });
    }
    void SetHint(text::WideView hint) override { widget_->setToolTip(ToQt(hint)); }
    QWidget* Widget() const { return widget_; }
};

// The window: its menu bar above the client area, where the controls stand.
class FormWidget : public QMainWindow {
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

class ClientArea : public QWidget {
public:
    std::function<void(int, int)> onResize;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (onResize) onResize(event->size().width(), event->size().height());
    }
};

// Keeps the keys of the actions it watches from running them: those keys
// are the focused control's own, which the menu only names.
class NamedKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return event->type() == QEvent::Shortcut || QObject::eventFilter(watched, event);
    }
};

QList<QKeySequence> KeysOf(const Shortcut& shortcut) {
    Qt::KeyboardModifiers modifiers = shortcut.control ? Qt::ControlModifier : Qt::NoModifier;
    if (shortcut.shift) modifiers |= Qt::ShiftModifier;
    switch (shortcut.key) {
        case Key::Enter:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_Return)),
                    QKeySequence(QKeyCombination(modifiers | Qt::KeypadModifier, Qt::Key_Enter))};
        case Key::Delete:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_Delete))};
        case Key::F1:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_F1))};
        case Key::F3:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_F3))};
        case Key::F5:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_F5))};
        case Key::F8:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_F8))};
        case Key::A:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_A))};
        case Key::C:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_C))};
        case Key::F:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_F))};
        case Key::H:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_H))};
        case Key::G:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_G))};
        case Key::N:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_N))};
        case Key::O:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_O))};
        case Key::S:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_S))};
        case Key::V:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_V))};
        case Key::X:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_X))};
        case Key::Z:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_Z))};
    }
    return {};
}

// A single-shot QTimer of the window's.
class QtTimer : public Timer {
public:
    QtTimer(QObject* owner, std::function<void()> onTimeout) : timer_(new QTimer(owner)) {
        timer_->setSingleShot(true);
        QObject::connect(timer_, &QTimer::timeout,
                         [onTimeout = std::move(onTimeout)] { onTimeout(); });
    }
    void Start(int milliseconds) override { timer_->start(milliseconds); }
    void Stop() override { timer_->stop(); }

private:
    QTimer* timer_;  // owned by the window
};

class QtWindow : public Window {
public:
    explicit QtWindow(const WindowStyle& style)
        : form_(std::make_unique<FormWidget>()),
          client_(new ClientArea),
          clientSize_(style.clientWidth, style.clientHeight) {
        form_->setWindowTitle(ToQt(style.caption));
        form_->setCentralWidget(client_);
        client_->setMinimumSize(style.minClientWidth, style.minClientHeight);
        FitClient();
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
        drops_->Watch(client_);
    }

    Memo& AddMemo(text::WideView name, const Bounds& bounds) override {
        auto memo = std::make_unique<QtMemo>(client_, name, bounds);
        drops_->Watch(memo->Widget());
        drops_->Watch(memo->Viewport());
        return Keep(std::move(memo));
    }

    Edit& AddEdit(text::WideView name, const Bounds& bounds) override {
        auto edit = std::make_unique<QtEdit>(client_, name, bounds);
        drops_->Watch(edit->Widget());
        return Keep(std::move(edit));
    }

    Button& AddButton(text::WideView name, const Bounds& bounds, text::WideView caption) override {
        auto button = std::make_unique<QtButton>(client_, name, bounds, caption);
        drops_->Watch(button->Widget());
        return Keep(std::move(button));
    }

    Label& AddLabel(text::WideView name, const Bounds& bounds) override {
        return Keep(std::make_unique<QtLabel>(client_, name, bounds));
    }

    void ShowFind(bool replace, const FindRequest& start,
                  std::function<void(const FindRequest&)> onRequest) override {
        // One dialog serves both finding and replacing for the life of the window.
        if (!find_) find_ = new FindDialog(form_.get());
        find_->Start(replace, start, std::move(onRequest));
    }

    void Beep() override { QApplication::beep(); }

    Timer& AddTimer(std::function<void()> onTimeout) override {
        timers_.push_back(std::make_unique<QtTimer>(form_.get(), std::move(onTimeout)));
        return *timers_.back();
    }

    // The shortcut belongs to the form and lasts as long as it does. Each combination should be
    // added once: Qt treats two shortcuts on the same keys as ambiguous and does not send
    // activated for them. The handler must not be empty.
    void AddShortcut(const Shortcut& shortcut, std::function<void()> handler) override {
        auto* keys = new QShortcut(form_.get());
        keys->setKeys(KeysOf(shortcut));
        // Works while this window is the active one, whichever of its controls has the focus.
        keys->setContext(Qt::WindowShortcut);
        QObject::connect(keys, &QShortcut::activated, form_.get(),
                         [handler = std::move(handler)] { handler(); });
    }

    void SetMenuBar(std::span<const Menu> menus) override {
        QMenuBar* bar = form_->menuBar();
        // The window's own bar, also where the desktop shows menus elsewhere.
        bar->setNativeMenuBar(false);
        // The bar and its menus in the desktop's menu font, not the form's.
        bar->setFont(QApplication::font(bar));
        auto* named = new NamedKeys(form_.get());
        for (const Menu& menu : menus) {
            QMenu* shown = bar->addMenu(ToQt(menu.caption));
            const int index = static_cast<int>(menus_.size());
            QObject::connect(shown, &QMenu::aboutToShow, form_.get(), [this, index] {
                if (onMenuOpening_) onMenuOpening_(index);
            });
            for (const MenuItem& item : menu.items) {
                if (item.caption.empty()) {
                    shown->addSeparator();
                    continue;
                }
                QAction* action = shown->addAction(ToQt(item.caption));
                if (item.key) {
                    action->setShortcuts(KeysOf(*item.key));
                    // A key that is not bound is registered for the menu
                    // bar alone (it has the focus only while the keyboard
                    // is in it) and even there runs nothing: it reaches the
                    // control that has the focus as if there were no menu.
                    action->setShortcutContext(item.bound ? Qt::WindowShortcut
                                                          : Qt::WidgetShortcut);
                    if (!item.bound) action->installEventFilter(named);
                }
                if (item.onChoose) {
                    QObject::connect(action, &QAction::triggered, form_.get(),
                                     [onChoose = item.onChoose] { onChoose(); });
                }
            }
            menus_.push_back(shown);
        }
        FitClient();
    }

    void OnMenuOpening(std::function<void(int menu)> onOpening) override {
        onMenuOpening_ = std::move(onOpening);
    }

    void EnableMenuItem(int menu, int item, bool enabled) override {
        if (menu < 0 || static_cast<size_t>(menu) >= menus_.size()) return;
        const QList<QAction*> actions = menus_[static_cast<size_t>(menu)]->actions();
        if (item >= 0 && item < actions.size()) actions[item]->setEnabled(enabled);
    }

    void ShowMessage(text::WideView title, text::WideView message) override {
        QMessageBox box(QMessageBox::Information, ToQt(title), ToQt(message), QMessageBox::Ok,
                        form_.get());
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }

    void OnResize(std::function<void(int, int)> onResize) override {
        client_->onResize = std::move(onResize);
    }
    bool Redoes() const override { return true; }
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
        box.button(QMessageBox::Save)->setText(QStringLiteral("&Save"));
        box.button(QMessageBox::Discard)->setText(QStringLiteral("Do&n't Save"));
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

    // No is the default button, so Enter pressed without thought does not agree; only a click on
    // Yes or its key gives true.
    bool AskYesNo(text::WideView question) override {
        return QMessageBox::warning(form_.get(), form_->windowTitle(), ToQt(question),
                                    QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No) == QMessageBox::Yes;
    }

    std::optional<int> AskNumber(text::WideView title, text::WideView label, int value, int minimum,
                                 int maximum) override {
        bool chosen = false;
        // A cancelled dialog still returns a number, so the flag is what tells it from an answer.
        // The 1 is the step of the arrows.
        const int number = QInputDialog::getInt(form_.get(), ToQt(title), ToQt(label), value,
                                                minimum, maximum, 1, &chosen);
        if (!chosen) return std::nullopt;
        return number;
    }

    void Show() override { form_->show(); }
    // Goes through closeEvent like the user's own closing, so the close query is asked here too
    // and may keep the window open.
    void Close() override { form_->close(); }

private:
    // The window's size for the client area's: the client area's and, above
    // it, the menu bar at that width, measured as the window's layout
    // places it.
    void FitClient() {
        int bar = 0;
        if (QMenuBar* menuBar = qobject_cast<QMenuBar*>(form_->menuWidget())) {
            const int width = std::max(clientSize_.width(), menuBar->minimumWidth());
            bar = menuBar->heightForWidth(width);
            if (bar < 0) bar = menuBar->sizeHint().height();
            bar = std::max(bar, menuBar->minimumSizeHint().height());
        }
        form_->resize(clientSize_.width(), clientSize_.height() + bar);
    }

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
            // A filter without patterns matches all files. The name and patterns are joined in the
            // form Qt parses: "Text" with *.txt and *.log becomes "Text (*.txt *.log)".
            if (patterns.isEmpty()) patterns << QStringLiteral("*");
            filters << ToQt(filter.name) + QStringLiteral(" (") + patterns.join(u' ') +
                           QStringLiteral(")");
        }
        dialog.setNameFilters(filters);
        // Qt adds this suffix when the name typed has none; it has no use when opening, where the
        // file must exist.
        if (!open && !options.defaultExtension.empty()) {
            dialog.setDefaultSuffix(ToQt(options.defaultExtension));
        }
        // The dialog starts in the folder of the given file, a relative name being resolved
        // against the current folder. Only saving also fills in the name.
        if (!options.fileName.empty()) {
            const QFileInfo file(ToQt(options.fileName));
            dialog.setDirectory(file.absolutePath());
            if (!open) dialog.selectFile(file.fileName());
        }
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        const QStringList chosen = dialog.selectedFiles();
        // Guards the call of front() below, which needs at least one entry.
        if (chosen.isEmpty()) return std::nullopt;
        return FromQt(QDir::toNativeSeparators(chosen.front()));
    }

    // The reference is taken before the pointer is moved away. It stays valid when the vector
    // grows, since only the pointers move and the control itself stays in place.
    template <typename Peer>
    Peer& Keep(std::unique_ptr<Peer> control) {
        Peer& kept = *control;
        controls_.push_back(std::move(control));
        return kept;
    }

    std::unique_ptr<FormWidget> form_;
    ClientArea* client_;         // owned by the form
    QSize clientSize_;           // at start
    std::vector<QMenu*> menus_;  // owned by the menu bar
    std::function<void(int)> onMenuOpening_;
    FileDrops* drops_ = nullptr;  // owned by the form
    FindDialog* find_ = nullptr;  // owned by the form, once asked for
    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<std::unique_ptr<QtTimer>> timers_;
};

// While it lives, throws away the user's input that the window system
// delivers: keys, shortcuts, clicks, the wheel, drags and drops, and the
// close button.
class InputDrop : public QObject {
public:
    InputDrop() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputDrop() override { QCoreApplication::instance()->removeEventFilter(this); }
    InputDrop(const InputDrop&) = delete;
    InputDrop& operator=(const InputDrop&) = delete;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::InputMethod:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                return true;
            case QEvent::Close:
                return event->spontaneous();
            default:
                return false;
        }
    }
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
        // The reader finds the size from the image's header, so the icon knows which drawing fits
        // without decoding them all.
        icon.addFile(file, QImageReader(file).size());
    }
    // Nothing found in the resources leaves the icon null, which selects the theme's.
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
        // The active window becomes the box's parent; where there is none, the pointer is null and
        // the box stands alone. The call returns when the box is closed.
        QMessageBox::critical(QApplication::activeWindow(), ToQt(title), ToQt(message));
    }

    void SetBusy(bool busy) override {
        if (busy) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // The busy pointer goes to the screen before the program holds
            // the thread.
            QGuiApplication::sync();
        } else {
            QApplication::restoreOverrideCursor();
            // Keys and clicks that came while the program held the thread
            // are dropped, not carried out now: F5 pressed again during a
            // long run would run the script again, letters would land in
            // it. What the X server sent until now is taken in (each sync
            // waits for the server's answer, behind everything it sent
            // before) and thrown away; the rest is handled as usual.
            const InputDrop drop;
            for (int pass = 0; pass < 2; ++pass) {
                QGuiApplication::sync();
                QCoreApplication::processEvents();
            }
        }
    }

private:
    // QApplication keeps references to the argument count and array for its whole life, so these
    // are static and not locals. The name is a writable array because argv is a char**, and the
    // list ends in a null pointer as argv does.
    static inline char name_[] = "zalbench";
    static inline char* argv_[] = {name_, nullptr};
    static inline int argc_ = 1;
    // Stays empty when the application was made by the caller, which then also remains its owner.
    std::unique_ptr<QApplication> own_;
};

}  // namespace

std::unique_ptr<App> NewApp() { return std::make_unique<QtApp>(); }

}  // namespace toolkit

#include "workbench/qt/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QInputDialog>
#include <QList>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPalette>
#include <QResizeEvent>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "workbench/qt/controls.h"
#include "workbench/qt/dialogs.h"
#include "workbench/qt/keys.h"
#include "workbench/qt/memo.h"
#include "workbench/toolkit.h"

namespace toolkit::qt {

namespace {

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
        if (!find_) find_ = new FindDialog(form_.get());
        find_->Start(replace, start, std::move(onRequest));
    }

    void Beep() override { QApplication::beep(); }

    Timer& AddTimer(std::function<void()> onTimeout) override {
        timers_.push_back(std::make_unique<QtTimer>(form_.get(), std::move(onTimeout)));
        return *timers_.back();
    }

    void AddShortcut(const Shortcut& shortcut, std::function<void()> handler) override {
        auto* keys = new QShortcut(form_.get());
        keys->setKeys(KeysOf(shortcut));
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
    ClientArea* client_;         // owned by the form
    QSize clientSize_;           // at start
    std::vector<QMenu*> menus_;  // owned by the menu bar
    std::function<void(int)> onMenuOpening_;
    FileDrops* drops_ = nullptr;  // owned by the form
    FindDialog* find_ = nullptr;  // owned by the form, once asked for
    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<std::unique_ptr<QtTimer>> timers_;
};

}  // namespace

std::unique_ptr<Window> NewQtWindow(const WindowStyle& style) {
    return std::make_unique<QtWindow>(style);
}

}  // namespace toolkit::qt

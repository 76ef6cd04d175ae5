// The toolkit on Qt Widgets: memo::MemoWidget for memos, QLineEdit for
// edits, QPushButton for buttons, QLabel for labels (controls.h, memo.h), a
// dialog of its own for find and replace (dialogs.h), the window and its
// menus (window.cpp), and the app, which runs Qt's loop.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "workbench/qt/controls.h"
#include "workbench/qt/window.h"
#include "workbench/toolkit.h"

namespace toolkit {
namespace qt {
namespace {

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
        return NewQtWindow(style);
    }

    void Run() override { QApplication::exec(); }

    void ShowError(text::WideView title, text::WideView message) override {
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
    static inline char name_[] = "zalbench";
    static inline char* argv_[] = {name_, nullptr};
    static inline int argc_ = 1;
    std::unique_ptr<QApplication> own_;
};

}  // namespace
}  // namespace qt

std::unique_ptr<App> NewApp() { return std::make_unique<qt::QtApp>(); }

}  // namespace toolkit

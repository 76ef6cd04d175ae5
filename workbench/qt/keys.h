// The Qt layer's keys: a shortcut's keys as Qt names them, and the keys a
// menu only names.
#pragma once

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

namespace toolkit::qt {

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

// The keys of a shortcut as Qt names them (Enter: both Return and the
// keypad's Enter).
QList<QKeySequence> KeysOf(const Shortcut& shortcut);

}  // namespace toolkit::qt

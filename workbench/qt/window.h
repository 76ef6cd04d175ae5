// The Qt layer's window: a QMainWindow whose central widget is the client
// area, QMenuBar and QMenu for the menu bar, QShortcut for the window's keys
// outside the menus, QFileDialog for the file dialogs, QMessageBox for the
// questions, the messages and the error display, QInputDialog for a number.
// Every widget is named after its control, so that tests can find it. Qt's
// logical pixels are the toolkit's, so Qt's own scaling carries out the
// scaling to the screen.
#pragma once

#include <memory>

#include "workbench/toolkit.h"

namespace toolkit::qt {

std::unique_ptr<Window> NewQtWindow(const WindowStyle& style);

}  // namespace toolkit::qt

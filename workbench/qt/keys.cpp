#include "workbench/qt/keys.h"

#include <QKeySequence>
#include <QList>

#include "workbench/toolkit.h"

namespace toolkit::qt {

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

}  // namespace toolkit::qt

// The Qt layer's keys: a shortcut's keys as Qt names them, and the keys a
// menu only names.
#pragma once

#include <QEvent>
#include <QKeySequence>
#include <QList>
#include <QObject>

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

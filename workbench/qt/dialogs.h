// The Qt layer's own dialogs: find and replace.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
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

#include "workbench/qt/controls.h"
#include "workbench/toolkit.h"

namespace toolkit::qt {

// The find and replace dialog: what to find (and what to put instead),
// match case, whole word, up or down, and the buttons that ask. Modeless;
// Esc or Close hides it.
class FindDialog : public QDialog {
public:
    explicit FindDialog(QWidget* parent) : QDialog(parent) {
        setObjectName(QStringLiteral("FindDialog"));
        what_ = new QLineEdit(this);
        what_->setObjectName(QStringLiteral("FindWhat"));
        with_ = new QLineEdit(this);
        with_->setObjectName(QStringLiteral("ReplaceWith"));
        matchCase_ = new QCheckBox(QStringLiteral("Match &case"), this);
        wholeWord_ = new QCheckBox(QStringLiteral("Match &whole word only"), this);
        up_ = new QRadioButton(QStringLiteral("&Up"), this);
        down_ = new QRadioButton(QStringLiteral("&Down"), this);
        findNext_ = new QPushButton(QStringLiteral("&Find Next"), this);
        replace_ = new QPushButton(QStringLiteral("&Replace"), this);
        replaceAll_ = new QPushButton(QStringLiteral("Replace &All"), this);
        auto* close = new QPushButton(QStringLiteral("Close"), this);
        withLabel_ = new QLabel(QStringLiteral("Re&place with:"), this);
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
        findNext_->setDefault(true);

        using Action = FindRequest::Action;
        connect(findNext_, &QPushButton::clicked, this, [this] { Ask(Action::FindNext); });
        connect(replace_, &QPushButton::clicked, this, [this] { Ask(Action::Replace); });
        connect(replaceAll_, &QPushButton::clicked, this, [this] { Ask(Action::ReplaceAll); });
        connect(close, &QPushButton::clicked, this, &QDialog::hide);
        connect(what_, &QLineEdit::textChanged, this, [this] { Enable(); });
    }

    void Start(bool replace, const FindRequest& start,
               std::function<void(const FindRequest&)> onRequest) {
        onRequest_ = std::move(onRequest);
        setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
        what_->setText(ToQt(start.what));
        with_->setText(ToQt(start.with));
        matchCase_->setChecked(start.matchCase);
        wholeWord_->setChecked(start.wholeWord);
        (start.down ? down_ : up_)->setChecked(true);
        for (QWidget* part :
             {static_cast<QWidget*>(with_), static_cast<QWidget*>(withLabel_),
              static_cast<QWidget*>(replace_), static_cast<QWidget*>(replaceAll_)}) {
            part->setVisible(replace);
        }
        // Replace goes down, as the platform's Replace dialogs do.
        up_->setVisible(!replace);
        down_->setVisible(!replace);
        Enable();
        adjustSize();
        show();
        raise();
        activateWindow();
        what_->setFocus(Qt::OtherFocusReason);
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

    void Enable() {
        const bool any = !what_->text().isEmpty();
        for (QPushButton* button : {findNext_, replace_, replaceAll_}) button->setEnabled(any);
    }

    void Ask(FindRequest::Action action) {
        if (!onRequest_) return;
        FindRequest request;
        request.action = action;
        request.what = FromQt(what_->text());
        request.with = FromQt(with_->text());
        request.matchCase = matchCase_->isChecked();
        request.wholeWord = wholeWord_->isChecked();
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

}  // namespace toolkit::qt

/*
 * Keeps exactly one button of a non-empty group reachable by Tab and turns arrow keys into clicks.
 * The group filters the events of its buttons: a plain arrow press goes to step(), which focuses
 * and clicks the next usable button. Checking a button or losing focus runs placeTabStop() again.
 * The buttons are held as plain pointers, so they must outlive their use here.
 */
#include "gui/widgets/optiongroup.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>

#include <algorithm>

namespace qel {

OptionGroup::OptionGroup(std::vector<QAbstractButton*> buttons, QObject* parent)
    : QObject(parent),
      buttons_(std::move(buttons))
{
    for (QAbstractButton* button : buttons_) {
        button->installEventFilter(this);
        // Toggled, unlike clicked, also fires when code checks a button, so the tab stop follows
        // that too.
        connect(button, &QAbstractButton::toggled, this, &OptionGroup::placeTabStop);
    }
    placeTabStop();
}

QAbstractButton* OptionGroup::tabStop() const
{
    for (QAbstractButton* button : buttons_)
        if (button->isChecked())
            return button;
    return buttons_.empty() ? nullptr : buttons_.front();
}

void OptionGroup::placeTabStop()
{
    const QAbstractButton* stop = tabStop();
    for (QAbstractButton* button : buttons_) {
        const Qt::FocusPolicy policy = button->focusPolicy();
        // Only the Tab bit changes: a StrongFocus button that loses it can still take the focus by
        // mouse.
        button->setFocusPolicy(button == stop ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                              : Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
}

bool OptionGroup::step(QAbstractButton* from, int direction)
{
    const auto at = std::find(buttons_.begin(), buttons_.end(), from);
    if (at == buttons_.end())
        return false;
    const int count = int(buttons_.size());
    int index = int(at - buttons_.begin());
    // Round the group, past the buttons that cannot be chosen now.
    for (int tries = 1; tries < count; ++tries) {
        // Adding count keeps the left side from going negative: with three buttons, a step of -1
        // from index 0 gives (0 - 1 + 3) % 3 = 2.
        index = (index + direction + count) % count;
        QAbstractButton* next = buttons_[std::size_t(index)];
        if (!next->isEnabled() || !next->isVisibleTo(from->window()))
            continue;
        next->setFocus(direction > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        next->click();
        return true;
    }
    // The key is used up even when no other button can be chosen, so Qt's own arrow handling does
    // not run.
    return true;
}

bool OptionGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        placeTabStop();
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Arrows with Ctrl, Shift or Alt pass through; the keypad flag alone does not count as a
        // modifier.
        if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            auto* button = static_cast<QAbstractButton*>(watched);
            switch (key->key()) {
            case Qt::Key_Left:
            case Qt::Key_Up: return step(button, -1);
            case Qt::Key_Right:
            case Qt::Key_Down: return step(button, +1);
            default: break;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qel

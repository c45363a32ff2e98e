#include "gui/widgets/windowplace.h"

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

namespace qel {

void fillBackground(QWidget* window, const QColor& colour)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, colour);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

void drawNow(QWidget* window)
{
    // A window manager may take a moment to map the window; past half a
    // second the work goes ahead, drawn or not.
    QElapsedTimer clock;
    clock.start();
    while (window->windowHandle() && !window->windowHandle()->isExposed() && clock.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    window->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void showAbove(QWidget* window, QWidget* owner)
{
    window->show();
    // Frameless windows are otherwise free to slip under the window they cover.
    if (owner && window->windowHandle() && owner->windowHandle())
        window->windowHandle()->setTransientParent(owner->windowHandle());
    window->raise();
    window->activateWindow();
}

EnterPressesButtons::EnterPressesButtons(QObject* parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

EnterPressesButtons::~EnterPressesButtons()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool EnterPressesButtons::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto* button = qobject_cast<QPushButton*>(watched);
    if (!button || !button->hasFocus() || !button->isEnabled())
        return false;
    // One press, one click: a held key does not click again and again.
    if (!key->isAutoRepeat())
        button->click();
    return true;
}

}  // namespace qel

#include "platform/windowplace.h"

#include <QColor>
#include <QPalette>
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

void showAbove(QWidget* window, QWidget* owner)
{
    window->show();
    // Frameless windows are otherwise free to slip under the window they cover.
    if (owner && window->windowHandle() && owner->windowHandle())
        window->windowHandle()->setTransientParent(owner->windowHandle());
    window->raise();
    window->activateWindow();
}

}  // namespace qel

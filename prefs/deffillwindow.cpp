#include "prefs/deffillwindow.h"

#include <QCloseEvent>

namespace qel {

DefFillWindow::DefFillWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    ui_.setupUi(this);
    setFixedSize(size());
    move(1680 / 15, 2280 / 15);
    connect(ui_.AutoFillButton, &QPushButton::clicked, this, [this] {
        hide();
        emit done();
    });
}

void DefFillWindow::closeEvent(QCloseEvent* event)
{
    // Closed from outside: leave as "Done" does; the values stay.
    event->ignore();
    hide();
    emit done();
}

}  // namespace qel

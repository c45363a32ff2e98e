#include "prefs/deffillwindow.h"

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

}  // namespace qel

/*
 * Holds the default fill values in the window's own text boxes, with no second copy: value() reads
 * what is typed there at that moment. Both ways out hide the window and emit done(), so the text
 * is kept for the next showing.
 */
#include "gui/windows/deffillwindow.h"

#include "gui/widgets/accessibility.h"
#include "ui_deffill.h"

#include <QCloseEvent>

namespace qel {

DefFillWindow::DefFillWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      ui_(std::make_unique<Ui::DefFill>())
{
    qel::setAccessibleRole(this, QAccessible::Dialog);
    ui_->setupUi(this);
    setFixedSize(size());
    move(1680 / 15, 2280 / 15);
    connect(ui_->AutoFillButton, &QPushButton::clicked, this, [this] {
        // Hidden first, so that whoever handles done() finds the window already gone from the
        // screen.
        hide();
        emit done();
    });
}

DefFillWindow::~DefFillWindow() = default;

QString DefFillWindow::value(Field field) const
{
    switch (field) {
    case Field::City: return ui_->DefFillCity->text();
    case Field::State: return ui_->DefFillState->text();
    case Field::Zip: return ui_->DefFillZip->text();
    case Field::Area1: return ui_->DefFillArea1->text();
    case Field::Area2: return ui_->DefFillArea2->text();
    case Field::Email: return ui_->DefFillEmail->text();
    // A field without a box here gives a null string, not an error.
    default: return {};
    }
}

void DefFillWindow::closeEvent(QCloseEvent* event)
{
    // Closed from outside: leave as "Done" does; the values stay.
    event->ignore();
    hide();
    emit done();
}

}  // namespace qel

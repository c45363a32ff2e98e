#include "gui/windows/aboutwindow.h"

#include "gui/widgets/accessibility.h"
#include "gui/widgets/windowplace.h"
#include "ui_aboutwindow.h"

#include <QCloseEvent>

namespace qel {

AboutWindow::AboutWindow(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui_(std::make_unique<Ui::About>())
{
    qel::setAccessibleRole(this, QAccessible::Dialog);
    ui_->setupUi(this);
    setFixedSize(size());
    move(615 / 15, 1830 / 15);
    fillBackground(this, Qt::white);
    QFont bold = ui_->AllRightyThen->font();
    bold.setPointSizeF(9.75);
    bold.setBold(true);
    ui_->AllRightyThen->setFont(bold);
    connect(ui_->AllRightyThen, &QPushButton::clicked, this, [this] {
        hide();
        emit left();
    });
}

AboutWindow::~AboutWindow() = default;

void AboutWindow::closeEvent(QCloseEvent* event)
{
    // Closed by the window manager: leave as the button does, then go; the
    // next "About QelAddress" makes a new one.
    event->accept();
    setAttribute(Qt::WA_DeleteOnClose);
    emit left();
}

}  // namespace qel

#include "dialer/phonetype.h"

#include "app/app.h"
#include "app/mainwindow.h"
#include "book/entry.h"
#include "platform/dialogs.h"

#include <QEvent>
#include <QRadioButton>

namespace qel {

QString phoneTypeCode(int index)
{
    return QLatin1String(phoneTypes().at(static_cast<std::size_t>(index)).code);
}

PhoneTypes::PhoneTypes(MainWindow& window) : QObject(&window), window_(window)
{
    connect(&window, &MainWindow::phoneTypeChosen, this, &PhoneTypes::chooseType);
    for (int n = 1; n <= 2; ++n)
        for (int i = 0; i < 3; ++i)
            window.radioPhone(n, i)->installEventFilter(this);
}

bool PhoneTypes::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonDblClick)
        return false;
    for (int n = 1; n <= 2; ++n)
        for (int i = 0; i < 3; ++i) {
            QRadioButton* radio = window_.radioPhone(n, i);
            if (watched != radio || !radio->isEnabled())
                continue;
            clearType(n);
            // Taken here, the second press never reaches the button, so its
            // release cannot count as a click that chooses the type again.
            return true;
        }
    return false;
}

void PhoneTypes::clearType(int number)
{
    Ui::QelAddress& ui = window_.ui();
    (number == 1 ? ui.OptBox1 : ui.OptBox2)->setText(kNoPhoneType);
    (number == 1 ? ui.Ringie1 : ui.Ringie2)->setEnabled(false);
}

void PhoneTypes::chooseType(int number, int index)
{
    Ui::QelAddress& ui = window_.ui();
    // A book bound without a path keeps the entry saved as the type is set.
    if (ui.FileNm->text() == QLatin1String("File: ")) {
        try {
            window_.app().session().update();
        } catch (const EngineError& e) {
            window_.app().dialogs().notice(&window_, QStringLiteral("QelAddress 2.0"), e.message());
        }
    }
    // Writing the same code again changes nothing, so the display's selection
    // of this option does not come back here.
    (number == 1 ? ui.OptBox1 : ui.OptBox2)->setText(phoneTypeCode(index));
    (number == 1 ? ui.Ringie1 : ui.Ringie2)->setEnabled(true);
}

}  // namespace qel

#include "dialer/phonetype.h"

#include "app/app.h"
#include "app/mainwindow.h"
#include "platform/dialogs.h"

namespace qel {

QString phoneTypeCode(int index)
{
    static const char* const kCodes[] = {"0", "2", "3"};
    return QLatin1String(kCodes[index]);
}

PhoneTypes::PhoneTypes(MainWindow& window) : QObject(&window), window_(window)
{
    connect(&window, &MainWindow::phoneTypeChosen, this, &PhoneTypes::chooseType);
}

void PhoneTypes::chooseType(int number, int index)
{
    Ui::QelAddress& ui = window_.ui();
    // A book bound without a path keeps the entry saved as the type is set.
    if (ui.FileNm->text() == QLatin1String("File: ")) {
        try {
            ui.Data1->updateRecord();
        } catch (const EngineError& e) {
            window_.app().dialogs().message(&window_, BoxIcon::Exclamation, BoxButtons::Ok,
                                            QStringLiteral("QelAddress 2.0"), e.message());
        }
    }
    // Writing the same code again changes nothing, so the display's selection
    // of this option does not come back here.
    (number == 1 ? ui.OptBox1 : ui.OptBox2)->setText(phoneTypeCode(index));
    (number == 1 ? ui.Ringie1 : ui.Ringie2)->setEnabled(true);
}

}  // namespace qel

#include "gui/commands/phonetypes.h"

#include "core/book/booksession.h"
#include "core/book/entry.h"
#include "gui/commands/mainform.h"
#include "gui/commands/savefailure.h"
#include "gui/widgets/dialogs.h"

namespace qel {

PhoneTypes::PhoneTypes(BookSession& session, Dialogs& dialogs, MainForm& form, QObject* parent)
    : QObject(parent),
      session_(session),
      dialogs_(dialogs),
      form_(form)
{
}

void PhoneTypes::clearType(int number)
{
    form_.setText(numberFields(number).type, kNoPhoneType);
    form_.enableDial(number, false);
}

void PhoneTypes::chooseType(int number, int index)
{
    // A book bound without a path keeps the entry saved as the type is set.
    if (form_.fileLine() == QLatin1String("File: ")) {
        try {
            session_.update();
        } catch (const EngineError& e) {
            tellSaveFailure(dialogs_, form_.owner(), session_, QStringLiteral("QelAddress 2.0"), QStringLiteral("%1"),
                            e);
        }
    }
    // Writing the same code again changes nothing, so the display's selection
    // of this option does not come back here.
    form_.setText(numberFields(number).type, phoneTypeCode(index));
    form_.enableDial(number, true);
}

}  // namespace qel

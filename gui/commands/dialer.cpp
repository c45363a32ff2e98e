#include "gui/commands/dialer.h"

#include "core/book/entry.h"
#include "core/dialer/dialstring.h"
#include "core/prefs/preferences.h"
#include "gui/commands/mainform.h"
#include "gui/commands/windowfactory.h"
#include "gui/widgets/dialogs.h"

#include <QWidget>

namespace qel {

Dialer::Dialer(Preferences& prefs, Dialogs& dialogs, MainForm& form, WindowFactory& windows, QObject* parent)
    : QObject(parent),
      prefs_(prefs),
      dialogs_(dialogs),
      form_(form),
      windows_(windows)
{
}

void Dialer::prepareCall(int number)
{
    if (prefs_.hasNoModem())
        return;
    const NumberFields& n = numberFields(number);
    const QString area = form_.text(n.area);
    const QString exchange = form_.text(n.exchange);
    const QString line = form_.text(n.line);
    // The button stays enabled on an entry without a number (the phone type
    // it follows is not cleared by a move); the modem would dial only the
    // outside line and "1-".
    if (!hasNumberToDial(prefs_.value(FArea), area, exchange, line)) {
        dialogs_.notice(form_.owner(), QStringLiteral("QelDialer"),
                        QStringLiteral("Number %1 of this entry has no digits to dial. Type the number and dial "
                                       "again.")
                            .arg(number));
        return;
    }
    const QString dialString = buildDialString(prefs_.value(FArea), prefs_.value(FLine), area, exchange, line);
    form_.owner()->showMinimized();
    windows_.dialerView().showDialString(dialString);
}

}  // namespace qel

#include "gui/commands/dialer.h"

#include "core/book/entry.h"
#include "core/dialer/dialstring.h"
#include "core/prefs/preferences.h"
#include "gui/commands/mainform.h"
#include "gui/commands/windowfactory.h"

#include <QWidget>

namespace qel {

Dialer::Dialer(Preferences& prefs, MainForm& form, WindowFactory& windows, QObject* parent)
    : QObject(parent),
      prefs_(prefs),
      form_(form),
      windows_(windows)
{
}

void Dialer::prepareCall(int number)
{
    if (prefs_.hasNoModem())
        return;
    const NumberFields& n = numberFields(number);
    const QString dialString = buildDialString(prefs_.value(FArea), prefs_.value(FLine), form_.text(n.area),
                                               form_.text(n.exchange), form_.text(n.line));
    form_.owner()->showMinimized();
    windows_.dialerView().showDialString(dialString);
}

}  // namespace qel

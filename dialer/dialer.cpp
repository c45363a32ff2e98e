/*
 * Turns a press of a Dial button into a dial string, built from the preferences and the number now
 * in the form, and hands it to a dialer window that is made once and reused.
 */
#include "dialer/dialer.h"

#include "app/mainform.h"
#include "book/entry.h"
#include "dialer/dialerwindow.h"
#include "dialer/dialstring.h"
#include "prefs/preferences.h"

namespace qel {

Dialer::Dialer(Preferences& prefs, Dialogs& dialogs, MainForm& form, const QString& programDir, QObject* parent)
    : QObject(parent),
      prefs_(prefs),
      dialogs_(dialogs),
      form_(form),
      programDir_(programDir)
{
}

Dialer::~Dialer()
{
    // A top-level window of its own, so it goes with the main window here.
    delete dialer_;
}

DialerWindow& Dialer::dialerWindow()
{
    // The QPointer reads null again if the window was destroyed elsewhere, and a new one is then
    // made.
    if (!dialer_)
        dialer_ = new DialerWindow(prefs_, dialogs_, form_, programDir_);
    return *dialer_;
}

void Dialer::prepareCall(int number)
{
    // Left before anything is built, so the main window is not minimised either.
    if (prefs_.hasNoModem())
        return;
    const NumberFields& n = numberFields(number);
    const QString dialString = buildDialString(prefs_.value(FArea), prefs_.value(FLine), form_.text(n.area),
                                               form_.text(n.exchange), form_.text(n.line));
    form_.owner()->showMinimized();
    dialerWindow().showDialString(dialString);
}

}  // namespace qel

#include "dialer/dialer.h"

#include "app/app.h"
#include "app/mainwindow.h"
#include "book/entry.h"
#include "dialer/dialerwindow.h"
#include "dialer/dialstring.h"
#include "prefs/preferences.h"

namespace qel {

Dialer::Dialer(MainWindow& window) : QObject(&window), window_(window)
{
    connect(window.ui().Ringie1, &QPushButton::clicked, this, [this] { prepareCall(1); });
    connect(window.ui().Ringie2, &QPushButton::clicked, this, [this] { prepareCall(2); });
}

Dialer::~Dialer()
{
    // A top-level window of its own, so it goes with the main window here.
    delete dialer_;
}

DialerWindow& Dialer::dialerWindow()
{
    if (!dialer_)
        dialer_ = new DialerWindow(window_);
    return *dialer_;
}

void Dialer::prepareCall(int number)
{
    const Preferences& prefs = window_.app().preferences();
    if (prefs.hasNoModem())
        return;
    const NumberFields& n = numberFields(number);
    auto shown = [this](Field field) {
        return window_.findChild<QLineEdit*>(QLatin1String(fieldInfo(field).control))->text();
    };
    const QString dialString = buildDialString(prefs.value(FArea), prefs.value(FLine), shown(n.area),
                                               shown(n.exchange), shown(n.line));
    window_.showMinimized();
    dialerWindow().showDialString(dialString);
}

void attachDialer(MainWindow& window)
{
    new Dialer(window);
}

}  // namespace qel

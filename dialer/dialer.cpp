#include "dialer/dialer.h"

#include "app/app.h"
#include "app/mainwindow.h"
#include "dialer/dialerwindow.h"
#include "dialer/dialstring.h"
#include "prefs/prefswindow.h"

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
    const Ui::Prefs& prefs = window_.app().prefsWindow().ui();
    if (prefs.FComm->text() == QLatin1String("N"))
        return;
    Ui::QelAddress& ui = window_.ui();
    const QString dialString =
        number == 1 ? buildDialString(prefs.FArea->text(), prefs.FLine->text(), ui.FldArea1->text(),
                                      ui.FldPre1->text(), ui.FldLata1->text())
                    : buildDialString(prefs.FArea->text(), prefs.FLine->text(), ui.FldArea2->text(),
                                      ui.FldPre2->text(), ui.FldLata2->text());
    window_.showMinimized();
    dialerWindow().showDialString(dialString);
}

void attachDialer(MainWindow& window)
{
    new Dialer(window);
}

}  // namespace qel

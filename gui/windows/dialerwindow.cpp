#include "gui/windows/dialerwindow.h"

#include "core/dialer/dialstring.h"
#include "core/prefs/preferences.h"
#include "gui/commands/mainform.h"
#include "gui/widgets/accessibility.h"
#include "gui/widgets/dialogs.h"
#include "ui_dialer.h"

#include <QApplication>
#include <QCloseEvent>

namespace qel {

namespace {

const QString kTitle = QStringLiteral("QelDialer");

}  // namespace

DialerWindow::DialerWindow(Preferences& prefs, Dialogs& dialogs, MainForm& main, const QString& programDir)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      prefs_(prefs),
      dialogs_(dialogs),
      main_(main),
      programDir_(programDir),
      ui_(std::make_unique<Ui::Dialer>())
{
    // Not a child of the main window: the window manager would hide it with
    // the minimised main window.
    qel::setAccessibleRole(this, QAccessible::Dialog);
    ui_->setupUi(this);
    setFixedSize(size());
    move(2205 / 15, 3195 / 15);
    connect(&call_, &ModemCall::ended, this, &DialerWindow::finish);
    connect(ui_->DialDial, &QPushButton::clicked, this, &DialerWindow::dial);
    connect(ui_->DialQuit, &QPushButton::clicked, this, &DialerWindow::quit);
}

// The call hangs up as it goes.
DialerWindow::~DialerWindow() = default;

void DialerWindow::showDialString(const QString& dialString)
{
    show();
    raise();
    activateWindow();
    ui_->DialStatus->setText(dialString);
    // Each call starts on "Dial", so that Enter dials: a failed call disabled
    // it for a moment, which moved the focus on to "Quit".
    if (ui_->DialDial->isEnabled())
        ui_->DialDial->setFocus(Qt::OtherFocusReason);
}

void DialerWindow::tell(const QString& text)
{
    dialogs_.notice(this, kTitle, text);
}

void DialerWindow::dial()
{
    if (call_.isDialing())
        return;
    const Preferences& prefs = prefs_;
    const QString number = ui_->DialStatus->text();
    const QString init = prefs.value(FInit);
    const QString hang = prefs.value(FHang);
    if (!isDialable(number)) {
        tell(QStringLiteral("This number cannot be dialed: a telephone number may hold only digits, spaces, "
                            "the signs - ( ) , * # @ ! and the letters A to D, P, T and W. Correct the "
                            "entry and dial again."));
        return;
    }
    if (!isModemCommand(init) || !isModemCommand(hang)) {
        tell(QStringLiteral("The %1 in the Preferences holds characters that are not modem commands. "
                            "Correct it and dial again.")
                 .arg(isModemCommand(init) ? QStringLiteral("Modem Hangup String")
                                           : QStringLiteral("Modem Initialization String")));
        return;
    }

    ui_->DialDial->setEnabled(false);
    bool speed = false;
    const qint32 baud = prefs.value(FBaud).toInt(&speed);
    const QString device = SerialPort::devicePath(programDir_, prefs.value(FComm));
    if (!speed || !call_.dial(device, baud, dialCommand(init, number), commandLine(hang))) {
        dialogs_.message(this, BoxIcon::None, BoxButtons::Ok, QStringLiteral("QelAddress 2.0"),
                         QStringLiteral("CommPort: Not Available. Change the CommPort Property in the Preferences."));
        ui_->DialDial->setEnabled(true);
        return;
    }
    // The modem's answer arrives as events; Quit stays usable as the cancel.
}

void DialerWindow::finish(End end, const QString& failure)
{
    if (end == End::Answered) {
        QApplication::beep();
        dialogs_.message(this, BoxIcon::None, BoxButtons::Ok, QStringLiteral("Number Dialed"),
                         QStringLiteral("Please Pick Up the Phone and Either Press Enter or Click OK"));
    }
    call_.hangUp();
    switch (end) {
    case End::Refused:
        tell(QStringLiteral("The modem answered \"%1\": the call did not go through.").arg(failure));
        break;
    case End::NoAnswer:
        tell(QStringLiteral("The modem did not answer. Check that it is switched on and connected to the "
                            "port set in the Preferences."));
        break;
    case End::Lost: tell(QStringLiteral("The modem's port stopped working while dialing.")); break;
    case End::Answered:
    case End::Cancelled: break;
    }
    ui_->DialDial->setEnabled(true);
    leave();
}

void DialerWindow::leave()
{
    if (!isVisible())
        return;
    hide();
    main_.owner()->showNormal();
}

void DialerWindow::quit()
{
    if (call_.isDialing())
        call_.cancel();
    else
        leave();
}

void DialerWindow::closeEvent(QCloseEvent* event)
{
    // Closed by the window manager: the call is given up and the modem hung
    // up; the next Dial button makes a new window.
    call_.abandon();
    leave();
    ui_->DialDial->setEnabled(true);
    setAttribute(Qt::WA_DeleteOnClose);
    event->accept();
}

}  // namespace qel

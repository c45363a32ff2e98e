// "QelDialer": shows the dial string and dials it through the modem.
#pragma once

#include "core/dialer/modemcall.h"
#include "gui/commands/windowfactory.h"
#include "platform/serialport.h"

#include <QByteArray>
#include <QWidget>

#include <memory>

namespace Ui {
class Dialer;
}

namespace qel {

class Dialogs;
class MainForm;
class Preferences;

class DialerWindow : public QWidget, public DialerView {
    Q_OBJECT
public:
    // How long the modem has to answer a dial command.
    static constexpr int kReplyLimitMs = ModemCall::kReplyLimitMs;

    DialerWindow(Preferences& prefs, Dialogs& dialogs, MainForm& main, const QString& programDir);
    ~DialerWindow() override;

    // Shows the window with this dial string.
    void showDialString(const QString& dialString) override;
    // "Dial": sends the dial command and waits for the modem's answer.
    void dial();
    // "Quit": cancels a dial that is waiting, then leaves.
    void quit();

    bool isDialing() const { return call_.isDialing(); }
    // What the modem has said since the current dial command went out.
    const QByteArray& reply() const { return call_.reply(); }
    void setReplyLimit(int ms) { call_.setReplyLimit(ms); }
    int replyLimit() const { return call_.replyLimit(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    using End = ModemCall::End;

    void finish(End end, const QString& failure);
    void leave();
    void tell(const QString& text);

    Preferences& prefs_;
    Dialogs& dialogs_;
    MainForm& main_;
    QString programDir_;
    std::unique_ptr<Ui::Dialer> ui_;
    SerialPort port_;
    ModemCall call_{port_};
};

}  // namespace qel

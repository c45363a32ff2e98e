// "QelDialer": shows the dial string and dials it through the modem.
#pragma once

#include "dialer/modemreply.h"
#include "platform/serialport.h"
#include "ui_dialer.h"

#include <QByteArray>
#include <QTimer>
#include <QWidget>

namespace qel {

class MainWindow;

class DialerWindow : public QWidget {
    Q_OBJECT
public:
    // How long the modem has to answer a dial command.
    static constexpr int kReplyLimitMs = 60000;

    explicit DialerWindow(MainWindow& main);
    ~DialerWindow() override;
    Ui::Dialer& ui() { return ui_; }

    // Shows the window with this dial string.
    void showDialString(const QString& dialString);
    // "Dial": sends the dial command and waits for the modem's answer.
    void dial();
    // "Quit": cancels a dial that is waiting, then leaves.
    void quit();

    bool isDialing() const { return dialing_; }
    // What the modem has said since the current dial command went out.
    const QByteArray& reply() const { return reply_.text(); }
    void setReplyLimit(int ms) { replyLimit_ = ms; }
    int replyLimit() const { return replyLimit_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    enum class End { Answered, Refused, NoAnswer, Lost, Cancelled };

    void readReply();
    void finish(End end, const QString& failure = {});
    void hangUp();
    void leave();
    void tell(const QString& text);

    MainWindow& main_;
    Ui::Dialer ui_;
    SerialPort port_;
    ModemReply reply_;
    QTimer limit_;
    QByteArray hangUp_;
    int replyLimit_ = kReplyLimitMs;
    bool dialing_ = false;
};

}  // namespace qel

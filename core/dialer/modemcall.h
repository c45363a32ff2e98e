// One call through the modem, without a window: open the port, send the dial
// command, wait for the modem's answer within a time limit, and hang up.
// The wait is event-driven: the program keeps running meanwhile.
#pragma once

#include "core/dialer/modemport.h"
#include "core/dialer/modemreply.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

namespace qel {

class ModemCall : public QObject {
    Q_OBJECT
public:
    // How the wait for the modem's answer ended.
    enum class End {
        Answered,
        Refused,
        NoAnswer,
        Lost,
        Cancelled
    };

    // How long the modem has to answer a dial command.
    static constexpr int kReplyLimitMs = 60000;

    // The call speaks through port, which must outlive it.
    explicit ModemCall(ModemPort& port, QObject* parent = nullptr);
    // The program ends with the modem off the line.
    ~ModemCall() override;

    // Opens the port at this speed and sends the dial command; hangUp is what
    // ends this call. False when the port cannot be opened: nothing is sent.
    bool dial(const QString& device, qint32 baud, const QByteArray& command, const QByteArray& hangUp);
    bool isDialing() const { return dialing_; }
    // What the modem has said since the dial command went out.
    const QByteArray& reply() const { return reply_.text(); }
    void setReplyLimit(int ms) { replyLimit_ = ms; }
    int replyLimit() const { return replyLimit_; }

    // The user gives the call up while it waits: it ends as Cancelled.
    void cancel();
    // Stops waiting without telling anyone, and hangs up.
    void abandon();
    // Sends the hang-up and closes the port, if it is open.
    void hangUp();

signals:
    // The wait is over; the port is still open, for the caller to tell the
    // user first (to pick up the phone) and then hang up. failure: the
    // modem's error reply when Refused.
    void ended(qel::ModemCall::End end, const QString& failure);

private:
    void readReply();
    void finish(End end, const QString& failure = {});

    ModemPort& port_;
    ModemReply reply_;
    QTimer limit_;
    QByteArray hangUp_;
    int replyLimit_ = kReplyLimitMs;
    bool dialing_ = false;
};

}  // namespace qel

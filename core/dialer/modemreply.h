// What a Hayes modem has answered to a dial command, gathered over reads.
#pragma once

#include <QByteArray>
#include <QString>

namespace qel {

class ModemReply {
public:
    enum class State {
        Waiting,
        Ok,
        Failed
    };

    void clear();
    // Adds what one read returned.
    void append(const QByteArray& bytes);

    State state() const { return state_; }
    // The final error reply ("BUSY", "NO CARRIER", ...) when Failed.
    const QString& failure() const { return failure_; }
    // Everything received since the command was sent.
    const QByteArray& text() const { return text_; }

private:
    QByteArray text_;
    State state_ = State::Waiting;
    QString failure_;
    qsizetype scanned_ = 0;  // bytes already looked at for line ends
    qsizetype lineStart_ = 0;  // where the line not yet ended begins
};

}  // namespace qel

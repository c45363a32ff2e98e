/*
 * Runs one modem call, driven by signals. dial() opens the port and starts the wait; a reply, the
 * time limit, a lost port or cancel() ends it through finish(), which reports without closing the
 * port, so hangUp() must follow.
 */
#include "core/dialer/modemcall.h"

namespace qel {

ModemCall::ModemCall(ModemPort& port, QObject* parent) : QObject(parent), port_(port)
{
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, [this] { finish(End::NoAnswer); });
    connect(&port_, &ModemPort::readyRead, this, &ModemCall::readReply);
    connect(&port_, &ModemPort::lost, this, [this] {
        if (dialing_)
            finish(End::Lost);
    });
}

ModemCall::~ModemCall()
{
    hangUp();
}

bool ModemCall::dial(const QString& device, qint32 baud, const QByteArray& command, const QByteArray& hangUp)
{
    if (dialing_ || device.isEmpty() || !port_.open(device, baud))
        return false;
    // The hang-up of this call is the one set when it was dialled.
    hangUp_ = hangUp;
    // Old input goes before the command is sent, or an "OK" left from earlier would count as the
    // answer.
    port_.discardInput();
    reply_.clear();
    dialing_ = true;
    port_.send(command);
    // The modem's answer arrives as events.
    limit_.start(replyLimit_);
    return true;
}

// Bytes that come after the wait are still taken off the port, then dropped.
void ModemCall::readReply()
{
    // One read takes everything waiting.
    const QByteArray bytes = port_.readAll();
    if (!dialing_)
        return;
    reply_.append(bytes);
    if (reply_.state() == ModemReply::State::Ok)
        finish(End::Answered);
    else if (reply_.state() == ModemReply::State::Failed)
        finish(End::Refused, reply_.failure());
}

void ModemCall::finish(End end, const QString& failure)
{
    // Cleared before the signal, so a slot that calls cancel() cannot end the call twice.
    dialing_ = false;
    limit_.stop();
    emit ended(end, failure);
}

void ModemCall::cancel()
{
    if (dialing_)
        finish(End::Cancelled);
}

void ModemCall::abandon()
{
    dialing_ = false;
    limit_.stop();
    hangUp();
}

void ModemCall::hangUp()
{
    if (!port_.isOpen())
        return;
    port_.send(hangUp_);
    port_.close();
}

}  // namespace qel

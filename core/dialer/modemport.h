// The line to the modem as the modem call uses it: the program's serial port
// adapter implements it, so the call's rules need no serial-port library.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace qel {

class ModemPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // False when the port is missing, held by another program or refuses
    // the speed.
    virtual bool open(const QString& path, qint32 baudRate) = 0;
    virtual bool isOpen() const = 0;
    // Drops what was received and not yet read.
    virtual void discardInput() = 0;
    // Queues the bytes; they leave as the event loop runs, or at close.
    virtual void send(const QByteArray& bytes) = 0;
    virtual QByteArray readAll() = 0;
    // Sends what is still queued, briefly, then closes.
    virtual void close() = 0;

signals:
    void readyRead();
    // The open port stopped working (the device went away or cannot be
    // read) and has been closed.
    void lost();
};

}  // namespace qel

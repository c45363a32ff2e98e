// The modem's serial port: QSerialPort behind the few operations the dialer
// needs.
#pragma once

#include "core/dialer/modemport.h"

#include <QByteArray>
#include <QString>

class QSerialPort;

namespace qel {

class SerialPort : public ModemPort {
    Q_OBJECT
public:
    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    // Port "1" to "4": devices/comN in the program folder when that link is
    // there (even one that leads nowhere), else /dev/ttyS0 to /dev/ttyS3.
    // Empty for any other text.
    static QString devicePath(const QString& programDir, const QString& port);

    // Opens at this speed with 8 data bits, no parity, 1 stop bit and no
    // flow control. False when the port is missing, held by another program
    // or refuses the speed.
    bool open(const QString& path, qint32 baudRate) override;
    bool isOpen() const override;
    // Drops what was received and not yet read.
    void discardInput() override;
    // Queues the bytes; they leave as the event loop runs, or at close.
    void send(const QByteArray& bytes) override;
    QByteArray readAll() override;
    // Sends what is still queued, for at most a second, then closes.
    void close() override;

private:
    QSerialPort* port_;
};

}  // namespace qel

#include "platform/serialport.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPort>

namespace qel {

SerialPort::SerialPort(QObject* parent) : ModemPort(parent), port_(new QSerialPort(this))
{
    connect(port_, &QSerialPort::readyRead, this, &ModemPort::readyRead);
    connect(port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // A device that went away fails every read from then on, and QSerialPort
        // reports each failure at once: let it go rather than spin on it.
        if ((error == QSerialPort::ResourceError || error == QSerialPort::ReadError) && port_->isOpen()) {
            port_->close();
            emit lost();
        }
    });
}

SerialPort::~SerialPort()
{
    close();
}

QString SerialPort::devicePath(const QString& programDir, const QString& port)
{
    static const QString kPorts[] = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                     QStringLiteral("4")};
    for (int i = 0; i < 4; ++i) {
        if (port != kPorts[i])
            continue;
        const QString link = QDir(programDir).filePath(QStringLiteral("devices/com") + kPorts[i]);
        const QFileInfo info(link);
        if (info.isSymLink() || info.exists())
            return link;
        return QStringLiteral("/dev/ttyS%1").arg(i);
    }
    return {};
}

bool SerialPort::open(const QString& path, qint32 baudRate)
{
    close();
    port_->setPortName(path);
    if (baudRate <= 0 || !port_->setBaudRate(baudRate) || !port_->setDataBits(QSerialPort::Data8)
        || !port_->setParity(QSerialPort::NoParity) || !port_->setStopBits(QSerialPort::OneStop)
        || !port_->setFlowControl(QSerialPort::NoFlowControl))
        return false;
    // A missing device, one held by another program (its lock file) and a
    // speed the device refuses all leave the port closed.
    return port_->open(QIODevice::ReadWrite);
}

bool SerialPort::isOpen() const
{
    return port_->isOpen();
}

void SerialPort::discardInput()
{
    if (!port_->isOpen())
        return;
    port_->clear(QSerialPort::Input);
    port_->readAll();
}

void SerialPort::send(const QByteArray& bytes)
{
    if (port_->isOpen())
        port_->write(bytes);
}

QByteArray SerialPort::readAll()
{
    return port_->isOpen() ? port_->readAll() : QByteArray();
}

void SerialPort::close()
{
    if (!port_->isOpen())
        return;
    // Closing drops what is still queued; the hang-up must go out first.
    port_->flush();
    if (port_->bytesToWrite() > 0)
        port_->waitForBytesWritten(1000);
    port_->close();
}

}  // namespace qel

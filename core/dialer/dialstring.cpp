/*
 * Builds the dial string and the modem's bytes in functions that share no state. The builders
 * never call the checks, so a caller must run those before sending.
 */
#include "core/dialer/dialstring.h"

namespace qel {

QString buildDialString(const QString& ownArea, const QString& outsideLine, const QString& area,
                        const QString& exchange, const QString& line)
{
    const QString local = exchange + QLatin1Char('-') + line;
    const QString number = ownArea == area ? local : QStringLiteral("1-") + area + QLatin1Char('-') + local;
    return outsideLine + QLatin1Char(',') + number;
}

bool hasNumberToDial(const QString& ownArea, const QString& area, const QString& exchange, const QString& line)
{
    const QString number = ownArea == area ? exchange + line : area + exchange + line;
    for (const QChar c : number)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return true;
    return false;
}

// An empty string passes, and so does ",-", built from empty fields; hasNumberToDial turns those
// fields down.
bool isDialable(const QString& dialString)
{
    static const QString kSigns = QStringLiteral(" -(),*#@!WPTABCDwptabcd");
    for (const QChar c : dialString) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!digit && !kSigns.contains(c))
            return false;
    }
    return true;
}

bool isModemCommand(const QString& command)
{
    for (const QChar c : command)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

QByteArray dialCommand(const QString& init, const QString& dialString)
{
    return (init + dialString).toLatin1() + ";\r";
}

QByteArray commandLine(const QString& command)
{
    return command.toLatin1() + '\r';
}

}  // namespace qel

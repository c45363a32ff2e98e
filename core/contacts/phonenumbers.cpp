#include "core/contacts/phonenumbers.h"

#include <QStringView>

namespace qel {

namespace {

bool isPartOfLayout(const QString& part, qsizetype maxLength)
{
    if (part.size() > maxLength)
        return false;
    for (const QChar c : part)
        if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('-'))
            return false;
    return true;
}

// "P-L": exchange and line as they stand, at most 3 and 4 characters.
std::optional<NumberParts> exchangeAndLine(const QString& area, QStringView text)
{
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return std::nullopt;
    const QString exchange = text.left(dash).toString();
    const QString line = text.mid(dash + 1).toString();
    if (!isPartOfLayout(exchange, 3) || !isPartOfLayout(line, 4))
        return std::nullopt;
    return NumberParts{area, exchange, line};
}

bool allDigits(const QString& part)
{
    for (const QChar c : part)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The North American shape: an area code and an exchange that start with
// 2 to 9, a line of four digits.
bool isNorthAmerican(const NumberParts& p)
{
    const auto leads = [](const QString& part) { return part.size() == 3 && part[0] >= QLatin1Char('2'); };
    return (p.area.isEmpty() || leads(p.area)) && leads(p.exchange) && p.line.size() == 4;
}

// A number in the boxes' own form is taken as it stands, unless its parts
// are all digits that have not the North American shape: "(035) 122-3344"
// is a number of another country put into that form.
std::optional<NumberParts> asWritten(std::optional<NumberParts> parts)
{
    if (parts && allDigits(parts->area) && allDigits(parts->exchange) && allDigits(parts->line)
        && !isNorthAmerican(*parts))
        return std::nullopt;
    return parts;
}

}  // namespace

std::optional<NumberParts> splitNumber(const QString& text)
{
    QString t = text;
    if (t.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        t = t.mid(4);
    // The form the phone boxes are written in, "(A) P-L" or "P-L", parts as
    // they stand.
    if (t.startsWith(QLatin1Char('('))) {
        const qsizetype close = t.indexOf(QLatin1Char(')'));
        if (close > 0) {
            const QString area = t.mid(1, close - 1);
            QStringView rest = QStringView(t).mid(close + 1);
            if (rest.startsWith(QLatin1Char(' ')))
                rest = rest.mid(1);
            if (isPartOfLayout(area, 3))
                if (std::optional<NumberParts> parts = asWritten(exchangeAndLine(area, rest)))
                    return parts;
        }
    } else if (std::optional<NumberParts> parts = asWritten(exchangeAndLine(QString(QLatin1String("")), t))) {
        return parts;
    }

    // Digits with the usual separators: ten (after a country code 1), or
    // seven, of the North American shape. Any other number is kept as
    // written, not reshaped.
    t = t.trimmed();
    bool plus = false;
    if (t.startsWith(QLatin1Char('+'))) {
        plus = true;
        t = t.mid(1);
    }
    QString digits;
    for (const QChar c : t) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
        else if (c != QLatin1Char(' ') && c != QLatin1Char('-') && c != QLatin1Char('.') && c != QLatin1Char('(')
                 && c != QLatin1Char(')') && c != QLatin1Char('/'))
            return std::nullopt;
    }
    if (digits.size() == 11 && digits.startsWith(QLatin1Char('1')))
        digits = digits.mid(1);
    else if (plus)
        return std::nullopt;
    std::optional<NumberParts> parts;
    if (digits.size() == 10)
        parts = NumberParts{digits.left(3), digits.mid(3, 3), digits.mid(6)};
    else if (digits.size() == 7)
        parts = NumberParts{QString(QLatin1String("")), digits.left(3), digits.mid(3)};
    if (parts && !isNorthAmerican(*parts))
        return std::nullopt;
    return parts;
}

QString numberText(const NumberParts& parts)
{
    const QString rest = parts.exchange + QLatin1Char('-') + parts.line;
    if (parts.area.isEmpty())
        return rest;
    return QLatin1Char('(') + parts.area + QLatin1String(") ") + rest;
}

}  // namespace qel

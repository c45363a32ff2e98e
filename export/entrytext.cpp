#include "export/entrytext.h"

namespace qel {

QString phoneLabel(const QString& code)
{
    if (code == QLatin1String("0"))
        return QStringLiteral("Home Phone: ");
    if (code == QLatin1String("2"))
        return QStringLiteral("Work Phone: ");
    if (code == QLatin1String("3"))
        return QStringLiteral("Pager/Cellular: ");
    return QString();
}

namespace {

void appendPhone(QString& text, const QString& code, const QString& area, const QString& pre,
                 const QString& lata, QChar lineBreak)
{
    const QString label = phoneLabel(code);
    if (label.isEmpty())
        return;
    text += label;
    text += QLatin1Char('(');
    text += area;
    text += QLatin1String(") ");
    text += pre;
    text += QLatin1Char('-');
    text += lata;
    text += lineBreak;
}

}  // namespace

QString entryText(const EntryValues& e, QChar lineBreak)
{
    QString text;
    text += e.lastName;
    text += QLatin1String(", ");
    text += e.firstName;
    text += lineBreak;
    if (!e.address.isEmpty()) {
        text += e.address;
        text += lineBreak;
    }
    if (!e.city.isEmpty())
        text += e.city + QLatin1String(", ");
    if (!e.state.isEmpty())
        text += e.state + QLatin1String("  ");
    if (!e.zip.isEmpty()) {
        text += e.zip;
        text += lineBreak;
    } else if (!e.city.isEmpty() || !e.state.isEmpty()) {
        // The break of the city line belongs to the ZIP code; without one the
        // line still ends here, so a telephone line never runs on after it.
        text += lineBreak;
    }
    appendPhone(text, e.code1, e.area1, e.pre1, e.lata1, lineBreak);
    appendPhone(text, e.code2, e.area2, e.pre2, e.lata2, lineBreak);
    return text;
}

void appendBookEntry(QString& text, const EntryValues& entry, QChar lineBreak)
{
    text += entryText(entry, lineBreak);
    text += lineBreak;
    text += lineBreak;
}

}  // namespace qel

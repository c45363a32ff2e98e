#include "core/text/entrytext.h"

namespace qel {

QString phoneLabel(const QString& code)
{
    const int index = phoneTypeIndex(code);
    return index < 0 ? QString() : QLatin1String(phoneTypes()[static_cast<std::size_t>(index)].label);
}

namespace {

void appendPhone(QString& text, const Entry& e, int number, QChar lineBreak)
{
    const NumberFields& n = numberFields(number);
    const int type = phoneTypeIndex(e[n.type]);
    if (type < 0)
        return;
    text += QLatin1String(phoneTypes()[static_cast<std::size_t>(type)].label);
    text += QLatin1Char('(');
    text += e[n.area];
    text += QLatin1String(") ");
    text += e[n.exchange];
    text += QLatin1Char('-');
    text += e[n.line];
    text += lineBreak;
}

}  // namespace

void appendEntryText(QString& text, const Entry& e, QChar lineBreak)
{
    text += e.lastName;
    text += QLatin1String(", ");
    text += e.firstName;
    text += lineBreak;
    if (!e.address.isEmpty()) {
        text += e.address;
        text += lineBreak;
    }
    if (!e.city.isEmpty()) {
        text += e.city;
        text += QLatin1String(", ");
    }
    if (!e.state.isEmpty()) {
        text += e.state;
        text += QLatin1String("  ");
    }
    if (!e.zip.isEmpty()) {
        text += e.zip;
        text += lineBreak;
    } else if (!e.city.isEmpty() || !e.state.isEmpty()) {
        // The break of the city line belongs to the ZIP code; without one the
        // line still ends here, so a telephone line never runs on after it.
        text += lineBreak;
    }
    appendPhone(text, e, 1, lineBreak);
    appendPhone(text, e, 2, lineBreak);
}

QString entryText(const Entry& e, QChar lineBreak)
{
    QString text;
    appendEntryText(text, e, lineBreak);
    return text;
}

void appendBookEntry(QString& text, const Entry& entry, QChar lineBreak)
{
    appendEntryText(text, entry, lineBreak);
    text += lineBreak;
    text += lineBreak;
}

}  // namespace qel

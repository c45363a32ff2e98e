/*
 * Lays out an entry as plain text, the caller choosing the line break. entryText writes the name,
 * then the street and city lines where filled in, and passes its growing string to appendPhone for
 * numbers 1 and 2, which asks phoneLabel whether the number gets a line. appendBookEntry builds on
 * entryText for whole-book text. No state is kept between calls.
 */
#include "export/entrytext.h"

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
    const QString label = phoneLabel(e[n.type]);
    // A number whose code has no label is left out whole, even when its digits are filled in.
    if (label.isEmpty())
        return;
    text += label;
    text += QLatin1Char('(');
    text += e[n.area];
    text += QLatin1String(") ");
    text += e[n.exchange];
    text += QLatin1Char('-');
    text += e[n.line];
    text += lineBreak;
}

}  // namespace

QString entryText(const Entry& e, QChar lineBreak)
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
    // City and state bring their own separators, so "Reno" and "NV" without a ZIP code leave
    // "Reno, NV  " with the trailing spaces.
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
    appendPhone(text, e, 1, lineBreak);
    appendPhone(text, e, 2, lineBreak);
    return text;
}

void appendBookEntry(QString& text, const Entry& entry, QChar lineBreak)
{
    text += entryText(entry, lineBreak);
    text += lineBreak;
    text += lineBreak;
}

}  // namespace qel

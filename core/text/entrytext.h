// The entry text: one entry as a few lines of plain text, the layout that the
// single-entry copy and the whole-book copies share.
#pragma once

#include "core/book/entry.h"

#include <QChar>
#include <QString>

#include <string_view>

namespace qel {

// "Home Phone: ", "Work Phone: ", "Pager/Cellular: ", or the empty text for a
// code without a label.
QString phoneLabel(const QString& code);

// The layout of the entry text, for any kind of text: Text gives
// empty(field), value(field) (appends the value), fixed(ascii) (appends a
// std::string_view of ASCII), lineBreak() and phoneType(field) (the option
// index of the code there, or -1).
template <typename Text> void layEntryText(Text& text)
{
    text.value(Field::LastName);
    text.fixed(", ");
    text.value(Field::FirstName);
    text.lineBreak();
    if (!text.empty(Field::Address)) {
        text.value(Field::Address);
        text.lineBreak();
    }
    const bool city = !text.empty(Field::City);
    const bool state = !text.empty(Field::State);
    if (city) {
        text.value(Field::City);
        text.fixed(", ");
    }
    if (state) {
        text.value(Field::State);
        text.fixed("  ");
    }
    if (!text.empty(Field::Zip)) {
        text.value(Field::Zip);
        text.lineBreak();
    } else if (city || state) {
        // The break of the city line belongs to the ZIP code; without one the
        // line still ends here, so a telephone line never runs on after it.
        text.lineBreak();
    }
    for (int number : {1, 2}) {
        const NumberFields& n = numberFields(number);
        const int type = text.phoneType(n.type);
        if (type < 0)
            continue;
        text.fixed(phoneTypes()[static_cast<std::size_t>(type)].label);
        text.fixed("(");
        text.value(n.area);
        text.fixed(") ");
        text.value(n.exchange);
        text.fixed("-");
        text.value(n.line);
        text.lineBreak();
    }
}

// The entry with lineBreak after each of its lines: name, street, city line,
// then the labelled telephone numbers.
QString entryText(const Entry& entry, QChar lineBreak);
void appendEntryText(QString& text, const Entry& entry, QChar lineBreak);

// Appends one entry of a whole-book text: its entry text and two more breaks.
void appendBookEntry(QString& text, const Entry& entry, QChar lineBreak);
template <typename Text> void layBookEntry(Text& text)
{
    layEntryText(text);
    text.lineBreak();
    text.lineBreak();
}

}  // namespace qel

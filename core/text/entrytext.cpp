/*
 * Lays entries out as a QString by running the shared layout templates over a small adapter, so a
 * single entry and an entry of a whole book differ only in the breaks that follow.
 */
#include "core/text/entrytext.h"

namespace qel {

QString phoneLabel(const QString& code)
{
    // The index is tested before the cast: -1 turned into std::size_t would point far past the
    // table.
    const int index = phoneTypeIndex(code);
    return index < 0 ? QString() : QLatin1String(phoneTypes()[static_cast<std::size_t>(index)].label);
}

namespace {

// The entry text as a QString.
struct EntryLayout {
    // Text is only ever appended, so one buffer can collect many entries.
    QString& text;
    const Entry& e;
    QChar breakChar;
    bool empty(Field f) const { return e[f].isEmpty(); }
    void value(Field f) { text += e[f]; }
    void fixed(std::string_view ascii) { text += QLatin1String(ascii.data(), static_cast<qsizetype>(ascii.size())); }
    void lineBreak() { text += breakChar; }
    int phoneType(Field f) const { return phoneTypeIndex(e[f]); }
};

}  // namespace

void appendEntryText(QString& text, const Entry& e, QChar lineBreak)
{
    EntryLayout layout{text, e, lineBreak};
    layEntryText(layout);
}

QString entryText(const Entry& e, QChar lineBreak)
{
    QString text;
    appendEntryText(text, e, lineBreak);
    return text;
}

void appendBookEntry(QString& text, const Entry& entry, QChar lineBreak)
{
    EntryLayout layout{text, entry, lineBreak};
    layBookEntry(layout);
}

}  // namespace qel

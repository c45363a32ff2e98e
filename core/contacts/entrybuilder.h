// The building of an entry from what a card or a CSV record holds: names,
// numbers, e-mail addresses and postal addresses land in their fields in
// the order they come, and what has no field of its own goes to the memo.
// Shared by the vCard and the CSV mapping.
#pragma once

#include "core/contacts/contactfields.h"
#include "core/contacts/phonenumbers.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace qel {

// An empty value that is not null: a part that was there but empty.
inline const QString kEmpty = QString(QLatin1String(""));

struct Address {
    QStringList streets;
    QString city;
    QString state;
    QString zip;
    QString country;
    QString label;

    bool isEmpty() const
    {
        return std::all_of(streets.begin(), streets.end(), [](const QString& s) { return s.isEmpty(); })
            && city.isEmpty() && state.isEmpty() && zip.isEmpty() && country.isEmpty();
    }
    QString street() const
    {
        QStringList lines;
        for (const QString& s : streets)
            if (!s.isEmpty())
                lines << s;
        if (!country.isEmpty())
            lines << country;
        return lines.join(QLatin1Char('\n'));
    }
    QString oneLine() const
    {
        QStringList parts;
        for (const QString& s : streets)
            if (!s.isEmpty())
                parts << QString(s).replace(QLatin1Char('\n'), QLatin1String(", "));
        if (!city.isEmpty())
            parts << city;
        const QString stateZip = QStringList{state, zip}.join(QLatin1Char(' ')).trimmed();
        if (!stateZip.isEmpty())
            parts << stateZip;
        if (!country.isEmpty())
            parts << country;
        return parts.join(QLatin1String(", "));
    }
};

class EntryBuilder {
public:
    EntryBuilder()
    {
        e.hppc1 = kNoPhoneType;
        e.hppc2 = kNoPhoneType;
    }

    Entry e;
    QStringList notes;
    QStringList extras;  // what has no field of its own, for the memo
    QStringList notImported;
    int nextSlot = 0;
    bool haveAddress = false;

    void takeSlot(int slot) { nextSlot = std::max(nextSlot, slot + 1); }

    // A number: into the next free pair of phone boxes when it splits, else
    // into the memo with its type. A fax is no number to dial: memo.
    void addNumber(const QString& given, const QString& code, const QString& label, bool fax, bool emptyTakesSlot)
    {
        const QString text = given.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive) ? given.mid(4) : given;
        const bool blank = text.trimmed().isEmpty();
        if (fax) {
            if (!blank)
                extras << label + QLatin1String(": ") + text.trimmed();
            return;
        }
        if (blank && !emptyTakesSlot)
            return;
        std::optional<NumberParts> parts = blank ? NumberParts{kEmpty, kEmpty, kEmpty} : splitNumber(text);
        if (parts && nextSlot < 2) {
            const NumberFields& f = numberFields(nextSlot + 1);
            e[f.area] = parts->area;
            e[f.exchange] = parts->exchange;
            e[f.line] = parts->line;
            e[f.type] = code;
            ++nextSlot;
            return;
        }
        if (!blank)
            extras << label + QLatin1String(": ") + text.trimmed();
    }

    void addEmail(const QString& address)
    {
        if (address.isEmpty())
            return;
        if (e.email.isEmpty())
            e.email = address;
        else
            extras << QStringLiteral("E-mail: ") + address;
    }

    void addAddress(const Address& a)
    {
        if (a.isEmpty())
            return;
        if (haveAddress) {
            extras << a.label + QLatin1String(": ") + a.oneLine();
            return;
        }
        haveAddress = true;
        e.address = a.street();
        e.city = a.city;
        e.state = a.state;
        e.zip = a.zip;
    }

    void setNameFrom(const QString& full)
    {
        const QString name = full.trimmed();
        if (name.isEmpty())
            return;
        const qsizetype comma = name.indexOf(QLatin1Char(','));
        if (comma >= 0) {  // "Doe, Jane"
            e.lastName = name.left(comma).trimmed();
            e.firstName = name.mid(comma + 1).trimmed();
            return;
        }
        const qsizetype space = name.lastIndexOf(QLatin1Char(' '));
        if (space < 0) {
            e.lastName = name;
            return;
        }
        e.firstName = name.left(space).trimmed();
        e.lastName = name.mid(space + 1);
    }

    Conversion finish()
    {
        QStringList memo;
        if (!notes.isEmpty())
            memo << notes.join(QLatin1Char('\n'));
        memo << extras;
        e.memo = memo.join(QLatin1Char('\n'));

        Conversion c;
        c.entry = e;
        c.notImported = notImported;
        c.empty = true;
        for (const FieldInfo& f : entryFields()) {
            const QString& v = e.*f.value;
            const bool isDefault =
                (f.field == Field::HPPC1 || f.field == Field::HPPC2) ? v == kNoPhoneType : v.isEmpty();
            if (!isDefault)
                c.empty = false;
            const int length = characterCount(v);
            if (length > f.maxLength)
                c.tooLong << QStringLiteral("%1 is %2 characters long; the book holds %3")
                                 .arg(QLatin1String(contactField(f.field).caption))
                                 .arg(length)
                                 .arg(f.maxLength);
        }
        return c;
    }
};

// The phone-type code of a number's types: cell or pager first, then home,
// then work, else none.
inline QString phoneCode(bool home, bool work, bool mobile)
{
    if (mobile)
        return phoneTypeCode(kPagerPhone);
    if (home)
        return phoneTypeCode(kHomePhone);
    if (work)
        return phoneTypeCode(kWorkPhone);
    return kNoPhoneType;
}

}  // namespace qel

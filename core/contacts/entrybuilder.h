// The building of an entry from what a card or a CSV record holds. What
// matters most fills the fields: the name, the two phone boxes, the e-mail,
// the address. The memo takes the contact's own note first, then what has
// no field of its own: further numbers, e-mail addresses and addresses, the
// company and title, then the rest. What still does not fit is cut on a
// character boundary, and the cut is told. Shared by the vCard and the CSV
// mapping.
#pragma once

#include "core/contacts/contactfields.h"
#include "core/contacts/phonenumbers.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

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

// Which number takes the phone boxes first: the preferred one, then cell
// (or pager), home, work, and any other.
enum NumberRank : int {
    kPreferredNumber = 0,
    kCellNumber = 1,
    kHomeNumber = 2,
    kWorkNumber = 3,
    kOtherNumber = 4,
};

inline int numberRank(bool preferred, bool home, bool work, bool mobile)
{
    if (preferred)
        return kPreferredNumber;
    if (mobile)
        return kCellNumber;
    if (home)
        return kHomeNumber;
    if (work)
        return kWorkNumber;
    return kOtherNumber;
}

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

// value cut to at most max characters (as the book counts them), never
// inside a surrogate pair nor between a character and its combining marks.
inline QString cutToFit(const QString& value, int max)
{
    qsizetype end = 0;
    for (int count = 0; end < value.size() && count < max; ++count)
        end += (value[end].isHighSurrogate() && end + 1 < value.size() && value[end + 1].isLowSurrogate()) ? 2 : 1;
    const auto markAt = [&value](qsizetype i) {
        if (i >= value.size())
            return false;
        if (value[i].isHighSurrogate() && i + 1 < value.size())
            return QChar::isMark(QChar::surrogateToUcs4(value[i], value[i + 1]));
        return value[i].isMark();
    };
    // Back over the marks that stay and their base, which must not lose
    // the marks that go.
    while (end > 0 && markAt(end)) {
        --end;
        if (end > 0 && value[end].isLowSurrogate() && value[end - 1].isHighSurrogate())
            --end;
    }
    return value.left(end);
}

class EntryBuilder {
public:
    EntryBuilder()
    {
        e.hppc1 = kNoPhoneType;
        e.hppc2 = kNoPhoneType;
    }

    Entry e;
    QStringList notes;  // the contact's own
    // What has no field of its own, for the memo, in the order it is kept.
    QStringList moreEmails;
    QStringList moreAddresses;
    QStringList company;  // company and title
    QStringList rest;
    QStringList notImported;
    bool haveAddress = false;

    // Boxes taken by the export's own columns, which say where a number goes.
    void takeSlot(int slot) { nextSlot_ = std::max(nextSlot_, slot + 1); }

    // A number: into a phone box when it splits and its rank comes soon
    // enough, else into the memo with its label. A fax is no number to
    // dial: memo.
    void addNumber(const QString& given, const QString& code, const QString& label, bool fax, bool emptyTakesSlot,
                   int rank = kOtherNumber)
    {
        const QString text = given.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive) ? given.mid(4) : given;
        const bool blank = text.trimmed().isEmpty();
        if (blank && (fax || !emptyTakesSlot))
            return;
        Number n;
        n.text = text.trimmed();
        n.code = code;
        n.label = label;
        n.rank = rank;
        if (!fax)
            n.parts = blank ? NumberParts{kEmpty, kEmpty, kEmpty} : splitNumber(text);
        numbers_.push_back(std::move(n));
    }

    // The e-mail field takes the first address, or the first preferred one;
    // the others go to the memo in file order.
    void addEmail(const QString& address, const QString& label = QStringLiteral("E-mail"), bool preferred = false)
    {
        if (address.trimmed().isEmpty())
            return;
        if (e.email.isEmpty() || (preferred && !emailPreferred_)) {
            if (!e.email.isEmpty())
                moreEmails.insert(emailsBefore_, emailLabel_ + QLatin1String(": ") + e.email.trimmed());
            e.email = address;
            emailLabel_ = label;
            emailPreferred_ = preferred;
            emailsBefore_ = moreEmails.size();
            return;
        }
        moreEmails << label + QLatin1String(": ") + address.trimmed();
    }

    // The same for postal addresses.
    void addAddress(const Address& a, bool preferred = false)
    {
        if (a.isEmpty())
            return;
        if (haveAddress && !(preferred && !addressPreferred_)) {
            moreAddresses << a.label + QLatin1String(": ") + a.oneLine();
            return;
        }
        if (haveAddress)
            moreAddresses.insert(addressesBefore_, address_.label + QLatin1String(": ") + address_.oneLine());
        haveAddress = true;
        address_ = a;
        addressPreferred_ = preferred;
        addressesBefore_ = moreAddresses.size();
        e.address = a.street();
        e.city = a.city;
        e.state = a.state;
        e.zip = a.zip;
    }

    // A name given whole: "Doe, Jane", "Jane Doe", "Prince".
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

    bool hasPersonalName() const { return !e.firstName.trimmed().isEmpty() || !e.lastName.trimmed().isEmpty(); }

    Conversion finish()
    {
        // The boxes: numbers that split, by rank (file order within one),
        // as many as are free. The others keep their file order in the memo.
        std::vector<const Number*> ranked;
        for (const Number& n : numbers_)
            if (n.parts)
                ranked.push_back(&n);
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const Number* a, const Number* b) { return a->rank < b->rank; });
        std::vector<const Number*> boxed;
        for (const Number* n : ranked) {
            if (nextSlot_ >= 2)
                break;
            const NumberFields& f = numberFields(nextSlot_ + 1);
            e[f.area] = n->parts->area;
            e[f.exchange] = n->parts->exchange;
            e[f.line] = n->parts->line;
            e[f.type] = n->code;
            ++nextSlot_;
            boxed.push_back(n);
        }
        QStringList moreNumbers;
        bool anyNumber = !boxed.empty();
        for (const Number& n : numbers_) {
            if (std::find(boxed.begin(), boxed.end(), &n) != boxed.end() || n.text.isEmpty())
                continue;
            moreNumbers << n.label + QLatin1String(": ") + n.text;
            anyNumber = true;
        }

        QStringList memo;
        for (const QString& n : notes)
            if (!n.isEmpty())
                memo << n;
        memo << moreNumbers << moreEmails << moreAddresses << company << rest;
        e.memo = memo.join(QLatin1Char('\n'));

        Conversion c;
        c.notImported = notImported;
        c.memoAdded << moreNumbers << moreEmails << moreAddresses << company << rest;
        c.empty = true;
        for (const FieldInfo& f : entryFields()) {
            QString& v = e.*f.value;
            const bool isDefault =
                (f.field == Field::HPPC1 || f.field == Field::HPPC2) ? v == kNoPhoneType : v.isEmpty();
            if (!isDefault)
                c.empty = false;
            const int length = characterCount(v);
            if (length <= f.maxLength)
                continue;
            const QString caption = QLatin1String(contactField(f.field).caption);
            c.tooLong << QStringLiteral("%1 is %2 characters long; the book holds %3")
                             .arg(caption)
                             .arg(length)
                             .arg(f.maxLength);
            v = cutToFit(v, f.maxLength);
            c.cuts << QStringLiteral("%1 cut from %2 to %3 characters").arg(caption).arg(length).arg(characterCount(v));
        }
        c.substance = hasPersonalName() || anyNumber || !e.email.isEmpty() || haveAddress || !moreEmails.isEmpty();
        c.entry = e;
        return c;
    }

private:
    struct Number {
        QString text;  // as written
        QString code;
        QString label;
        int rank = kOtherNumber;
        std::optional<NumberParts> parts;  // nothing: it does not split, or is a fax
    };
    std::vector<Number> numbers_;
    int nextSlot_ = 0;
    // What holds the e-mail and address fields, and where in the memo it
    // goes back to when a preferred one comes later.
    QString emailLabel_;
    bool emailPreferred_ = false;
    qsizetype emailsBefore_ = 0;
    Address address_;
    bool addressPreferred_ = false;
    qsizetype addressesBefore_ = 0;
};

}  // namespace qel

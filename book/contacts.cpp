/*
 * Turns vCard cards and CSV records into book entries, and entries back into either form. Both
 * imports feed an EntryBuilder, which fills the fields on a first come, first served basis, moves
 * what is left over into the memo and finally measures the result. A CsvColumns object works out
 * once, from the header, what each column feeds, and then applies that to record after record. The
 * contactFields table ties fields to captions and vCard properties for both directions.
 * splitNumber and numberText belong together: the export uses the first to test whether what the
 * second wrote can be read back.
 */
#include "book/contacts.h"

#include "platform/vcard.h"

#include <QRegularExpression>
#include <QStringView>

#include <algorithm>
#include <map>

namespace qel {

// The last value is the field's place inside a structured property, counted from 0: N begins with
// the last name, then the first, and ADR has the street at 2. It is -1 for fields that are not
// such a part. The rows must stand in the order of the Field enum, because contactField looks them
// up by position.
const std::array<ContactField, kFieldCount>& contactFields()
{
    static const std::array<ContactField, kFieldCount> fields = {{
        {Field::FirstName, "First Name", "N", 1},
        {Field::LastName, "Last Name", "N", 0},
        {Field::Address, "Address", "ADR", 2},
        {Field::City, "City", "ADR", 3},
        {Field::State, "State", "ADR", 4},
        {Field::Zip, "ZIP Code", "ADR", 5},
        {Field::Area1, "Phone 1 Area Code", "TEL", -1},
        {Field::Phone1, "Phone 1 Exchange", "TEL", -1},
        {Field::Lata1, "Phone 1 Line", "TEL", -1},
        {Field::Area2, "Phone 2 Area Code", "TEL", -1},
        {Field::Phone2, "Phone 2 Exchange", "TEL", -1},
        {Field::Lata2, "Phone 2 Line", "TEL", -1},
        {Field::Email, "E-mail Address", "EMAIL", -1},
        {Field::HPPC1, "Phone 1 Type", "TEL", -1},
        {Field::HPPC2, "Phone 2 Type", "TEL", -1},
        {Field::Memo, "Notes", "NOTE", -1},
    }};
    return fields;
}

const ContactField& contactField(Field field)
{
    return contactFields()[static_cast<std::size_t>(field)];
}

// Counts a surrogate pair as one character, so an emoji stored as two QChars counts once. A
// surrogate without its partner also counts as one. finish compares this count with the greatest
// length of a field.
int characterCount(const QString& value)
{
    int count = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i].isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

// ---------------------------------------------------------------------------
// Telephone numbers

namespace {

// A bracket or dash inside a part would make the joined text split at another place, so such a
// part is refused. An empty part is accepted.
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
    // Splits at the first dash. "555-123-4567" gives the line "123-4567", which is too long and
    // holds a dash, so it is refused here and left to the digit reading in splitNumber.
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return std::nullopt;
    const QString exchange = text.left(dash).toString();
    const QString line = text.mid(dash + 1).toString();
    if (!isPartOfLayout(exchange, 3) || !isPartOfLayout(line, 4))
        return std::nullopt;
    return NumberParts{area, exchange, line};
}

}  // namespace

// Tries two readings in turn. The first takes the book's own layout and keeps the parts unchanged,
// even when they are short or hold letters. The second gathers digits from looser spellings. No
// result means the number does not fit the boxes, and addNumber then keeps its text in the memo.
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
            // Drops just the one space that numberText writes; a further space belongs to the
            // exchange and is kept.
            if (rest.startsWith(QLatin1Char(' ')))
                rest = rest.mid(1);
            // When either check fails, control falls through to the digits: "(555) 123 4567" has
            // no dash, but still comes out as 555, 123 and 4567.
            if (isPartOfLayout(area, 3))
                if (std::optional<NumberParts> parts = exchangeAndLine(area, rest))
                    return parts;
        }
    } else if (std::optional<NumberParts> parts = exchangeAndLine(QString(QLatin1String("")), t)) {
        return parts;
    }

    // Digits with the usual separators: ten (after a country code 1), or seven.
    t = t.trimmed();
    // Remembered because a plus announces a country code, and the boxes have no place for one
    // other than 1.
    bool plus = false;
    if (t.startsWith(QLatin1Char('+'))) {
        plus = true;
        t = t.mid(1);
    }
    QString digits;
    for (const QChar c : t) {
        // Compares with '0' to '9' because QChar::isDigit would also accept the digits of other
        // scripts. Any character that is neither a digit nor a listed separator, such as the x of
        // an extension, ends the attempt, so that nothing is dropped unnoticed.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
        else if (c != QLatin1Char(' ') && c != QLatin1Char('-') && c != QLatin1Char('.') && c != QLatin1Char('(')
                 && c != QLatin1Char(')') && c != QLatin1Char('/'))
            return std::nullopt;
    }
    // "+1 555 123 4567" has eleven digits and loses its 1, leaving ten. "+44 20 7946 0958" has
    // twelve, and with the plus it is refused, whatever its length. Without a plus, the count of
    // digits below decides.
    if (digits.size() == 11 && digits.startsWith(QLatin1Char('1')))
        digits = digits.mid(1);
    else if (plus)
        return std::nullopt;
    if (digits.size() == 10)
        return NumberParts{digits.left(3), digits.mid(3, 3), digits.mid(6)};
    // Seven digits carry no area code: "1234567" becomes an empty area, 123 and 4567.
    if (digits.size() == 7)
        return NumberParts{QString(QLatin1String("")), digits.left(3), digits.mid(3)};
    return std::nullopt;
}

// Gives "(555) 123-4567", or "123-4567" without an area. Three empty parts would give a bare "-",
// which is why appendCard does not call it for them.
QString numberText(const NumberParts& parts)
{
    const QString rest = parts.exchange + QLatin1Char('-') + parts.line;
    if (parts.area.isEmpty())
        return rest;
    return QLatin1Char('(') + parts.area + QLatin1String(") ") + rest;
}

// ---------------------------------------------------------------------------
// Building an entry from what a card or a record holds

namespace {

// Empty but not null; a default QString would be null.
const QString kEmpty = QString(QLatin1String(""));

// Gathers the parts of one address before it is known whether they go into the fields or into the
// memo.
struct Address {
    QStringList streets;
    QString city;
    QString state;
    QString zip;
    QString country;
    QString label;

    // The label does not count, so an address of which only the kind is known is still empty.
    bool isEmpty() const
    {
        return std::all_of(streets.begin(), streets.end(), [](const QString& s) { return s.isEmpty(); })
            && city.isEmpty() && state.isEmpty() && zip.isEmpty() && country.isEmpty();
    }
    // The book has no country field, so the country becomes the last line of the street text.
    // Blank parts leave no blank lines.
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
    // The form for the memo: the street "12 Oak\nApt 3" in Salem, OR 97301 becomes "12 Oak, Apt 3,
    // Salem, OR 97301".
    QString oneLine() const
    {
        QStringList parts;
        for (const QString& s : streets)
            if (!s.isEmpty())
                parts << QString(s).replace(QLatin1Char('\n'), QLatin1String(", "));
        if (!city.isEmpty())
            parts << city;
        // The trim removes the space that is left when the state or the ZIP code is missing.
        const QString stateZip = QStringList{state, zip}.join(QLatin1Char(' ')).trimmed();
        if (!stateZip.isEmpty())
            parts << stateZip;
        if (!country.isEmpty())
            parts << country;
        return parts.join(QLatin1String(", "));
    }
};

// Collects one entry from pieces that arrive in file order. The first address, the first e-mail
// address and the first two usable numbers get the fields, so the order of the calls decides the
// outcome. finish comes last, because the memo is put together there.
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
    // The next free phone slot: 0 or 1, or 2 when both are used.
    int nextSlot = 0;
    bool haveAddress = false;

    // Slots are not handed out backwards. Taking slot 1 moves nextSlot to 2 even if slot 0 is
    // blank, so a record with only a second number keeps its first one blank and further numbers
    // go to the memo.
    void takeSlot(int slot) { nextSlot = std::max(nextSlot, slot + 1); }

    // A number: into the next free pair of phone boxes when it splits, else
    // into the memo with its type. A fax is no number to dial: memo.
    void addNumber(const QString& given, const QString& code, const QString& label, bool fax, bool emptyTakesSlot)
    {
        // The prefix is cut here as well as in splitNumber, because the memo gets this text and
        // not the split parts.
        const QString text = given.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive) ? given.mid(4) : given;
        const bool blank = text.trimmed().isEmpty();
        if (fax) {
            if (!blank)
                extras << label + QLatin1String(": ") + text.trimmed();
            return;
        }
        // A card may hold an empty number on purpose, to keep the second one in second place. An
        // empty CSV cell says nothing of the kind and must not use up a slot.
        if (blank && !emptyTakesSlot)
            return;
        std::optional<NumberParts> parts = blank ? NumberParts{kEmpty, kEmpty, kEmpty} : splitNumber(text);
        // A number that cannot be split does not use up a slot, so a later one that can still gets
        // the boxes.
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

    // An address without content is passed over before haveAddress is set, so it does not keep a
    // later, filled one out of the fields.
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

    // Used when the source gives the name only as one text. "Jane Mary Doe" splits at the last
    // space into "Jane Mary" and "Doe"; a single word becomes the last name.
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

    // The memo starts with the source's own notes, followed by the leftovers, one to a line. It is
    // built before the lengths are checked, so leftovers can make it too long. A field over its
    // limit is reported in tooLong and stays whole in the entry.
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
            // The phone types start as kNoPhoneType and not as empty text, so that value is what
            // counts as unset for them. A type without a number is therefore enough to make the
            // entry not empty.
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
QString phoneCode(bool home, bool work, bool mobile)
{
    // The order decides when a number has several types: one marked both work and cell gets the
    // cell or pager code.
    if (mobile)
        return phoneTypeCode(kPagerPhone);
    if (home)
        return phoneTypeCode(kHomePhone);
    if (work)
        return phoneTypeCode(kWorkPhone);
    return kNoPhoneType;
}

// Properties that say something about the card, not the person.
bool isCardData(const QByteArray& name)
{
    static const char* const kinds[] = {"BEGIN", "END",    "VERSION",      "PRODID", "UID",     "REV",
                                        "KIND",  "SOURCE", "CLIENTPIDMAP", "NAME",   "PROFILE", "LABEL"};
    for (const char* k : kinds)
        if (name == k)
            return true;
    // Extensions are treated like data about the card, so entryOfCard leaves them out without
    // naming them as not imported.
    return name.startsWith("X-");
}

// vCard has one line break, \n. A property whose every break was CR LF
// carries this parameter, so that it reads back as it was.
const char* const kLineBreakParam = "X-QEL-LINEBREAK";

enum class Breaks {
    Lf,
    CrLf,
    Mixed
};

// Looks at all values of a property together, because one parameter speaks for the whole property.
// "a\r\nb" gives CrLf, and "a\r\nb\nc" gives Mixed. Text without a break gives Lf, which needs no
// parameter.
Breaks breaksOf(const QStringList& values)
{
    bool lf = false;
    bool crlf = false;
    for (const QString& v : values) {
        for (qsizetype i = 0; i < v.size(); ++i) {
            if (v[i] == QLatin1Char('\r')) {
                if (i + 1 == v.size() || v[i + 1] != QLatin1Char('\n'))
                    return Breaks::Mixed;  // a lone CR
                crlf = true;
                // Steps over the LF of the pair, which would otherwise be counted as a break of
                // its own and make the text Mixed.
                ++i;
            } else if (v[i] == QLatin1Char('\n')) {
                lf = true;
            }
        }
    }
    if (lf && crlf)
        return Breaks::Mixed;
    return crlf ? Breaks::CrLf : Breaks::Lf;
}

// The text of a value with the line breaks its property says it had.
class LineBreaks {
public:
    // Without the parameter the text keeps its plain \n breaks, as in cards from other programs.
    explicit LineBreaks(const VCardProperty& p)
        : crlf_(p.paramValues(kLineBreakParam).contains(QLatin1String("CRLF"), Qt::CaseInsensitive))
    {
    }
    QString operator()(QString text) const
    {
        if (crlf_)
            text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        return text;
    }
    QStringList operator()(QStringList parts) const
    {
        for (QString& part : parts)
            part = (*this)(part);
        return parts;
    }

private:
    bool crlf_;
};

}  // namespace

// Goes through the properties once, in card order. The name is settled after the loop, so that N
// is preferred to FN whichever comes first.
Conversion entryOfCard(const VCard& card)
{
    EntryBuilder b;
    bool haveName = false;
    QString fullName;
    for (const VCardProperty& p : card.properties) {
        if (p.name == "N") {
            if (haveName)
                continue;
            haveName = true;
            const QStringList parts = LineBreaks(p)(vcardComponents(p.value));
            // value() gives an empty string past the end of the list, so an N or ADR with too few
            // parts is not an error.
            b.e.lastName = parts.value(0);
            b.e.firstName = parts.value(1);
            const QString additional = parts.value(2);
            // The book has no middle name, so "Doe;Jane;Mary" gives the first name "Jane Mary".
            if (!additional.isEmpty())
                b.e.firstName = QStringList{b.e.firstName, additional}.join(QLatin1Char(' ')).trimmed();
            if (!parts.value(3).isEmpty())
                b.notImported << QStringLiteral("N prefix");
            if (!parts.value(4).isEmpty())
                b.notImported << QStringLiteral("N suffix");
            // An N with neither a first nor a last name does not count, which leaves the way open
            // for a later N or for FN.
            if (b.e.lastName.isEmpty() && b.e.firstName.isEmpty())
                haveName = false;
        } else if (p.name == "FN") {
            if (fullName.isEmpty())
                fullName = vcardText(p.value);
        } else if (p.name == "ADR") {
            const QStringList parts = LineBreaks(p)(vcardComponents(p.value));
            Address a;
            // The street itself goes first, then the extended address and the post office box. The
            // export puts the whole Address field into part 2, so it comes back unchanged with the
            // other two empty.
            a.streets = QStringList{parts.value(2), parts.value(1), parts.value(0)};
            a.city = parts.value(3);
            a.state = parts.value(4);
            a.zip = parts.value(5);
            a.country = parts.value(6);
            // The label shows up only if another address already has the fields and this one goes
            // to the memo.
            a.label = p.hasType("home") ? QStringLiteral("Home address")
                : p.hasType("work")     ? QStringLiteral("Work address")
                                        : QStringLiteral("Address");
            b.addAddress(a);
        } else if (p.name == "TEL") {
            const bool home = p.hasType("home");
            const bool work = p.hasType("work");
            const bool cell = p.hasType("cell");
            const bool pager = p.hasType("pager");
            const bool fax = p.hasType("fax");
            // Lists all the types, not just the one the code can express, because the memo can say
            // "Work Cell" or "Home Fax".
            QStringList label;
            if (home)
                label << QStringLiteral("Home");
            if (work)
                label << QStringLiteral("Work");
            if (cell)
                label << QStringLiteral("Cell");
            if (pager)
                label << QStringLiteral("Pager");
            if (fax)
                label << QStringLiteral("Fax");
            if (label.isEmpty())
                label << QStringLiteral("Phone");
            // The final true lets an empty TEL take a slot, which matches the empty TEL that
            // appendCard writes for a blank first number.
            b.addNumber(LineBreaks(p)(vcardText(p.value)), phoneCode(home, work, cell || pager),
                        label.join(QLatin1Char(' ')), fax, true);
        } else if (p.name == "EMAIL") {
            b.addEmail(LineBreaks(p)(vcardText(p.value)));
        } else if (p.name == "NOTE") {
            b.notes << LineBreaks(p)(vcardText(p.value));
        } else if (!isCardData(p.name) && !p.value.isEmpty()) {
            // Recorded by name, not by value, so the report can say what the book had no place
            // for.
            b.notImported << QString::fromLatin1(p.name);
        }
    }
    if (!haveName)
        b.setNameFrom(fullName);
    return b.finish();
}

// Writes one entry as one card at the end of out. What will not read back exactly is still written
// and is counted in notes, which is added to and not reset, so one object can serve a whole
// export.
void appendCard(QByteArray& out, const Entry& e, CardNotes& notes)
{
    // The property's name, with the parameter that keeps CR LF breaks.
    auto named = [&notes](const char* nameAndParams, const QStringList& values) {
        QByteArray name(nameAndParams);
        switch (breaksOf(values)) {
        case Breaks::Lf: break;
        case Breaks::CrLf:
            name += ';';
            name += kLineBreakParam;
            name += "=CRLF";
            break;
        // No parameter can describe a mixture of breaks, so the property goes out without one and
        // is counted.
        case Breaks::Mixed: ++notes.mixedLineBreaks; break;
        }
        return name;
    };

    VCardWriter w(out);
    w.begin();
    // Written even when both names are empty, because the vCard standard requires an FN.
    w.text("FN", QStringList{e.firstName, e.lastName}.join(QLatin1Char(' ')).trimmed());
    // N and ADR from the table: each field in its part.
    QStringList n(5, kEmpty);
    // ADR has seven parts and N five. Those without a field in the book, such as the country or a
    // name prefix, stay empty but must be there to keep the others in place.
    QStringList adr(7, kEmpty);
    bool haveAddress = false;
    for (const ContactField& c : contactFields()) {
        if (c.component < 0)
            continue;
        const QString& v = e[c.field];
        // The rows that have a component belong to N or ADR, so the other branch can only be ADR.
        // A third structured property in the table would need a branch of its own.
        if (qstrcmp(c.property, "N") == 0) {
            n[c.component] = v;
        } else {
            adr[c.component] = v;
            haveAddress = haveAddress || !v.isEmpty();
        }
    }
    w.components(named("N", n), n);
    if (haveAddress)
        w.components(named("ADR", adr), adr);

    // A blank number 1 before a number 2 keeps its place as an empty TEL.
    auto blank = [&](int number) {
        // A type alone keeps a number from being blank, so a type chosen without digits is
        // exported too.
        const NumberFields& f = numberFields(number);
        return e[f.area].isEmpty() && e[f.exchange].isEmpty() && e[f.line].isEmpty()
            && (e[f.type] == kNoPhoneType || e[f.type].isEmpty());
    };
    const bool blank2 = blank(2);
    for (int number = 1; number <= 2; ++number) {
        const NumberFields& f = numberFields(number);
        const QString& code = e[f.type];
        if (phoneTypeIndex(code) < 0 && code != kNoPhoneType)
            ++notes.otherPhoneTypes;
        // With only number 2 filled, an empty TEL comes first and then number 2. With only number
        // 1 filled there is a single TEL, and with both blank there is none.
        if (number == 2 ? blank2 : (blank(1) && blank2))
            continue;
        const NumberParts parts{e[f.area], e[f.exchange], e[f.line]};
        const bool none = parts.area.isEmpty() && parts.exchange.isEmpty() && parts.line.isEmpty();
        const QString text = none ? kEmpty : numberText(parts);
        if (!none) {
            const std::optional<NumberParts> back = splitNumber(text);
            if (!back || back->area != parts.area || back->exchange != parts.exchange || back->line != parts.line)
                ++notes.unsplittableNumbers;
        }
        const int type = phoneTypeIndex(code);
        // The pager type goes out as cell, and entryOfCard gives cell and pager the same code, so
        // it returns unchanged. A code that is not one of the three types leaves the property
        // without a TYPE.
        const char* property = type == kHomePhone ? "TEL;TYPE=home"
            : type == kWorkPhone                  ? "TEL;TYPE=work"
            : type == kPagerPhone                 ? "TEL;TYPE=cell"
                                                  : "TEL";
        w.text(named(property, {text}), text);
    }
    if (!e.email.isEmpty())
        w.text(named(contactField(Field::Email).property, {e.email}), e.email);
    if (!e.memo.isEmpty())
        w.text(named(contactField(Field::Memo).property, {e.memo}), e.memo);
    w.end();
}

// ---------------------------------------------------------------------------
// CSV

struct CsvColumns::Column {
    // Unknown columns are reported when they hold something, while Ignored ones are recognised and
    // dropped in silence. Exact copies the cell into one field. The other kinds pass through the
    // builder, where several columns can feed the same place.
    enum Kind {
        Unknown,
        Ignored,
        Exact,
        Middle,
        FullName,
        Notes,
        Email,
        Street,
        City,
        State,
        Zip,
        Country,
        Phone,
        PhoneType,
        PhoneValue
    };
    Kind kind = Unknown;
    QString name;
    Field field = Field::FirstName;  // Exact
    int group = 0;  // address group, or the number of a numbered pair
    QString code;  // Phone
    bool fax = false;  // Phone
};

namespace {

using Column = CsvColumns::Column;

// Address groups, in the order one is chosen for the address fields.
enum {
    kHome = 0,
    kPlain = 1,
    kBusiness = 2,
    kOther = 3,
    // The column's number is added, so "Address 1" is group 11 and "Address 2" is 12. That keeps
    // them apart from each other and behind the named groups.
    kNumbered = 10
};

// One row for a known header. Names are compared without regard to case and the first match
// counts, so a name should stand in the table once.
struct NamedColumn {
    const char* name;
    Column::Kind kind;
    int group;  // address group; for Exact: 0 first name, 1 last name
    int type;  // Phone: the option index of its phone type, or kUntypedPhone
    bool fax;  // Phone: no number to dial
};

// The names other address books export, and what each feeds.
const NamedColumn kNamedColumns[] = {
    {"Given Name", Column::Exact, 0, kUntypedPhone, false},
    {"First", Column::Exact, 0, kUntypedPhone, false},
    {"Family Name", Column::Exact, 1, kUntypedPhone, false},
    {"Surname", Column::Exact, 1, kUntypedPhone, false},
    {"Last", Column::Exact, 1, kUntypedPhone, false},
    {"Middle Name", Column::Middle, 0, kUntypedPhone, false},
    {"Additional Name", Column::Middle, 0, kUntypedPhone, false},
    {"Name", Column::FullName, 0, kUntypedPhone, false},
    {"Display Name", Column::FullName, 0, kUntypedPhone, false},
    {"Full Name", Column::FullName, 0, kUntypedPhone, false},
    {"Notes", Column::Notes, 0, kUntypedPhone, false},
    {"Note", Column::Notes, 0, kUntypedPhone, false},
    {"Memo", Column::Notes, 0, kUntypedPhone, false},
    {"Comments", Column::Notes, 0, kUntypedPhone, false},
    {"E-mail Address", Column::Email, 0, kUntypedPhone, false},
    {"E-mail", Column::Email, 0, kUntypedPhone, false},
    {"Email", Column::Email, 0, kUntypedPhone, false},
    {"Email Address", Column::Email, 0, kUntypedPhone, false},
    {"E-mail 2 Address", Column::Email, 0, kUntypedPhone, false},
    {"E-mail 3 Address", Column::Email, 0, kUntypedPhone, false},
    {"Primary Email", Column::Email, 0, kUntypedPhone, false},
    {"Secondary Email", Column::Email, 0, kUntypedPhone, false},
    {"Home Street", Column::Street, kHome, kUntypedPhone, false},
    {"Home Street 2", Column::Street, kHome, kUntypedPhone, false},
    {"Home Street 3", Column::Street, kHome, kUntypedPhone, false},
    {"Home Address", Column::Street, kHome, kUntypedPhone, false},
    {"Home Address 2", Column::Street, kHome, kUntypedPhone, false},
    {"Home City", Column::City, kHome, kUntypedPhone, false},
    {"Home State", Column::State, kHome, kUntypedPhone, false},
    {"Home Postal Code", Column::Zip, kHome, kUntypedPhone, false},
    {"Home ZipCode", Column::Zip, kHome, kUntypedPhone, false},
    {"Home ZIP", Column::Zip, kHome, kUntypedPhone, false},
    {"Home Country/Region", Column::Country, kHome, kUntypedPhone, false},
    {"Home Country", Column::Country, kHome, kUntypedPhone, false},
    {"Address", Column::Street, kPlain, kUntypedPhone, false},
    {"Street", Column::Street, kPlain, kUntypedPhone, false},
    {"Street Address", Column::Street, kPlain, kUntypedPhone, false},
    {"City", Column::City, kPlain, kUntypedPhone, false},
    {"State", Column::State, kPlain, kUntypedPhone, false},
    {"Region", Column::State, kPlain, kUntypedPhone, false},
    {"Province", Column::State, kPlain, kUntypedPhone, false},
    {"ZIP Code", Column::Zip, kPlain, kUntypedPhone, false},
    {"ZIP", Column::Zip, kPlain, kUntypedPhone, false},
    {"Postal Code", Column::Zip, kPlain, kUntypedPhone, false},
    {"Postcode", Column::Zip, kPlain, kUntypedPhone, false},
    {"Country", Column::Country, kPlain, kUntypedPhone, false},
    {"Business Street", Column::Street, kBusiness, kUntypedPhone, false},
    {"Business Street 2", Column::Street, kBusiness, kUntypedPhone, false},
    {"Business Street 3", Column::Street, kBusiness, kUntypedPhone, false},
    {"Work Address", Column::Street, kBusiness, kUntypedPhone, false},
    {"Work Address 2", Column::Street, kBusiness, kUntypedPhone, false},
    {"Business City", Column::City, kBusiness, kUntypedPhone, false},
    {"Work City", Column::City, kBusiness, kUntypedPhone, false},
    {"Business State", Column::State, kBusiness, kUntypedPhone, false},
    {"Work State", Column::State, kBusiness, kUntypedPhone, false},
    {"Business Postal Code", Column::Zip, kBusiness, kUntypedPhone, false},
    {"Work ZipCode", Column::Zip, kBusiness, kUntypedPhone, false},
    {"Work ZIP", Column::Zip, kBusiness, kUntypedPhone, false},
    {"Business Country/Region", Column::Country, kBusiness, kUntypedPhone, false},
    {"Work Country", Column::Country, kBusiness, kUntypedPhone, false},
    {"Other Street", Column::Street, kOther, kUntypedPhone, false},
    {"Other Street 2", Column::Street, kOther, kUntypedPhone, false},
    {"Other Street 3", Column::Street, kOther, kUntypedPhone, false},
    {"Other City", Column::City, kOther, kUntypedPhone, false},
    {"Other State", Column::State, kOther, kUntypedPhone, false},
    {"Other Postal Code", Column::Zip, kOther, kUntypedPhone, false},
    {"Other Country/Region", Column::Country, kOther, kUntypedPhone, false},
    {"Home Phone", Column::Phone, 0, kHomePhone, false},
    {"Home Phone 2", Column::Phone, 0, kHomePhone, false},
    {"Business Phone", Column::Phone, 0, kWorkPhone, false},
    {"Business Phone 2", Column::Phone, 0, kWorkPhone, false},
    {"Work Phone", Column::Phone, 0, kWorkPhone, false},
    {"Company Main Phone", Column::Phone, 0, kWorkPhone, false},
    {"Mobile Phone", Column::Phone, 0, kPagerPhone, false},
    {"Mobile Number", Column::Phone, 0, kPagerPhone, false},
    {"Mobile", Column::Phone, 0, kPagerPhone, false},
    {"Cell Phone", Column::Phone, 0, kPagerPhone, false},
    {"Pager", Column::Phone, 0, kPagerPhone, false},
    {"Pager Number", Column::Phone, 0, kPagerPhone, false},
    {"Other Phone", Column::Phone, 0, kUntypedPhone, false},
    {"Primary Phone", Column::Phone, 0, kUntypedPhone, false},
    {"Phone", Column::Phone, 0, kUntypedPhone, false},
    {"Telephone", Column::Phone, 0, kUntypedPhone, false},
    {"Phone Number", Column::Phone, 0, kUntypedPhone, false},
    {"Car Phone", Column::Phone, 0, kUntypedPhone, false},
    {"Assistant's Phone", Column::Phone, 0, kUntypedPhone, false},
    {"Callback", Column::Phone, 0, kUntypedPhone, false},
    {"Radio Phone", Column::Phone, 0, kUntypedPhone, false},
    {"Home Fax", Column::Phone, 0, kUntypedPhone, true},
    {"Business Fax", Column::Phone, 0, kUntypedPhone, true},
    {"Work Fax", Column::Phone, 0, kUntypedPhone, true},
    {"Other Fax", Column::Phone, 0, kUntypedPhone, true},
    {"Fax", Column::Phone, 0, kUntypedPhone, true},
    {"Fax Number", Column::Phone, 0, kUntypedPhone, true},
};

// Looks among the export's own captions first, then in the table of known names, then at the
// numbered pattern. A header that none of them explains stays Unknown, with its name as written
// for the report.
Column columnNamed(const QString& header)
{
    Column c;
    c.name = header;
    const QString name = header.trimmed();
    // The export's own columns, as they are.
    for (const ContactField& f : contactFields()) {
        if (name.compare(QLatin1String(f.caption), Qt::CaseInsensitive) != 0)
            continue;
        // Each of these captions is also in the table below. Taken as Exact, a filled "E-mail"
        // column and a filled "E-mail Address" column would compete for one field; through the
        // builder the second goes to the memo.
        if (f.field == Field::Memo || f.field == Field::Email || f.property == QByteArray("ADR"))
            break;  // these feed the same place as other books' columns: below
        c.kind = Column::Exact;
        c.field = f.field;
        return c;
    }
    for (const NamedColumn& n : kNamedColumns) {
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) != 0)
            continue;
        c.kind = n.kind;
        c.group = n.group;
        if (n.kind == Column::Exact)
            c.field = n.group == 0 ? Field::FirstName : Field::LastName;
        c.code = n.kind == Column::Phone ? phoneTypeCode(n.type) : QString();
        c.fax = n.fax;
        return c;
    }
    // Numbered columns: "Phone 1 - Value", "E-mail 2 - Value", "Address 1 - City".
    static const QRegularExpression numbered(QStringLiteral("^(Phone|E-mail|Address) (\\d+) - (.+)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = numbered.match(name);
    if (!m.hasMatch())
        return c;
    const QString what = m.captured(1).toLower();
    const int number = m.captured(2).toInt();
    const QString part = m.captured(3).toLower();
    if (what == QLatin1String("phone")) {
        // Any other part, such as "Phone 1 - Note", stays Unknown and so is reported.
        if (part == QLatin1String("value"))
            c.kind = Column::PhoneValue;
        else if (part == QLatin1String("type") || part == QLatin1String("label"))
            c.kind = Column::PhoneType;
        // Ties a type column to the value column with the same number; entryOf joins the two
        // through it.
        c.group = number;
    } else if (what == QLatin1String("e-mail")) {
        c.kind = part == QLatin1String("value") ? Column::Email : Column::Ignored;
    } else {
        c.group = kNumbered + number;
        static const std::map<QString, Column::Kind> parts = {
            {QStringLiteral("street"), Column::Street},   {QStringLiteral("extended address"), Column::Street},
            {QStringLiteral("po box"), Column::Street},   {QStringLiteral("city"), Column::City},
            {QStringLiteral("region"), Column::State},    {QStringLiteral("postal code"), Column::Zip},
            {QStringLiteral("country"), Column::Country},
        };
        const auto it = parts.find(part);
        c.kind = it != parts.end() ? it->second : Column::Ignored;  // Formatted, Type, Label repeat the rest
    }
    return c;
}

}  // namespace

// Unknown headers get an element too, because entryOf matches cells to columns by position.
CsvColumns::CsvColumns(const QStringList& header)
{
    for (const QString& name : header)
        columns_.push_back(columnNamed(name));
}

// Defined here because Column is complete only in this file, and destroying the list of columns
// needs the complete type.
CsvColumns::~CsvColumns() = default;

// False means that no header was recognised, not even as an ignored one.
bool CsvColumns::knowsAny() const
{
    return std::any_of(columns_.begin(), columns_.end(), [](const Column& c) { return c.kind != Column::Unknown; });
}

QStringList CsvColumns::unknownNames() const
{
    QStringList names;
    for (const Column& c : columns_)
        if (c.kind == Column::Unknown)
            names << c.name;
    return names;
}

// Works in passes, because columns may come in any order: exact fields, the phone slots they use,
// the types of numbered phones, the remaining columns, and last the addresses and the full name.
Conversion CsvColumns::entryOf(const QStringList& fields) const
{
    EntryBuilder b;
    // A record may be shorter or longer than the header. Missing cells leave their fields unset,
    // and cells beyond the header are not looked at.
    const std::size_t n = std::min(columns_.size(), static_cast<std::size_t>(fields.size()));
    // The export's own columns first: they say exactly what goes where.
    for (std::size_t i = 0; i < n; ++i) {
        const Column& c = columns_[i];
        // A filled cell replaces what is there, but an empty one is stored only over a value that
        // is still unset. So an empty "Given Name" does not wipe out a filled "First Name", while
        // an exported empty phone type comes back empty.
        if (c.kind == Column::Exact
            && (!fields[int(i)].isEmpty() || b.e[c.field] == kNoPhoneType || b.e[c.field].isEmpty()))
            b.e[c.field] = fields[int(i)];
    }
    for (int number = 1; number <= 2; ++number) {
        const NumberFields& f = numberFields(number);
        // Without this, a column such as "Mobile Phone" would overwrite a number the exact columns
        // have just filled in.
        if (!b.e[f.area].isEmpty() || !b.e[f.exchange].isEmpty() || !b.e[f.line].isEmpty()
            || (b.e[f.type] != kNoPhoneType && !b.e[f.type].isEmpty()))
            b.takeSlot(number - 1);
    }

    std::map<int, Address> addresses;
    std::map<int, QString> phoneTypes;
    QString fullName;
    for (std::size_t i = 0; i < n; ++i) {
        const Column& c = columns_[i];
        // Read in a pass of its own, since a type column may stand to the right of its value
        // column.
        if (c.kind == Column::PhoneType)
            phoneTypes[c.group] = fields[int(i)];
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Column& c = columns_[i];
        const QString& v = fields[int(i)];
        switch (c.kind) {
        case Column::Unknown:
            if (!v.isEmpty())
                b.notImported << c.name;
            break;
        case Column::Ignored:
        case Column::Exact:
        case Column::PhoneType: break;
        case Column::Middle:
            // The first name is already in place from the pass over the exact columns, so the
            // middle name ends up behind it wherever its column stands.
            if (!v.isEmpty())
                b.e.firstName = QStringList{b.e.firstName, v}.join(QLatin1Char(' ')).trimmed();
            break;
        case Column::FullName:
            if (fullName.isEmpty())
                fullName = v;
            break;
        case Column::Notes:
            if (!v.isEmpty())
                b.notes << v;
            break;
        case Column::Email: b.addEmail(v); break;
        // Columns of one group add up in file order: "Home Street" and "Home Street 2" become two
        // lines of the same address.
        case Column::Street: addresses[c.group].streets << v; break;
        case Column::City: addresses[c.group].city = v; break;
        case Column::State: addresses[c.group].state = v; break;
        case Column::Zip: addresses[c.group].zip = v; break;
        case Column::Country: addresses[c.group].country = v; break;
        case Column::Phone: b.addNumber(v, c.code, c.name.trimmed(), c.fax, false); break;
        case Column::PhoneValue: {
            // The type is free text, so it is searched for known words: "Work Fax" counts as a fax
            // and goes to the memo. If the file has no type column for this number, the text is
            // empty and the number gets no type.
            const QString type = phoneTypes[c.group].toLower();
            const bool fax = type.contains(QLatin1String("fax"));
            const QString code =
                phoneCode(type.contains(QLatin1String("home")),
                          type.contains(QLatin1String("work")) || type.contains(QLatin1String("business")),
                          type.contains(QLatin1String("mobile")) || type.contains(QLatin1String("cell"))
                              || type.contains(QLatin1String("pager")));
            const QString label =
                phoneTypes[c.group].trimmed().isEmpty() ? QStringLiteral("Phone") : phoneTypes[c.group].trimmed();
            // One column may hold several numbers: "a ::: b".
            for (const QString& number : v.split(QStringLiteral(" ::: ")))
                b.addNumber(number, code, label, fax, false);
            break;
        }
        }
    }
    // A std::map is walked in ascending order of its keys, so the home address gets the fields
    // before a business one, whichever came first in the file. The addresses left over go to the
    // memo with their label.
    for (auto& [group, a] : addresses) {
        a.label = group == kHome ? QStringLiteral("Home address")
            : group == kBusiness ? QStringLiteral("Business address")
            : group == kOther    ? QStringLiteral("Other address")
                                 : QStringLiteral("Address");
        b.addAddress(a);
    }
    // The full name is a last resort. A first name, a last name or a middle name from another
    // column is enough to leave it unused.
    if (b.e.firstName.isEmpty() && b.e.lastName.isEmpty())
        b.setNameFrom(fullName);
    return b.finish();
}

// These captions are the names columnNamed looks for first, so an exported file is recognised on
// import. Changing a caption would cut off files already written, unless the old name is added to
// the known ones.
QStringList csvHeader()
{
    QStringList header;
    for (const ContactField& f : contactFields())
        header << QLatin1String(f.caption);
    return header;
}

// The header follows the order of contactFields, so the values must come in that same order to
// stand under the right captions.
QStringList csvRecord(const Entry& entry)
{
    return entry.values();
}

}  // namespace qel

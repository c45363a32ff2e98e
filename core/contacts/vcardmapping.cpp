#include "core/contacts/vcardmapping.h"

#include "core/contacts/entrybuilder.h"
#include "core/contacts/phonenumbers.h"
#include "core/contacts/vcardsyntax.h"

#include <algorithm>

namespace qel {

namespace {

// Properties that say something about the card, not the person.
bool isCardData(const QByteArray& name)
{
    static const char* const kinds[] = {"BEGIN", "END",    "VERSION",      "PRODID", "UID",     "REV",
                                        "KIND",  "SOURCE", "CLIENTPIDMAP", "NAME",   "PROFILE", "LABEL"};
    for (const char* k : kinds)
        if (name == k)
            return true;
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
            b.e.lastName = parts.value(0);
            b.e.firstName = parts.value(1);
            const QString additional = parts.value(2);
            if (!additional.isEmpty())
                b.e.firstName = QStringList{b.e.firstName, additional}.join(QLatin1Char(' ')).trimmed();
            if (!parts.value(3).isEmpty())
                b.notImported << QStringLiteral("N prefix");
            if (!parts.value(4).isEmpty())
                b.notImported << QStringLiteral("N suffix");
            if (b.e.lastName.isEmpty() && b.e.firstName.isEmpty())
                haveName = false;
        } else if (p.name == "FN") {
            if (fullName.isEmpty())
                fullName = vcardText(p.value);
        } else if (p.name == "ADR") {
            const QStringList parts = LineBreaks(p)(vcardComponents(p.value));
            Address a;
            a.streets = QStringList{parts.value(2), parts.value(1), parts.value(0)};
            a.city = parts.value(3);
            a.state = parts.value(4);
            a.zip = parts.value(5);
            a.country = parts.value(6);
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
            b.addNumber(LineBreaks(p)(vcardText(p.value)), phoneCode(home, work, cell || pager),
                        label.join(QLatin1Char(' ')), fax, true);
        } else if (p.name == "EMAIL") {
            b.addEmail(LineBreaks(p)(vcardText(p.value)));
        } else if (p.name == "NOTE") {
            b.notes << LineBreaks(p)(vcardText(p.value));
        } else if (!isCardData(p.name) && !p.value.isEmpty()) {
            b.notImported << QString::fromLatin1(p.name);
        }
    }
    if (!haveName)
        b.setNameFrom(fullName);
    return b.finish();
}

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
        case Breaks::Mixed: ++notes.mixedLineBreaks; break;
        }
        return name;
    };

    VCardWriter w(out);
    w.begin();
    w.text("FN", QStringList{e.firstName, e.lastName}.join(QLatin1Char(' ')).trimmed());
    // N and ADR from the table: each field in its part.
    QStringList n(5, kEmpty);
    QStringList adr(7, kEmpty);
    bool haveAddress = false;
    for (const ContactField& c : contactFields()) {
        if (c.component < 0)
            continue;
        const QString& v = e[c.field];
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

}  // namespace qel

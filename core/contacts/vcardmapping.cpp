/*
 * Maps a vCard to a book entry and an entry back to a vCard. Reading goes over the properties
 * twice: first for group labels and company marks, then to hand values to an EntryBuilder, holding
 * back those whose use depends on the whole card. Name, company and printed addresses are settled
 * after that, and the builder's finish() assigns the phone boxes and cuts what is too long.
 * Writing picks forms that the reading side takes back into the same fields, and counts in the
 * notes what will not come back unchanged.
 */
#include "core/contacts/vcardmapping.h"

#include "core/contacts/entrybuilder.h"
#include "core/contacts/phonenumbers.h"
#include "core/contacts/vcardsyntax.h"

#include <QMap>

#include <algorithm>

namespace qel {

namespace {

// Properties that say something about the card, not the person.
bool isCardData(const QByteArray& name)
{
    // Names found here are left out of the "not imported" list. The comparison is exact, so a name
    // must arrive in upper case to match.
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
                // A CR at the end of a value counts as alone even if the next value starts with
                // LF, since the values are separate parts.
                if (i + 1 == v.size() || v[i + 1] != QLatin1Char('\n'))
                    return Breaks::Mixed;  // a lone CR
                crlf = true;
                // Steps over the LF of the pair, which would otherwise count as a bare LF and turn
                // pure CR LF text into Mixed.
                ++i;
            } else if (v[i] == QLatin1Char('\n')) {
                lf = true;
            }
        }
    }
    if (lf && crlf)
        return Breaks::Mixed;
    // Values without a line break come out as Lf, so they get no parameter.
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

// The label an address book gave a grouped property ("item1.X-ABLabel"):
// its own words for the built-in ones ("_$!<HomeFAX>!$_"), else as written.
QString readableLabel(const QString& label)
{
    static const struct {
        const char* builtIn;
        const char* text;
    } known[] = {
        {"Home", "Home"},        {"Work", "Work"},          {"Mobile", "Mobile"},      {"Main", "Main"},
        {"HomeFAX", "Home Fax"}, {"WorkFAX", "Work Fax"},   {"OtherFAX", "Other Fax"}, {"Pager", "Pager"},
        {"Other", "Other"},      {"HomePage", "Home page"},
    };
    QString text = label.trimmed();
    if (text.startsWith(QLatin1String("_$!<")) && text.endsWith(QLatin1String(">!$_"))) {
        // The markers are four characters at each end: "_$!<HomeFAX>!$_" has 15, so the 7 from
        // position 4 are kept, "HomeFAX", and the table gives "Home Fax". A built-in name the
        // table lacks is returned without its markers.
        text = text.mid(4, text.size() - 8);
        for (const auto& k : known)
            if (text.compare(QLatin1String(k.builtIn), Qt::CaseInsensitive) == 0)
                return QLatin1String(k.text);
    }
    return text;
}

bool labelSays(const QString& label, const char* word)
{
    // Finds the word anywhere in the label, so "Home Fax" says both "home" and "fax".
    return label.contains(QLatin1String(word), Qt::CaseInsensitive);
}

bool isPreferred(const VCardProperty& p)
{
    // Only the value 1 counts as preferred; PREF=2 or higher is treated like no preference.
    return p.hasType("pref") || p.paramValues("PREF").contains(QLatin1String("1"));
}

// The lines of a LABEL, the address as it is printed on an envelope.
Address addressOfLabel(const QString& text, const QString& label)
{
    // The lines are not parsed for city, state or zip: they all become street lines, and those
    // parts stay empty.
    Address a;
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            a.streets << line.trimmed();
    a.label = label;
    return a;
}

QString addressLabel(const VCardProperty& p, const QString& groupLabel)
{
    if (!groupLabel.isEmpty())
        return groupLabel;
    return p.hasType("home") ? QStringLiteral("Home address")
        : p.hasType("work")  ? QStringLiteral("Work address")
                             : QStringLiteral("Address");
}

}  // namespace

Conversion entryOfCard(const VCard& card)
{
    EntryBuilder b;
    // Labels of grouped properties, by group.
    QMap<QByteArray, QString> groupLabels;
    bool companyCard = false;
    // This pass must come first, because a group's label may stand after the property it names,
    // and labels are needed as soon as a number or address is added.
    for (const VCardProperty& p : card.properties) {
        if (p.name == "X-ABLABEL" && !p.group.isEmpty())
            groupLabels.insert(p.group, readableLabel(vcardText(p.value)));
        else if (p.name == "KIND")
            companyCard =
                companyCard || vcardText(p.value).trimmed().compare(QLatin1String("org"), Qt::CaseInsensitive) == 0;
        else if (p.name == "X-ABSHOWAS")
            companyCard =
                companyCard || vcardText(p.value).trimmed().compare(QLatin1String("COMPANY"), Qt::CaseInsensitive) == 0;
    }
    const auto labelOf = [&groupLabels](const VCardProperty& p) {
        // A property without a group, or whose group has no label, gives an empty string, which
        // callers take as the sign to make a label from the types.
        return p.group.isEmpty() ? QString() : groupLabels.value(p.group);
    };

    bool haveName = false;
    QString additional;
    QString fullName;
    QStringList org;
    QString title;
    QStringList emails;
    QStringList numbers;
    std::vector<Address> labels;
    for (const VCardProperty& p : card.properties) {
        if (p.binary) {
            b.notImported << QString::fromLatin1(p.name);
        } else if (p.name == "N") {
            if (haveName)
                continue;
            haveName = true;
            // value() gives an empty string for a part that is not there, so an N with fewer than
            // five parts needs no check.
            const QStringList parts = LineBreaks(p)(vcardComponents(p.value));
            b.e.lastName = parts.value(0);
            b.e.firstName = parts.value(1);
            additional = parts.value(2).trimmed();
            if (!parts.value(3).isEmpty())
                b.notImported << QStringLiteral("N prefix");
            if (!parts.value(4).isEmpty())
                b.notImported << QStringLiteral("N suffix");
            // An N with neither last nor first name does not count: a later N may still supply
            // them, and failing that the formatted name is used.
            if (b.e.lastName.isEmpty() && b.e.firstName.isEmpty())
                haveName = false;
        } else if (p.name == "FN") {
            if (fullName.isEmpty())
                fullName = vcardText(p.value).trimmed();
        } else if (p.name == "ORG") {
            if (org.isEmpty())
                for (const QString& part : vcardComponents(p.value))
                    if (!part.trimmed().isEmpty())
                        org << part.trimmed();
        } else if (p.name == "TITLE") {
            if (title.isEmpty())
                title = vcardText(p.value).trimmed();
        } else if (p.name == "ADR") {
            const QStringList parts = LineBreaks(p)(vcardComponents(p.value));
            Address a;
            // ADR starts with post office box, extended address and street. They are taken in
            // reverse so that the street comes first in the address field.
            a.streets = QStringList{parts.value(2), parts.value(1), parts.value(0)};
            a.city = parts.value(3);
            a.state = parts.value(4);
            a.zip = parts.value(5);
            a.country = parts.value(6);
            a.label = addressLabel(p, labelOf(p));
            // 4.0 may give the printed form alone, in a parameter.
            const QString printed = vcardText(p.paramValues("LABEL").join(QLatin1Char('\n')));
            if (a.isEmpty() && !printed.trimmed().isEmpty())
                a = addressOfLabel(printed, a.label);
            b.addAddress(a, isPreferred(p));
        } else if (p.name == "LABEL") {
            // Held back until all properties are read, since printed lines serve only when no
            // structured address was found, wherever in the card that stands.
            labels.push_back(addressOfLabel(vcardText(p.value), addressLabel(p, labelOf(p))));
        } else if (p.name == "TEL") {
            const QString groupLabel = labelOf(p);
            const bool home = p.hasType("home") || labelSays(groupLabel, "home");
            const bool work = p.hasType("work") || labelSays(groupLabel, "work");
            const bool cell = p.hasType("cell") || p.hasType("iphone") || labelSays(groupLabel, "mobile");
            const bool pager = p.hasType("pager") || labelSays(groupLabel, "pager");
            const bool fax = p.hasType("fax") || labelSays(groupLabel, "fax");
            QStringList label;
            if (!groupLabel.isEmpty()) {
                label << groupLabel;
            } else {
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
            }
            if (label.isEmpty())
                label << QStringLiteral("Phone");
            const QString text = LineBreaks(p)(vcardText(p.value));
            // Kept to recognise, after the loop, a formatted name that is only a number.
            numbers << text.trimmed();
            // An empty TEL still takes a box here, so a blank first number written by appendCard
            // keeps number 2 in the second box. Cell and pager share one type code and one rank.
            b.addNumber(text, phoneCode(home, work, cell || pager), label.join(QLatin1Char(' ')), fax, true,
                        numberRank(isPreferred(p), home, work, cell || pager));
        } else if (p.name == "EMAIL") {
            const QString address = LineBreaks(p)(vcardText(p.value));
            const QString groupLabel = labelOf(p);
            emails << address.trimmed();
            b.addEmail(address, groupLabel.isEmpty() ? QStringLiteral("E-mail") : groupLabel, isPreferred(p));
        } else if (p.name == "NOTE") {
            b.notes << LineBreaks(p)(vcardText(p.value));
        } else if (!isCardData(p.name) && p.name != "ORG" && p.name != "TITLE" && !p.value.isEmpty()) {
            b.notImported << QString::fromLatin1(p.name);
        }
    }
    // A formatted name that only repeats an e-mail address or a number, as
    // writers put in for a contact without a name, is no name.
    if (fullName == QLatin1String("(no name)") || emails.contains(fullName) || numbers.contains(fullName))
        fullName.clear();
    const QString company = org.value(0);
    // Without a KIND or X-ABSHOWAS mark, a card is a company's if it has an organization, no
    // usable N, and a formatted name that is missing or repeats the organization. ORG
    // "Bakery;Sales" with FN "Bakery" or "Bakery, Sales" qualifies; FN "Jane Doe" does not.
    companyCard = companyCard
        || (!company.isEmpty() && !haveName
            && (fullName.isEmpty() || fullName == company || fullName == org.join(QLatin1String(", "))));
    if (companyCard) {
        // A company's name whole in Last Name, the sort column.
        const QString person = QStringList{b.e.firstName, additional, b.e.lastName}.join(QLatin1Char(' ')).simplified();
        b.e.firstName.clear();
        // A card marked as a company may have no ORG; its formatted name then stands in.
        b.e.lastName = company.isEmpty() ? fullName : company;
        if (!person.isEmpty())
            b.rest << QStringLiteral("Contact: ") + person;
        if (org.size() > 1)
            b.company << QStringLiteral("Department: ") + org.mid(1).join(QLatin1String(", "));
    } else {
        if (!haveName)
            b.setNameFrom(fullName);
        if (!org.isEmpty())
            b.company << QStringLiteral("Company: ") + org.join(QLatin1String(", "));
        if (!additional.isEmpty())
            b.rest << QStringLiteral("Additional names: ") + additional;
    }
    if (!title.isEmpty())
        b.company << QStringLiteral("Title: ") + title;
    // An address given only as printed lines.
    if (!b.haveAddress)
        for (const Address& a : labels)
            b.addAddress(a);
    // Comes after the last addition: boxes are given by rank over all numbers, and the memo is
    // joined from all lists at once.
    Conversion c = b.finish();
    c.company = companyCard;
    return c;
}

void appendCard(QByteArray& out, const Entry& e, CardNotes& notes)
{
    // The property's name, with the parameter that keeps CR LF breaks.
    auto named = [&notes](const char* nameAndParams, const QStringList& values) {
        QByteArray name(nameAndParams);
        // The parameter applies to the property as a whole, so all its parts are judged together.
        // Mixed breaks cannot be expressed by it: they are only counted, and no parameter is
        // written.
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

    // A blank number 1 before a number 2 keeps its place as an empty TEL.
    auto blank = [&](int number) {
        const NumberFields& f = numberFields(number);
        // A number with a phone type but no digits is not blank, so its type is still written.
        return e[f.area].isEmpty() && e[f.exchange].isEmpty() && e[f.line].isEmpty()
            && (e[f.type] == kNoPhoneType || e[f.type].isEmpty());
    };
    auto numberOf = [&](int number) {
        const NumberFields& f = numberFields(number);
        const NumberParts parts{e[f.area], e[f.exchange], e[f.line]};
        // With all parts empty numberText would give a lone "-", hence the separate case.
        return parts.area.isEmpty() && parts.exchange.isEmpty() && parts.line.isEmpty() ? kEmpty : numberText(parts);
    };

    VCardWriter w(out);
    w.begin();
    // vCard 4.0 wants a formatted name that says something.
    QString formatted = QStringList{e.firstName, e.lastName}.join(QLatin1Char(' ')).trimmed();
    if (formatted.isEmpty())
        formatted = e.email.trimmed();
    for (int number = 1; number <= 2 && formatted.isEmpty(); ++number)
        formatted = numberOf(number);
    if (formatted.isEmpty())
        formatted = QStringLiteral("(no name)");
    w.text("FN", formatted);
    // N and ADR from the table: each field in its part.
    QStringList n(5, kEmpty);
    QStringList adr(7, kEmpty);
    bool haveAddress = false;
    for (const ContactField& c : contactFields()) {
        if (c.component < 0)
            continue;
        const QString& v = e[c.field];
        // Any table field with a component that is not of N lands in ADR, so another structured
        // property would need a branch of its own. Component numbers must stay below 5 for N and 7
        // for ADR.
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

    const bool blank2 = blank(2);
    for (int number = 1; number <= 2; ++number) {
        const NumberFields& f = numberFields(number);
        const QString& code = e[f.type];
        // Counted before blank numbers are skipped. Such a code has no TYPE to stand for it, so
        // the number is written as a plain TEL.
        if (phoneTypeIndex(code) < 0 && code != kNoPhoneType)
            ++notes.otherPhoneTypes;
        // Number 2 is skipped when blank, but number 1 only when both are: with only number 2
        // filled, an empty TEL goes out first to hold the first box.
        if (number == 2 ? blank2 : (blank(1) && blank2))
            continue;
        const NumberParts parts{e[f.area], e[f.exchange], e[f.line]};
        const bool none = parts.area.isEmpty() && parts.exchange.isEmpty() && parts.line.isEmpty();
        const QString text = none ? kEmpty : numberText(parts);
        if (!none) {
            // Splits the text just as the reader will. Area "035", exchange "122" and line "3344"
            // give "(035) 122-3344", which splitNumber refuses for its leading 0, so the number
            // would come back in the memo and is counted.
            const std::optional<NumberParts> back = splitNumber(text);
            if (!back || back->area != parts.area || back->exchange != parts.exchange || back->line != parts.line)
                ++notes.unsplittableNumbers;
        }
        const int type = phoneTypeIndex(code);
        // The pager code goes out as cell, which phoneCode turns back into the same code.
        QByteArray property = type == kHomePhone ? "TEL;TYPE=home"
            : type == kWorkPhone                 ? "TEL;TYPE=work"
            : type == kPagerPhone                ? "TEL;TYPE=cell"
                                                 : "TEL";
        // Number 1 is the preferred one, which a reader puts first.
        if (number == 1)
            property += ";PREF=1";
        w.text(named(property.constData(), {text}), text);
    }
    if (!e.email.isEmpty())
        w.text(named(contactField(Field::Email).property, {e.email}), e.email);
    if (!e.memo.isEmpty())
        w.text(named(contactField(Field::Memo).property, {e.memo}), e.memo);
    w.end();
}

}  // namespace qel

#include "core/contacts/csvmapping.h"

#include "core/contacts/entrybuilder.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace qel {

struct CsvColumns::Column {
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
    kNumbered = 10
};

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

Column columnNamed(const QString& header)
{
    Column c;
    c.name = header;
    const QString name = header.trimmed();
    // The export's own columns, as they are.
    for (const ContactField& f : contactFields()) {
        if (name.compare(QLatin1String(f.caption), Qt::CaseInsensitive) != 0)
            continue;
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
        if (part == QLatin1String("value"))
            c.kind = Column::PhoneValue;
        else if (part == QLatin1String("type") || part == QLatin1String("label"))
            c.kind = Column::PhoneType;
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

CsvColumns::CsvColumns(const QStringList& header)
{
    for (const QString& name : header)
        columns_.push_back(columnNamed(name));
}

CsvColumns::~CsvColumns() = default;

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

Conversion CsvColumns::entryOf(const QStringList& fields) const
{
    EntryBuilder b;
    const std::size_t n = std::min(columns_.size(), static_cast<std::size_t>(fields.size()));
    // The export's own columns first: they say exactly what goes where.
    for (std::size_t i = 0; i < n; ++i) {
        const Column& c = columns_[i];
        if (c.kind == Column::Exact
            && (!fields[int(i)].isEmpty() || b.e[c.field] == kNoPhoneType || b.e[c.field].isEmpty()))
            b.e[c.field] = fields[int(i)];
    }
    for (int number = 1; number <= 2; ++number) {
        const NumberFields& f = numberFields(number);
        if (!b.e[f.area].isEmpty() || !b.e[f.exchange].isEmpty() || !b.e[f.line].isEmpty()
            || (b.e[f.type] != kNoPhoneType && !b.e[f.type].isEmpty()))
            b.takeSlot(number - 1);
    }

    std::map<int, Address> addresses;
    std::map<int, QString> phoneTypes;
    QString fullName;
    for (std::size_t i = 0; i < n; ++i) {
        const Column& c = columns_[i];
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
        case Column::Street: addresses[c.group].streets << v; break;
        case Column::City: addresses[c.group].city = v; break;
        case Column::State: addresses[c.group].state = v; break;
        case Column::Zip: addresses[c.group].zip = v; break;
        case Column::Country: addresses[c.group].country = v; break;
        case Column::Phone: b.addNumber(v, c.code, c.name.trimmed(), c.fax, false); break;
        case Column::PhoneValue: {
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
    for (auto& [group, a] : addresses) {
        a.label = group == kHome ? QStringLiteral("Home address")
            : group == kBusiness ? QStringLiteral("Business address")
            : group == kOther    ? QStringLiteral("Other address")
                                 : QStringLiteral("Address");
        b.addAddress(a);
    }
    if (b.e.firstName.isEmpty() && b.e.lastName.isEmpty())
        b.setNameFrom(fullName);
    return b.finish();
}

QStringList csvHeader()
{
    QStringList header;
    for (const ContactField& f : contactFields())
        header << QLatin1String(f.caption);
    return header;
}

QStringList csvRecord(const Entry& entry)
{
    return entry.values();
}

}  // namespace qel

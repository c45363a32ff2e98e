/*
 * Holds the constant tables that describe an entry, with the lookups over them. Entry's indexing,
 * listing and rebuilding go through the member pointers of entryFields(), so one row decides where
 * a field's value lives. The tables are function-local statics, built at the first call, so
 * references and pointers into them stay good between calls.
 */
#include "core/book/entry.h"

namespace qel {

const std::array<FieldInfo, kFieldCount>& entryFields()
{
    // A row's position must equal the number of its Field: fieldInfo() indexes by that number, and
    // values() lists in row order what fromValues() reads back by number.
    static const std::array<FieldInfo, kFieldCount> fields = {{
        // The memo box takes less than its column: a longer memo comes only
        // from elsewhere, and is shown and kept whole. The hidden boxes of the
        // phone-type codes are the program's to fill.
        {Field::FirstName, "FirstName", 20, "FldFirstName", 1, 20, &Entry::firstName},
        {Field::LastName, "LastName", 20, "FldLastName", 2, 20, &Entry::lastName},
        {Field::Address, "Address", 150, "FldAddress", 3, 150, &Entry::address},
        {Field::City, "City", 20, "FldCity", 4, 20, &Entry::city},
        {Field::State, "State", 20, "FldState", 5, 20, &Entry::state},
        {Field::Zip, "Zip", 10, "FldZip", 6, 10, &Entry::zip},
        {Field::Area1, "Area1", 3, "FldArea1", 7, 3, &Entry::area1},
        {Field::Phone1, "Phone1", 3, "FldPre1", 8, 3, &Entry::phone1},
        {Field::Lata1, "Lata1", 4, "FldLata1", 9, 4, &Entry::lata1},
        {Field::Area2, "Area2", 3, "FldArea2", 10, 3, &Entry::area2},
        {Field::Phone2, "Phone2", 3, "FldPre2", 11, 3, &Entry::phone2},
        {Field::Lata2, "Lata2", 4, "FldLata2", 12, 4, &Entry::lata2},
        {Field::Email, "Email", 100, "FldEmail", 14, 100, &Entry::email},
        {Field::HPPC1, "HPPC1", 1, "OptBox1", -1, 0, &Entry::hppc1},
        {Field::HPPC2, "HPPC2", 1, "OptBox2", -1, 0, &Entry::hppc2},
        {Field::Memo, "Memo", 200, "FldNotes", 13, 150, &Entry::memo},
    }};
    return fields;
}

const FieldInfo& fieldInfo(Field field)
{
    return entryFields()[static_cast<std::size_t>(field)];
}

const FieldInfo* fieldOfColumn(const QString& column)
{
    for (const FieldInfo& f : entryFields())
        if (column == QLatin1String(f.column))
            return &f;
    return nullptr;
}

const FieldInfo* fieldOfFocusCode(int code)
{
    // Without this test a code of -1 would match HPPC1, the first of the hidden boxes.
    if (code <= 0)
        return nullptr;
    // Searched, not indexed, as focus codes do not follow the rows: Memo, the last row, has 13 and
    // Email 14.
    for (const FieldInfo& f : entryFields())
        if (f.focusCode == code)
            return &f;
    return nullptr;
}

QString columnName(Field field)
{
    return QLatin1String(fieldInfo(field).column);
}

QString& Entry::operator[](Field field)
{
    return this->*fieldInfo(field).value;
}

const QString& Entry::operator[](Field field) const
{
    return this->*fieldInfo(field).value;
}

QStringList Entry::values() const
{
    QStringList list;
    list.reserve(kFieldCount);
    for (const FieldInfo& f : entryFields())
        list << this->*f.value;
    return list;
}

Entry Entry::fromValues(const QStringList& values)
{
    Entry entry;
    // QStringList::value gives an empty string past the end, so a list of three fills FirstName,
    // LastName and Address and leaves the others empty. Items after the sixteenth are ignored.
    for (const FieldInfo& f : entryFields())
        entry.*f.value = values.value(static_cast<int>(f.field));
    return entry;
}

const std::array<PhoneType, 3>& phoneTypes()
{
    static const std::array<PhoneType, 3> types = {{
        {"0", "Home Phone: "},
        {"2", "Work Phone: "},
        {"3", "Pager/Cellular: "},
    }};
    return types;
}

QString phoneTypeCode(int index)
{
    // The untyped index has no row, so it is answered before the lookup; another index outside 0
    // to 2 makes at() throw.
    if (index == kUntypedPhone)
        return kNoPhoneType;
    return QLatin1String(phoneTypes().at(static_cast<std::size_t>(index)).code);
}

int phoneTypeIndex(const QString& code)
{
    // Index and code differ: "3" is found at index 2. The code "1" has no row, so it gives -1,
    // just as unknown text does.
    for (std::size_t i = 0; i < phoneTypes().size(); ++i)
        if (code == QLatin1String(phoneTypes()[i].code))
            return static_cast<int>(i);
    return -1;
}

int phoneTypeIndex(std::string_view code)
{
    for (std::size_t i = 0; i < phoneTypes().size(); ++i)
        if (code == phoneTypes()[i].code)
            return static_cast<int>(i);
    return -1;
}

const NumberFields& numberFields(int number)
{
    static const NumberFields numbers[2] = {
        {Field::Area1, Field::Phone1, Field::Lata1, Field::HPPC1},
        {Field::Area2, Field::Phone2, Field::Lata2, Field::HPPC2},
    };
    // A number other than 2 selects the first telephone number.
    return numbers[number == 2 ? 1 : 0];
}

const std::array<Criterion, 7>& searchCriteria()
{
    // A list index is not a Field number: index 6 is Memo here, but Area1 in the enum.
    static const std::array<Criterion, 7> criteria = {{
        {"First Name", Field::FirstName},
        {"Last Name", Field::LastName},
        {"Address", Field::Address},
        {"City", Field::City},
        {"State", Field::State},
        {"Zip", Field::Zip},
        {"Memo", Field::Memo},
    }};
    return criteria;
}

}  // namespace qel

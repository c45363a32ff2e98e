/*
 * Ties each entry field to its readable name and vCard place, and measures values in characters.
 */
#include "core/contacts/contactfields.h"

namespace qel {

const std::array<ContactField, kFieldCount>& contactFields()
{
    // Rows stand in Field order, as contactField() indexes by it. Components count from 0: N puts
    // the last name before the first, and ADR has two parts ahead of the street.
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

int characterCount(const QString& value)
{
    int count = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A surrogate pair counts once, so "a" followed by U+1F600 has size 3 but count 2; an
        // unpaired surrogate counts as one.
        if (value[i].isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

}  // namespace qel

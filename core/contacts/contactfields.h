// Entries as other address books hold them: each field of an entry with its
// readable name (the CSV header, and in messages) and its place in a vCard,
// and what became of one card or record on its way in.
#pragma once

#include "core/book/entry.h"

#include <QString>
#include <QStringList>

#include <array>

namespace qel {

struct ContactField {
    Field field;
    const char* caption;  // readable name: the CSV header, and in messages
    const char* property;  // the vCard property that holds it ("TEL": see numberFields)
    int component;  // its part of a structured value (N, ADR), else -1
};
// All sixteen, in the order of the entry's table (entryFields()), which a
// test holds them to.
const std::array<ContactField, kFieldCount>& contactFields();
const ContactField& contactField(Field field);

// What became of one card or record.
struct Conversion {
    Entry entry;
    // Set when the entry cannot be stored whole: which fields, how long.
    QStringList tooLong;
    // The same fields as the entry holds them now, cut to fit.
    QStringList cuts;
    bool empty = false;  // nothing in it for the book
    // It has a name, a number, an e-mail address or an address.
    bool substance = false;
    // Data with no place in the book, by name (property or column).
    QStringList notImported;
    // What the memo took besides the contact's own note, in its order and
    // before any cut: further numbers, e-mail and postal addresses, the
    // company and title, the rest. A writer of the memo back into a card
    // leaves these out, as the card holds them in their own properties.
    QStringList memoAdded;
    // A company's card: its name is the company's (ORG), in Last Name.
    bool company = false;
};

// The length of a value as the book counts it: in characters.
int characterCount(const QString& value);

}  // namespace qel

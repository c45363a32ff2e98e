// One contact of a folder of cards as the sync sees it: the entry its card
// maps to (by the contacts mapping, cut to fit as it cuts), a card rewritten from the
// card as it was with only the fields the book changed replaced, and a new
// card for an entry of the book.
#pragma once

#include "core/book/entry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <bitset>
#include <functional>
#include <optional>

namespace qel {

using FieldSet = std::bitset<kFieldCount>;

inline bool hasField(const FieldSet& set, Field field)
{
    return set.test(static_cast<std::size_t>(field));
}

struct CardEntry {
    Entry entry;
    QStringList cuts;  // as the mapping tells them: "Notes cut from 250 to 200 characters"
    QString uid;  // the card's UID, if it has one
};
// The entry of a file's first card; nothing when the file holds no complete
// card or the card has nothing for the book.
std::optional<CardEntry> cardEntry(const QByteArray& file);

// The card rewritten: the properties that hold these fields of the entry
// replaced by its values, REV set to now, every other property kept as it
// was written.
QByteArray rewriteCard(const QByteArray& file, const Entry& entry, const FieldSet& fields);

// A new vCard 3.0 card for the entry, with this UID.
QByteArray newCard(const Entry& entry, const QString& uid);

}  // namespace qel

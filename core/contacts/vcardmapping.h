// Entries as vCard cards: a card read becomes an entry, an entry is written
// as one vCard 4.0 card.
#pragma once

#include "core/contacts/contactfields.h"

#include <QByteArray>

namespace qel {

struct VCard;

Conversion entryOfCard(const VCard& card);
// One vCard 4.0 card; counts what the card cannot say as the book holds it.
// Its only extension is X-QEL-LINEBREAK=CRLF, which other readers ignore.
struct CardNotes {
    // Properties whose values mix kinds of line break (LF, CR LF, CR): vCard
    // has one kind, and these read back as LF. A property whose every break
    // is CR LF says so in a parameter of its own and reads back as it was.
    int mixedLineBreaks = 0;
    int otherPhoneTypes = 0;  // phone-type codes other than 0 to 3, read back as 1
    int unsplittableNumbers = 0;  // numbers that do not split back into their parts: read into the memo
};
void appendCard(QByteArray& out, const Entry& entry, CardNotes& notes);

}  // namespace qel

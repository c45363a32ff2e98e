// vCard files of other address books: the reader on any bytes comes to its
// end; each card becomes an entry that fits the book's fields and that the
// writer writes as a card that reads back as the same entry (where the card
// notes say nothing is lost); the import's reader, UTF-16 and all, passes on
// only entries that fit.
#include "core/contacts/contactimport.h"
#include "core/contacts/vcardmapping.h"
#include "core/contacts/vcardsyntax.h"
#include "fuzz/fuzzinput.h"

namespace {

void requireFits(const qel::Entry& e)
{
    for (const qel::FieldInfo& f : qel::entryFields())
        qel::fuzz::require(qel::characterCount(e.*f.value) <= f.maxLength, "an entry fits its fields");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    qel::VCardReader reader(bytes);
    qel::VCard card;
    int cards = 0;
    while (reader.next(card) && ++cards < 64) {
        const qel::Conversion read = qel::entryOfCard(card);
        requireFits(read.entry);
        QByteArray out;
        qel::CardNotes notes;
        qel::appendCard(out, read.entry, notes);
        if (notes.mixedLineBreaks != 0 || notes.otherPhoneTypes != 0 || notes.unsplittableNumbers != 0)
            continue;
        qel::VCardReader again(out);
        qel::VCard written;
        qel::fuzz::require(again.next(written), "a written card reads back");
        qel::fuzz::require(qel::entryOfCard(written).entry == read.entry, "a written card reads back the same entry");
    }
    qel::readContacts(qel::ContactFormat::VCard, bytes, [](qel::Entry&& e) {
        requireFits(e);
        return qel::Taken::Added;
    });
    return 0;
}

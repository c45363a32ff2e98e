// Cards of a folder that other programs write, as the sync reads and
// rewrites them: on any bytes the reading and the rewriting come to their
// end, and an e-mail address the book changed is what the rewritten card
// gives back.
#include "core/sync/syncedcard.h"
#include "fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qel::fuzz::Input input(data, size);
    const QByteArray card = input.nextBytes();
    QStringList values;
    for (int i = 0; i < qel::kFieldCount; ++i)
        values << input.nextText();
    const qel::Entry entry = qel::Entry::fromValues(values);

    const std::optional<qel::CardEntry> before = qel::cardEntry(card);
    qel::FieldSet all;
    all.set();
    qel::cardEntry(qel::rewriteCard(card, entry, all));

    qel::FieldSet email;
    email.set(static_cast<std::size_t>(qel::Field::Email));
    const QByteArray rewritten = qel::rewriteCard(card, entry, email);
    const bool plain = !entry.email.isEmpty() && entry.email.size() <= 100 && !entry.email.contains(QLatin1Char('\n'))
        && !entry.email.contains(QLatin1Char('\r')) && entry.email.trimmed() == entry.email;
    if (before && plain) {
        const std::optional<qel::CardEntry> after = qel::cardEntry(rewritten);
        qel::fuzz::require(after.has_value(), "a card with an e-mail address still reads");
        qel::fuzz::require(after->entry.email == entry.email, "the e-mail address written is the one read back");
    }
    return 0;
}

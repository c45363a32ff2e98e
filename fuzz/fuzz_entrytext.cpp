// The entry text from any sixteen values: its lines are the ones the
// values call for, in their order.
#include "core/text/entrytext.h"
#include "fuzz/fuzzinput.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qel::fuzz::Input input(data, size);
    qel::Entry e;
    for (const qel::FieldInfo& field : qel::entryFields())
        e.*(field.value) = input.nextText();

    const QString text = qel::entryText(e, QLatin1Char('\r'));
    // Holds even when all values are empty: the name line is always written, as ", " and its
    // break.
    qel::fuzz::require(text.endsWith(QLatin1Char('\r')), "the text ends with a line break");
    qel::fuzz::require(text.startsWith(e.lastName + QStringLiteral(", ") + e.firstName + QLatin1Char('\r')),
                       "the name comes first");

    QString book;
    qel::appendBookEntry(book, e, QLatin1Char('\r'));
    // Checked before the early return below, so it also covers values that contain line breaks
    // themselves.
    qel::fuzz::require(book == text + QStringLiteral("\r\r"), "a book entry is the entry text and a blank line");

    // Without line breaks inside the values, each line is one of the entry's.
    QString all;
    // The two type codes are not in this list because the text shows their labels, never the
    // codes.
    for (const QString* value : {&e.lastName, &e.firstName, &e.address, &e.city, &e.state, &e.zip, &e.area1, &e.phone1,
                                 &e.lata1, &e.area2, &e.phone2, &e.lata2})
        all += *value;
    if (all.contains(QLatin1Char('\r')))
        return 0;
    QStringList expected{e.lastName + QStringLiteral(", ") + e.firstName};
    if (!e.address.isEmpty())
        expected << e.address;
    // One filled value is enough for a city line. The + operators bind before <<, so the three
    // parts become a single list item: city "Reno" alone gives "Reno, ", and a ZIP code alone
    // stands without separators.
    if (!e.city.isEmpty() || !e.state.isEmpty() || !e.zip.isEmpty())
        expected << (e.city.isEmpty() ? QString() : e.city + QStringLiteral(", "))
                + (e.state.isEmpty() ? QString() : e.state + QStringLiteral("  ")) + e.zip;
    const auto phone = [&](const QString& code, const QString& area, const QString& pre, const QString& lata) {
        // The label comes from phoneLabel itself, so this tests which telephone lines appear and
        // where, not the wording of the labels.
        if (!qel::phoneLabel(code).isEmpty())
            expected << qel::phoneLabel(code) + QLatin1Char('(') + area + QStringLiteral(") ") + pre + QLatin1Char('-')
                    + lata;
    };
    phone(e.hppc1, e.area1, e.phone1, e.lata1);
    phone(e.hppc2, e.area2, e.phone2, e.lata2);
    // join puts breaks only between the lines, hence the one added for the last.
    qel::fuzz::require(text == expected.join(QLatin1Char('\r')) + QLatin1Char('\r'), "the lines are the entry's");
    return 0;
}

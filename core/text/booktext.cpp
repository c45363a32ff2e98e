#include "core/text/booktext.h"

#include "core/book/booksession.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace qel {

namespace {

// The fields the entry text uses; e-mail and memo never appear in it.
constexpr Field kTextFields[] = {Field::LastName, Field::FirstName, Field::Address, Field::City,   Field::State,
                                 Field::Zip,      Field::HPPC1,     Field::Area1,   Field::Phone1, Field::Lata1,
                                 Field::HPPC2,    Field::Area2,     Field::Phone2,  Field::Lata2};

// Puts the stored bytes into value as the form shows them, reusing value's
// buffer: ASCII, nearly every value of a book, is widened in place.
void setShown(QString& value, std::string_view bytes, Field field, const EntryForm& form)
{
    const bool ascii =
        std::all_of(bytes.begin(), bytes.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; });
    if (ascii) {
        value.resize(static_cast<qsizetype>(bytes.size()));
        QChar* out = value.data();
        for (std::size_t i = 0; i < bytes.size(); ++i)
            out[i] = QLatin1Char(bytes[i]);
    } else {
        value = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    form.toShown(field, value);
}

}  // namespace

QString bookText(const std::vector<Entry>& entries, QChar lineBreak)
{
    QString text;
    for (const Entry& entry : entries)
        appendBookEntry(text, entry, lineBreak);
    return text;
}

QString bookText(const BookSession& session, QChar lineBreak)
{
    const BookView* view = session.view();
    if (!view)
        return QString();
    const EntryForm& form = session.form();
    QStringList columns;
    for (Field f : kTextFields)
        columns << columnName(f);

    // Two passes over the book: the first measures each entry's text, the
    // second writes it straight into its place in the view's order. Only the
    // whole text and one entry's are ever held, and no entry goes through
    // the form's boxes: the form says how it shows each value.
    const std::size_t n = static_cast<std::size_t>(view->count());
    std::vector<qsizetype> start(n + 1, 0);  // first each entry's length, then where it starts
    Entry entry;
    QString one;
    QString text;
    bool placed = false;
    view->scanColumns(columns, 2, [&](int pass, int index, const std::string_view* values) {
        for (std::size_t i = 0; i < std::size(kTextFields); ++i)
            setShown(entry[kTextFields[i]], values[i], kTextFields[i], form);
        one.resize(0);
        appendBookEntry(one, entry, lineBreak);
        const auto at = static_cast<std::size_t>(index);
        if (pass == 0) {
            start[at] = one.size();
            return;
        }
        if (!placed) {
            qsizetype total = 0;
            for (std::size_t i = 0; i < n; ++i)
                total += std::exchange(start[i], total);
            start[n] = total;
            text.resize(total);
            placed = true;
        }
        // Both passes read the same rows in one transaction, so this never
        // fails; if it did, nothing is written outside the text.
        if (start[at + 1] - start[at] != one.size())
            throw EngineError(EngineFailure::Other, 0, QStringLiteral("The book changed while it was being read."));
        std::copy(one.cbegin(), one.cend(), text.data() + start[at]);
    });
    return text;
}

}  // namespace qel

#include "core/text/booktext.h"

#include "core/book/booksession.h"

#include <algorithm>
#include <optional>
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

namespace {

// How many UTF-8 bytes the text takes; an unpaired surrogate takes those of
// the replacement character, as QString::toUtf8 writes it.
qsizetype utf8Length(const QString& text)
{
    qsizetype bytes = 0;
    const qsizetype n = text.size();
    const QChar* p = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i].unicode();
        if (u < 0x80)
            bytes += 1;
        else if (u < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

void writeUtf8(const QString& text, char* out)
{
    const qsizetype n = text.size();
    const QChar* p = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i].unicode();
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1].unicode()))
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), p[++i].unicode());
        else if (QChar::isSurrogate(c))
            c = QChar::ReplacementCharacter;
        if (c < 0x800) {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *out++ = static_cast<char>(0xE0 | (c >> 12));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        } else {
            *out++ = static_cast<char>(0xF0 | (c >> 18));
            *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
}

struct Utf16Text {
    using Text = QString;
    static qsizetype length(const QString& one) { return one.size(); }
    static void write(const QString& one, QString& text, qsizetype at)
    {
        std::copy(one.cbegin(), one.cend(), text.data() + at);
    }
};

struct Utf8Text {
    using Text = QByteArray;
    static qsizetype length(const QString& one) { return utf8Length(one); }
    static void write(const QString& one, QByteArray& text, qsizetype at) { writeUtf8(one, text.data() + at); }
};

// Thrown out of the scan when the caller gives the text up.
struct GivenUp { };

constexpr int kProgressEvery = 4096;

// Two passes over the book: the first measures each entry's text, the
// second writes it straight into its place in the view's order. Only the
// whole text and one entry's are ever held, and no entry goes through the
// form's boxes: the form says how it shows each value.
template <typename Encoding>
std::optional<typename Encoding::Text> buildBookText(const BookSession& session, QChar lineBreak,
                                                     const BookTextProgress& progress)
{
    using Text = typename Encoding::Text;
    const BookView* view = session.view();
    if (!view)
        return Text();
    const EntryForm& form = session.form();
    QStringList columns;
    for (Field f : kTextFields)
        columns << columnName(f);

    const std::size_t n = static_cast<std::size_t>(view->count());
    std::vector<qsizetype> start(n + 1, 0);  // first each entry's length, then where it starts
    Entry entry;
    QString one;
    Text text;
    bool placed = false;
    qint64 done = 0;
    const qint64 total = 2 * static_cast<qint64>(n);
    try {
        view->scanColumns(columns, 2, [&](int pass, int index, const std::string_view* values) {
            if (progress && ++done % kProgressEvery == 0 && !progress(done, total))
                throw GivenUp();
            for (std::size_t i = 0; i < std::size(kTextFields); ++i)
                setShown(entry[kTextFields[i]], values[i], kTextFields[i], form);
            one.resize(0);
            appendBookEntry(one, entry, lineBreak);
            const auto at = static_cast<std::size_t>(index);
            if (pass == 0) {
                start[at] = Encoding::length(one);
                return;
            }
            if (!placed) {
                qsizetype sum = 0;
                for (std::size_t i = 0; i < n; ++i)
                    sum += std::exchange(start[i], sum);
                start[n] = sum;
                text.resize(sum);
                placed = true;
            }
            // Both passes read the same rows in one transaction, so this
            // never fails; if it did, nothing is written outside the text.
            if (start[at + 1] - start[at] != Encoding::length(one))
                throw EngineError(EngineFailure::Other, 0, QStringLiteral("The book changed while it was being read."));
            Encoding::write(one, text, start[at]);
        });
    } catch (const GivenUp&) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

QString bookText(const BookSession& session, QChar lineBreak)
{
    return *buildBookText<Utf16Text>(session, lineBreak, {});
}

std::optional<QByteArray> bookTextUtf8(const BookSession& session, QChar lineBreak, const BookTextProgress& progress)
{
    return buildBookText<Utf8Text>(session, lineBreak, progress);
}

}  // namespace qel

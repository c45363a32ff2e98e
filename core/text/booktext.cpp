#include "core/text/booktext.h"

#include "core/book/booksession.h"

#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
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

// Each entry's text in UTF-16: every value as the form shows it.
class Utf16Text {
public:
    using Text = QString;
    Utf16Text(const EntryForm& form, QChar lineBreak) : form_(form), lineBreak_(lineBreak) { }
    // The entry's text from its stored values, one for each of kTextFields.
    const QString& entryText(const std::string_view* values)
    {
        for (std::size_t i = 0; i < std::size(kTextFields); ++i)
            setShown(entry_[kTextFields[i]], values[i], kTextFields[i], form_);
        one_.resize(0);
        appendBookEntry(one_, entry_, lineBreak_);
        return one_;
    }
    static void write(const QString& one, QString& text, qsizetype at)
    {
        std::copy(one.cbegin(), one.cend(), text.data() + at);
    }

private:
    const EntryForm& form_;
    QChar lineBreak_;
    Entry entry_;
    QString one_;
};

bool isAscii(std::string_view bytes)
{
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        if (word & 0x8080808080808080u)
            return false;
    }
    for (; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    return true;
}

// Each entry's text in UTF-8, laid out from the bytes of the file: a value
// the form shows as stored (nearly every value of a book) is taken as it is,
// any other goes through the form.
class Utf8Text {
public:
    using Text = QByteArray;
    Utf8Text(const EntryForm& form, QChar lineBreak) : form_(form), lineBreak_(QString(lineBreak).toStdString())
    {
        for (Field f : kTextFields)
            rules_[at(f)] = form.shownAsStored(f);
    }
    const std::string& entryText(const std::string_view* values)
    {
        for (std::size_t i = 0; i < std::size(kTextFields); ++i) {
            const std::size_t f = at(kTextFields[i]);
            if (asStored(rules_[f], values[i])) {
                shown_[f] = values[i];
                continue;
            }
            QString value = QString::fromUtf8(values[i].data(), static_cast<qsizetype>(values[i].size()));
            form_.toShown(kTextFields[i], value);
            changed_[f] = value.toUtf8();
            shown_[f] = std::string_view(changed_[f].constData(), static_cast<std::size_t>(changed_[f].size()));
        }
        one_.clear();
        layBookEntry(*this);
        return one_;
    }
    static void write(const std::string& one, QByteArray& text, qsizetype at)
    {
        std::memcpy(text.data() + at, one.data(), one.size());
    }

    // The layout's side.
    bool empty(Field f) const { return shown_[at(f)].empty(); }
    void value(Field f) { one_.append(shown_[at(f)]); }
    void fixed(const char* ascii) { one_.append(ascii); }
    void lineBreak() { one_.append(lineBreak_); }
    int phoneType(Field f) const { return phoneTypeIndex(shown_[at(f)]); }

private:
    static std::size_t at(Field f) { return static_cast<std::size_t>(f); }
    static bool asStored(const EntryForm::ShownAsStored& rule, std::string_view bytes)
    {
        if (static_cast<qsizetype>(bytes.size()) > rule.maxBytes)
            return false;
        if (isAscii(bytes))
            return !rule.asciiWithoutCR || bytes.find('\r') == std::string_view::npos;
        return !rule.asciiWithoutCR && QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())).isValidUtf8();
    }

    const EntryForm& form_;
    std::string lineBreak_;
    std::array<EntryForm::ShownAsStored, kFieldCount> rules_;
    std::array<std::string_view, kFieldCount> shown_;
    std::array<QByteArray, kFieldCount> changed_;  // the values the form changes, as shown
    std::string one_;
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
    QStringList columns;
    for (Field f : kTextFields)
        columns << columnName(f);

    const std::size_t n = static_cast<std::size_t>(view->count());
    std::vector<qsizetype> start(n + 1, 0);  // first each entry's length, then where it starts
    Encoding entries(session.form(), lineBreak);
    Text text;
    bool placed = false;
    qint64 done = 0;
    const qint64 total = 2 * static_cast<qint64>(n);
    try {
        view->scanColumns(columns, 2, [&](int pass, int index, const std::string_view* values) {
            if (progress && ++done % kProgressEvery == 0 && !progress(done, total))
                throw GivenUp();
            const auto& one = entries.entryText(values);
            const auto length = static_cast<qsizetype>(one.size());
            const auto at = static_cast<std::size_t>(index);
            if (pass == 0) {
                start[at] = length;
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
            if (start[at + 1] - start[at] != length)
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

#include "core/text/booktext.h"

#include "core/book/booksession.h"
#include "core/book/boxtext.h"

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

bool isAscii(std::string_view bytes)
{
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        if (word & 0x8080808080808080u)
            return false;
    }
    unsigned char high = 0;
    for (; i < bytes.size(); ++i)
        high |= static_cast<unsigned char>(bytes[i]);
    return high < 0x80;
}

// The fields the entry text uses; e-mail and memo never appear in it.
constexpr Field kTextFields[] = {Field::LastName, Field::FirstName, Field::Address, Field::City,   Field::State,
                                 Field::Zip,      Field::HPPC1,     Field::Area1,   Field::Phone1, Field::Lata1,
                                 Field::HPPC2,    Field::Area2,     Field::Phone2,  Field::Lata2};

// Puts the stored bytes into value as the form shows them, reusing value's
// buffer: ASCII, nearly every value of a book, is widened in place.
void setShown(QString& value, std::string_view bytes, Field field, const EntryForm& form)
{
    if (isAscii(bytes)) {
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
    // Takes the entry's stored values, one for each of kTextFields, and
    // gives the length of its text.
    qsizetype take(const std::string_view* values)
    {
        for (std::size_t i = 0; i < std::size(kTextFields); ++i)
            setShown(entry_[kTextFields[i]], values[i], kTextFields[i], form_);
        one_.resize(0);
        appendBookEntry(one_, entry_, lineBreak_);
        return one_.size();
    }
    // Writes the text of the entry taken last.
    void write(QString& text, qsizetype at) const { std::copy(one_.cbegin(), one_.cend(), text.data() + at); }
    // Its length in UTF-16.
    qsizetype utf16Length() const { return one_.size(); }

private:
    const EntryForm& form_;
    QChar lineBreak_;
    Entry entry_;
    QString one_;
};

// Whether the bytes read as text are the same bytes: valid UTF-8 without
// the byte order mark that QString::fromUtf8 drops from the start of a value.
bool readsAsStored(std::string_view bytes, bool ascii)
{
    if (ascii)
        return true;
    const std::string_view byteOrderMark("\xEF\xBB\xBF");
    return bytes.substr(0, byteOrderMark.size()) != byteOrderMark
        && QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())).isValidUtf8();
}

// Each entry's text in UTF-8, laid out from the bytes of the file: a value
// whose showing the form describes in advance (nearly every value of a book)
// is shown from its bytes, any other goes through the form.
class Utf8Text {
public:
    using Text = QByteArray;
    Utf8Text(const EntryForm& form, QChar lineBreak) : form_(form), lineBreak_(QString(lineBreak).toStdString())
    {
        for (Field f : kTextFields)
            shownAs_[at(f)] = form.shownAs(f);
    }
    qsizetype take(const std::string_view* values)
    {
        for (std::size_t i = 0; i < std::size(kTextFields); ++i)
            show(kTextFields[i], values[i]);
        for (int number : {1, 2}) {
            const Field type = numberFields(number).type;
            phoneType_[at(type)] = phoneTypeIndex(shown_[at(type)]);
        }
        qsizetype length = 0;
        lay([&](std::string_view piece) { length += static_cast<qsizetype>(piece.size()); });
        return length;
    }
    qsizetype utf16Length() const
    {
        qsizetype units = 0;
        lay([&](std::string_view piece) {
            for (const char c : piece) {
                const auto b = static_cast<unsigned char>(c);
                units += ((b & 0xC0) != 0x80) + (b >= 0xF0);  // a lead byte; four bytes take two units
            }
        });
        return units;
    }
    void write(QByteArray& text, qsizetype at) const
    {
        char* out = text.data() + at;
        lay([&](std::string_view piece) {
            if (piece.empty())
                return;  // an empty value's view may hold no pointer at all
            std::memcpy(out, piece.data(), piece.size());
            out += piece.size();
        });
    }

private:
    static std::size_t at(Field f) { return static_cast<std::size_t>(f); }
    void show(Field field, std::string_view bytes)
    {
        const std::size_t f = at(field);
        const EntryForm::ShownAs& as = shownAs_[f];
        const bool ascii = isAscii(bytes);
        switch (as.kind) {
        case EntryForm::ShownAs::AsGiven:
            if (readsAsStored(bytes, ascii)) {
                shown_[f] = bytes;
                return;
            }
            break;
        case EntryForm::ShownAs::LineBox:
            // Cut at a length in UTF-16 units, never more than the bytes.
            if (static_cast<qsizetype>(bytes.size()) <= as.maxLength && readsAsStored(bytes, ascii)) {
                shown_[f] = bytes;
                return;
            }
            break;
        case EntryForm::ShownAs::MultiLineBox:
            if (ascii) {
                if (bytes.find('\r') == std::string_view::npos) {
                    shown_[f] = bytes;
                } else {
                    changed_[f].clear();
                    appendAsciiMultiLineBoxText(bytes, changed_[f]);
                    shown_[f] = changed_[f];
                }
                return;
            }
            break;
        case EntryForm::ShownAs::Unknown: break;
        }
        QString value = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
        form_.toShown(field, value);
        changed_[f] = value.toStdString();
        shown_[f] = changed_[f];
    }
    // The layout over the values shown, each piece of text given to out.
    template <typename Out> struct Layout {
        const Utf8Text& t;
        Out out;
        bool empty(Field f) const { return t.shown_[at(f)].empty(); }
        void value(Field f) { out(t.shown_[at(f)]); }
        void fixed(std::string_view ascii) { out(ascii); }
        void lineBreak() { out(std::string_view(t.lineBreak_)); }
        int phoneType(Field f) const { return t.phoneType_[at(f)]; }
    };
    template <typename Out> void lay(Out&& out) const
    {
        Layout<Out&> layout{*this, out};
        layBookEntry(layout);
    }

    const EntryForm& form_;
    std::string lineBreak_;
    std::array<EntryForm::ShownAs, kFieldCount> shownAs_;
    std::array<std::string_view, kFieldCount> shown_;
    std::array<std::string, kFieldCount> changed_;  // the values whose showing changes them, as shown
    std::array<int, kFieldCount> phoneType_{};  // of the phone-type fields
};

// Thrown out of the scan when the caller gives the text up.
struct GivenUp { };

constexpr int kProgressEvery = 4096;
constexpr qsizetype kKeptBlock = 1 << 20;  // in characters of the text
constexpr double kPeak = 0.8;
constexpr std::size_t kSampleEvery = 16;  // entries measured in UTF-16 too

// Two passes over the book: the first measures each entry's text, the
// second writes it straight into its place in the view's order. The first
// also keeps the texts of the first rows it meets, as long as they and the
// whole text will take no more than kPeak of the text's size in UTF-16, and
// the second begins after them: the engine reads those rows once instead of
// twice. Only the whole text, those kept and one entry's are ever held, and
// no entry goes through the form's boxes: the form says how it shows each
// value.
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
    // The texts kept, one after another in blocks that are never moved, and
    // whose they are.
    std::vector<Text> kept;
    qsizetype keptSize = 0;
    std::vector<std::uint32_t> keptIndex;
    bool keeping = true;
    qsizetype measured = 0;
    std::size_t met = 0;
    qsizetype sampled = 0;  // of the entries measured in UTF-16 too, their length
    qsizetype sampledUtf16 = 0;  // and in UTF-16
    constexpr double unitBytes = sizeof(typename Text::value_type);
    bool placed = false;
    qint64 done = 0;
    const qint64 total = 2 * static_cast<qint64>(n);
    const auto place = [&] {
        qsizetype sum = 0;
        for (std::size_t i = 0; i < n; ++i)
            sum += std::exchange(start[i], sum);
        start[n] = sum;
        text.resize(sum);
        auto block = kept.begin();
        qsizetype from = 0;
        for (const std::uint32_t i : keptIndex) {
            const qsizetype length = start[i + 1] - start[i];
            if (from + length > block->size()) {
                ++block;
                from = 0;
            }
            std::copy(block->cbegin() + from, block->cbegin() + from + length, text.begin() + start[i]);
            from += length;
            // Each entry kept is a step of the second pass done.
            if (progress && ++done % kProgressEvery == 0 && !progress(done, total))
                throw GivenUp();
        }
        std::vector<Text>().swap(kept);
        std::vector<std::uint32_t>().swap(keptIndex);
        placed = true;
    };
    try {
        view->scanColumns(columns, 2, [&](int pass, int index, const std::string_view* values) {
            if (progress && ++done % kProgressEvery == 0 && !progress(done, total))
                throw GivenUp();
            const qsizetype length = entries.take(values);
            const auto at = static_cast<std::size_t>(index);
            if (pass == 0) {
                start[at] = length;
                // Once given up (for a text in UTF-16, at the first row),
                // keeping never starts again: nothing more to weigh.
                if (!keeping)
                    return true;
                measured += length;
                if (met++ % kSampleEvery == 0) {
                    sampled += length;
                    sampledUtf16 += entries.utf16Length();
                }
                // The whole text foretold from the rows met so far: it and
                // those kept stay within kPeak of its size in UTF-16.
                const double foretold =
                    static_cast<double>(measured) / static_cast<double>(met) * static_cast<double>(n);
                const double utf16Bytes = 2 * foretold * static_cast<double>(sampledUtf16)
                    / static_cast<double>(std::max<qsizetype>(sampled, 1));
                keeping = (foretold + static_cast<double>(keptSize + length)) * unitBytes <= kPeak * utf16Bytes;
                if (!keeping)
                    return true;
                if (kept.empty() || kept.back().size() + length > kept.back().capacity()) {
                    kept.emplace_back();
                    kept.back().reserve(std::max(kKeptBlock, length));
                }
                Text& block = kept.back();
                const qsizetype end = block.size();
                block.resize(end + length);
                entries.write(block, end);
                keptSize += length;
                keptIndex.push_back(static_cast<std::uint32_t>(index));
                return false;
            }
            if (!placed)
                place();
            // Both passes read the same rows in one transaction, so this
            // never fails; if it did, nothing is written outside the text.
            if (start[at + 1] - start[at] != length)
                throw EngineError(EngineFailure::Other, 0, QStringLiteral("The book changed while it was being read."));
            entries.write(text, start[at]);
            return false;
        });
        if (!placed)
            place();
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

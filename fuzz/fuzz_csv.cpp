// CSV files of other address books: the reader on any text always comes to
// its end, a record the writer wrote reads back as it was, and every entry
// the import passes on fits the book's fields.
#include "core/contacts/contactfields.h"
#include "core/contacts/contactimport.h"
#include "core/contacts/csvsyntax.h"
#include "fuzz/fuzzinput.h"

namespace {

void requireFits(const qel::Entry& e)
{
    for (const qel::FieldInfo& f : qel::entryFields())
        qel::fuzz::require(qel::characterCount(e.*f.value) <= f.maxLength, "an entry passed on fits its fields");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(bytes);
    for (const QChar separator : {QLatin1Char(','), QLatin1Char(';')}) {
        qel::CsvReader reader(text, separator);
        qel::CsvRecord record;
        qsizetype last = -1;
        while (reader.next(record)) {
            qel::fuzz::require(reader.position() > last, "every record moves the reader on");
            last = reader.position();
        }
    }
    // The import's own reader: header, columns of any language, records.
    qel::readContacts(qel::ContactFormat::Csv, bytes, [](qel::Entry&& e) {
        requireFits(e);
        return qel::Taken::Added;
    });

    // The input as the fields of one record, written and read back.
    qel::fuzz::Input input(data, size);
    QStringList fields;
    while (!input.atEnd())
        fields << input.nextText();
    if (fields.isEmpty() || fields == QStringList{QString()})
        return 0;  // an empty line is no record
    QString written;
    qel::appendCsvRecord(written, fields);
    qel::CsvReader reader(written);
    qel::CsvRecord back;
    qel::fuzz::require(reader.next(back), "a written record reads back");
    qel::fuzz::require(back.fields == fields, "a written record reads back the same");
    qel::fuzz::require(!reader.next(back), "one record was written");
    return 0;
}

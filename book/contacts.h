// Entries as other address books hold them: vCard cards and CSV records.
// One table ties each field of an entry to its place in a card and to its
// CSV column; the telephone numbers split into the three parts the phone
// boxes hold, with the phone-type code taken from the number's type.
#pragma once

#include "book/entry.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace qel {

struct VCard;

struct ContactField {
    Field field;
    const char* caption;  // readable name: the CSV header, and in messages
    const char* property;  // the vCard property that holds it ("TEL": see numberFields)
    int component;  // its part of a structured value (N, ADR), else -1
};
// All sixteen, in column order.
const std::array<ContactField, kFieldCount>& contactFields();
const ContactField& contactField(Field field);

// A telephone number as the three phone boxes hold it.
struct NumberParts {
    QString area;
    QString exchange;
    QString line;
};
// "(716) 555-1234", "716-555-1234", "+1 716 555 1234", "555-1234" and the
// like; nothing for a number that does not split that way.
std::optional<NumberParts> splitNumber(const QString& text);
// How a number is written: "(716) 555-1234", or "555-1234" without an area.
QString numberText(const NumberParts& parts);

// What became of one card or record.
struct Conversion {
    Entry entry;
    // Set when the entry cannot be stored whole: which fields, how long.
    QStringList tooLong;
    bool empty = false;  // nothing in it for the book
    // Data with no place in the book, by name (property or column).
    QStringList notImported;
};

// The length of a value as the book counts it: in characters.
int characterCount(const QString& value);

Conversion entryOfCard(const VCard& card);
// One vCard 4.0 card; counts what the card cannot say as the book holds it.
// Its only extension is X-QEL-LINEBREAK=CRLF, which other readers ignore.
struct CardNotes {
    // Properties whose values mix kinds of line break (LF, CR LF, CR): vCard
    // has one kind, and these read back as LF. A property whose every break
    // is CR LF says so in a parameter of its own and reads back as it was.
    int mixedLineBreaks = 0;
    int otherPhoneTypes = 0;  // phone-type codes other than 0 to 3, read back as 1
    int unsplittableNumbers = 0;  // parts holding "(", ")" or "-": read back into the memo
};
void appendCard(QByteArray& out, const Entry& entry, CardNotes& notes);

// A CSV header: which column feeds what.
class CsvColumns {
public:
    explicit CsvColumns(const QStringList& header);
    ~CsvColumns();
    CsvColumns(const CsvColumns&) = delete;
    CsvColumns& operator=(const CsvColumns&) = delete;
    // Whether any column is one we know.
    bool knowsAny() const;
    QStringList unknownNames() const;
    Conversion entryOf(const QStringList& fields) const;

    struct Column;

private:
    std::vector<Column> columns_;
};
// The header of the CSV export and the record of an entry, in column order.
QStringList csvHeader();
QStringList csvRecord(const Entry& entry);

}  // namespace qel

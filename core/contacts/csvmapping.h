// Entries as CSV records: the columns of a header (ours, and the names other
// address books export) mapped to the fields, and an entry as a record.
#pragma once

#include "core/contacts/contactfields.h"

#include <QByteArray>
#include <QStringList>

#include <vector>

namespace qel {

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
// The same as UTF-8 bytes, for the format table: the header, and one entry.
struct CardNotes;
void appendCsvHeader(QByteArray& out);
void appendCsvEntry(QByteArray& out, const Entry& entry, CardNotes& notes);

}  // namespace qel

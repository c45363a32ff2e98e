// CSV files as RFC 4180 has them: fields separated by commas, records by
// line breaks, a field in double quotes may hold commas, quotes (doubled)
// and line breaks. The reader is lenient where address books are (a lone
// LF or CR ends a record too, a quote inside an unquoted field is kept as
// text), and says where it could not follow the file.
#pragma once

#include <QString>
#include <QStringList>

#include <limits>

namespace qel {

struct CsvRecord {
    int line = 0;  // where the record starts in the file, from 1
    QStringList fields;  // at most the reader's limit
    qsizetype fieldCount = 0;  // every field, kept or not
    bool extraText = false;  // a field beyond the limit holds text
    bool unterminated = false;  // the file ends inside a quoted field
};

class CsvReader {
public:
    // text must outlive the reader.
    explicit CsvReader(const QString& text, QChar separator = QLatin1Char(','));

    // The next record; false at the end. Empty lines are no records. Only
    // the first maxFields fields are kept; the rest are counted, so that a
    // line of millions of separators costs no more than its text.
    bool next(CsvRecord& record, qsizetype maxFields = std::numeric_limits<qsizetype>::max());
    qsizetype position() const { return pos_; }

private:
    const QString& text_;
    QChar separator_;
    qsizetype pos_ = 0;
    int line_ = 1;
};

// Appends one record: fields quoted when they hold a separator, a quote, a
// line break or white space at either end; ends with CR LF.
void appendCsvRecord(QString& out, const QStringList& fields);

}  // namespace qel

// CSV files as RFC 4180 has them: fields separated by commas, records by
// line breaks, a field in double quotes may hold commas, quotes (doubled)
// and line breaks. The reader is lenient where address books are (a lone
// LF or CR ends a record too, a quote inside an unquoted field is kept as
// text), and says where it could not follow the file.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <limits>
#include <memory>
#include <vector>

namespace qel {

class ContactText;

// The most text a record may keep: a real one is far shorter. What lies
// beyond it is passed over, not held.
constexpr qsizetype kMaxCsvRecordBytes = qsizetype(1) << 20;

struct CsvRecord {
    qint64 line = 0;  // where the record starts in the file, from 1
    QStringList fields;  // at most the reader's limit
    qsizetype fieldCount = 0;  // every field, kept or not
    bool extraText = false;  // a field beyond the limit holds text
    bool unterminated = false;  // the file ends inside a quoted field
    bool tooLong = false;  // its fields kept hold more than kMaxCsvRecordBytes: none is kept
    // Read without decoding: whether its bytes are UTF-8 (else
    // Windows-1252), and where its fields' ends are in the ends given.
    bool utf8 = true;
    std::size_t firstEnd = 0;
    std::size_t endCount = 0;
};
// The fields of a record read without decoding into bytes and ends.
QStringList csvFields(const CsvRecord& record, const QByteArray& bytes, const std::vector<qsizetype>& ends);

class CsvReader {
public:
    // Reads the text as it comes; text must be open and outlive the reader.
    // Fields are UTF-8 while the text is, else Windows-1252.
    explicit CsvReader(ContactText& text, QChar separator = QLatin1Char(','));
    // Text held already.
    explicit CsvReader(const QString& text, QChar separator = QLatin1Char(','));
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    // The next record; false at the end. Empty lines are no records. Only
    // the first maxFields fields are kept; the rest are counted, so that a
    // line of millions of separators costs no more than its text.
    bool next(CsvRecord& record, qsizetype maxFields = std::numeric_limits<qsizetype>::max());
    // The same without decoding the fields: fields stays empty; the bytes
    // of the fields kept are added to bytes, where each ends to ends, for
    // csvFields (elsewhere, later).
    bool nextUndecoded(CsvRecord& record, qsizetype maxFields, QByteArray& bytes, std::vector<qsizetype>& ends);
    // How far the reader is, in bytes of its text.
    qint64 position() const { return done_ + pos_; }
    // Whether the fields read so far were UTF-8; once not, they are
    // Windows-1252 from there on.
    bool isUtf8() const { return utf8_; }

private:
    // At least n bytes ahead of pos_, reading on as needed; false when the
    // text ends before.
    bool have(qsizetype n);
    void lineEndAfterCr();
    std::unique_ptr<ContactText> owned_;
    ContactText& text_;
    char separator_;
    const char* data_ = nullptr;
    qsizetype size_ = 0;
    qsizetype pos_ = 0;  // in data_
    qint64 done_ = 0;  // bytes dropped before data_
    qint64 line_ = 1;
    bool utf8_ = true;  // fields are decoded as UTF-8
};

// Appends one record: fields quoted when they hold a separator, a quote, a
// line break or white space at either end; ends with CR LF.
void appendCsvRecord(QString& out, const QStringList& fields);

}  // namespace qel

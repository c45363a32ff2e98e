/*
 * Reads CSV records from a buffer that is filled piece by piece, and writes records back as text.
 * nextUndecoded gathers the raw bytes of the kept fields and their end offsets, and csvFields
 * turns these into strings; next does both for one record. Decoding comes last because the
 * encoding may prove not to be UTF-8 while more text is read. Reading goes through have(), which
 * can move the data, so positions must not be held across a call to it.
 */
#include "core/contacts/csvsyntax.h"

#include "core/contacts/contacttext.h"
#include "engine/codepage.h"

#include <cstring>

namespace qel {

CsvReader::CsvReader(ContactText& text, QChar separator)
    : text_(text),
      separator_(separator.toLatin1()),
      data_(text.data()),
      size_(text.size())
{
    if (have(3) && std::memcmp(data_, "\xEF\xBB\xBF", 3) == 0 && text_.isUtf8())
        pos_ = 3;
    utf8_ = text_.isUtf8();
}

CsvReader::CsvReader(const QString& text, QChar separator)
    : owned_(std::make_unique<ContactText>(text.toUtf8())),
      text_(*owned_),
      separator_(separator.toLatin1())
{
    // The text was encoded as UTF-8 just above. data_ and size_ are taken only after the opening,
    // and owned_ keeps the bytes alive for as long as text_ refers to them.
    owned_->openAsIs();
    data_ = text_.data();
    size_ = text_.size();
    if (have(3) && std::memcmp(data_, "\xEF\xBB\xBF", 3) == 0)
        pos_ = 3;
}

CsvReader::~CsvReader() = default;

bool CsvReader::have(qsizetype n)
{
    if (size_ - pos_ >= n)
        return true;
    // Bytes already read are dropped and reading goes on at position 0, with done_ keeping the
    // count. data_ and size_ are fetched again below because the buffer has changed. When false
    // comes back, the bytes that are left can still be read.
    text_.drop(pos_);
    done_ += pos_;
    pos_ = 0;
    while (text_.size() < n && text_.more()) {
    }
    data_ = text_.data();
    size_ = text_.size();
    return size_ >= n;
}

void CsvReader::lineEndAfterCr()
{
    // CR LF, and the CR CR LF some phones write.
    if (have(1) && data_[pos_] == '\n')
        ++pos_;
    else if (have(2) && data_[pos_] == '\r' && data_[pos_ + 1] == '\n')
        pos_ += 2;
}

QStringList csvFields(const CsvRecord& record, const QByteArray& bytes, const std::vector<qsizetype>& ends)
{
    QStringList fields;
    fields.reserve(static_cast<qsizetype>(record.endCount));
    // A field starts where the one before it ends, also across records. With ends 2, 3, 5 and a
    // second record whose firstEnd is 2, its field runs from 3 to 5.
    qsizetype from = record.firstEnd == 0 ? 0 : ends[record.firstEnd - 1];
    for (std::size_t i = record.firstEnd; i < record.firstEnd + record.endCount; ++i) {
        const qsizetype end = ends[i];
        if (end == from)
            fields << QString();
        else if (record.utf8)
            fields << QString::fromUtf8(bytes.constData() + from, end - from);
        else
            fields << fromCp1252(QByteArray::fromRawData(bytes.constData() + from, end - from));
        from = end;
    }
    return fields;
}

bool CsvReader::next(CsvRecord& record, qsizetype maxFields)
{
    // Fresh buffers for each call, so the offsets of this record start at 0.
    QByteArray bytes;
    std::vector<qsizetype> ends;
    if (!nextUndecoded(record, maxFields, bytes, ends))
        return false;
    record.fields = csvFields(record, bytes, ends);
    return true;
}

bool CsvReader::nextUndecoded(CsvRecord& record, qsizetype maxFields, QByteArray& bytes_, std::vector<qsizetype>& ends_)
{
    record = CsvRecord();
    // The ends given continue from the bytes given.
    const qsizetype start = bytes_.size();
    record.firstEnd = ends_.size();
    // Empty lines between records are no records.
    for (;;) {
        if (!have(1))
            return false;
        const char c = data_[pos_];
        if (c != '\n' && c != '\r')
            break;
        ++pos_;
        if (c == '\r')
            lineEndAfterCr();
        ++line_;
    }
    record.line = line_;

    bool kept = true;  // the field being read is one kept
    bool text = false;  // it holds text
    // Text of the field being read, from data_.
    const auto take = [&](qsizetype from, qsizetype n) {
        if (n == 0)
            return;
        text = true;
        if (!kept || record.tooLong)
            return;
        // Counts kept text only, without separators or enclosing quotes. The record's bytes and
        // ends are taken back, so the next one joins on cleanly, but reading goes on to its end to
        // find where that next one starts.
        if (bytes_.size() - start + n > kMaxCsvRecordBytes) {
            record.tooLong = true;
            bytes_.truncate(start);
            ends_.resize(record.firstEnd);
            return;
        }
        bytes_.append(data_ + from, n);
    };
    const auto add = [&] {
        if (kept && !record.tooLong)
            ends_.push_back(bytes_.size());
        else if (text)
            record.extraText = true;
        ++record.fieldCount;
    };
    const auto finish = [&] {
        // Asked again after each record, since reading may have changed the answer. Once utf8_ is
        // false it is not set back here.
        if (!text_.isUtf8())
            utf8_ = false;
        record.utf8 = utf8_;
        record.endCount = ends_.size() - record.firstEnd;
    };
    const char separator = separator_;
    for (;;) {
        kept = record.fieldCount < maxFields;
        text = false;
        if (have(1) && data_[pos_] == '"') {
            ++pos_;
            bool closed = false;
            while (have(1)) {
                const qsizetype from = pos_;
                while (pos_ < size_ && data_[pos_] != '"' && data_[pos_] != '\n' && data_[pos_] != '\r')
                    ++pos_;
                take(from, pos_ - from);
                if (pos_ == size_)
                    continue;
                const char c = data_[pos_];
                if (c == '"') {
                    ++pos_;
                    // Two quotes in a row stand for one quote in the text; a single one closes the
                    // field. have(1) is needed because the second may not be loaded yet.
                    if (have(1) && data_[pos_] == '"') {
                        take(pos_, 1);
                        ++pos_;
                        continue;
                    }
                    closed = true;
                    break;
                }
                take(pos_, 1);
                ++pos_;
                // Counts CR LF inside quotes as one line, at its LF. The line end itself stays in
                // the field.
                if (c == '\n' || !have(1) || data_[pos_] != '\n')
                    ++line_;
            }
            if (!closed) {
                record.unterminated = true;
                add();
                finish();
                return true;
            }
        }
        // Unquoted text, or what follows a closing quote, up to the next
        // separator or line end, as it stands.
        while (have(1)) {
            const qsizetype from = pos_;
            while (pos_ < size_ && data_[pos_] != separator && data_[pos_] != '\n' && data_[pos_] != '\r')
                ++pos_;
            take(from, pos_ - from);
            if (pos_ < size_)
                break;
        }
        add();
        // The text may end without a line end. "a," still gives two fields, the second empty,
        // because the loop comes round once more after the separator.
        if (!have(1)) {
            finish();
            return true;
        }
        const char c = data_[pos_++];
        if (c == separator)
            continue;
        if (c == '\r')
            lineEndAfterCr();
        ++line_;
        finish();
        return true;
    }
}

void appendCsvRecord(QString& out, const QStringList& fields)
{
    // Quotes a field only where needed: for a comma, quote or line end in it, or white space at
    // either end. Quotes inside are doubled, so say "hi" is written as "say ""hi""".
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        const QString& f = fields[i];
        bool quote = !f.isEmpty() && (f.front().isSpace() || f.back().isSpace());
        for (const QChar c : f) {
            if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                quote = true;
                break;
            }
        }
        if (!quote) {
            out += f;
            continue;
        }
        out += QLatin1Char('"');
        for (const QChar c : f) {
            if (c == QLatin1Char('"'))
                out += QLatin1Char('"');
            out += c;
        }
        out += QLatin1Char('"');
    }
    out += QLatin1String("\r\n");
}

}  // namespace qel

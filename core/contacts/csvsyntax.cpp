#include "core/contacts/csvsyntax.h"

namespace qel {

namespace {

// The length of the line end at text: LF, CR, CR LF, or the CR CR LF some
// phones write.
qsizetype lineEndLength(const QChar* text, qsizetype size)
{
    if (text[0] != QLatin1Char('\r'))
        return 1;
    if (size >= 2 && text[1] == QLatin1Char('\n'))
        return 2;
    if (size >= 3 && text[1] == QLatin1Char('\r') && text[2] == QLatin1Char('\n'))
        return 3;
    return 1;
}

}  // namespace

CsvReader::CsvReader(const QString& text, QChar separator) : text_(text), separator_(separator)
{
    if (text_.startsWith(QChar(0xFEFF)))
        pos_ = 1;
}

bool CsvReader::next(CsvRecord& record, qsizetype maxFields)
{
    record = CsvRecord();
    const QChar* data = text_.constData();
    const qsizetype size = text_.size();
    // Empty lines between records are no records.
    while (pos_ < size && (data[pos_] == QLatin1Char('\n') || data[pos_] == QLatin1Char('\r'))) {
        pos_ += lineEndLength(data + pos_, size - pos_);
        ++line_;
    }
    if (pos_ >= size)
        return false;
    record.line = line_;

    QString field;
    const auto add = [&] {
        if (record.fieldCount++ < maxFields)
            record.fields << field;
        else if (!field.isEmpty())
            record.extraText = true;
    };
    for (;;) {
        field.clear();
        if (pos_ < size && data[pos_] == QLatin1Char('"')) {
            ++pos_;
            bool closed = false;
            while (pos_ < size) {
                const QChar c = data[pos_++];
                if (c == QLatin1Char('"')) {
                    if (pos_ < size && data[pos_] == QLatin1Char('"')) {
                        field += c;
                        ++pos_;
                        continue;
                    }
                    closed = true;
                    break;
                }
                if (c == QLatin1Char('\n')
                    || (c == QLatin1Char('\r') && (pos_ >= size || data[pos_] != QLatin1Char('\n'))))
                    ++line_;
                field += c;
            }
            if (!closed) {
                record.unterminated = true;
                add();
                return true;
            }
        }
        // Unquoted text, or what follows a closing quote, up to the next
        // separator or line end, as it stands.
        const qsizetype start = pos_;
        while (pos_ < size) {
            const QChar c = data[pos_];
            if (c == separator_ || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                break;
            ++pos_;
        }
        field.append(data + start, pos_ - start);
        add();
        if (pos_ >= size)
            return true;
        const QChar c = data[pos_++];
        if (c == separator_)
            continue;
        if (c == QLatin1Char('\r'))
            pos_ += lineEndLength(data + pos_ - 1, size - pos_ + 1) - 1;
        ++line_;
        return true;
    }
}

void appendCsvRecord(QString& out, const QStringList& fields)
{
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

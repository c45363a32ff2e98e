#include "core/contacts/csvsyntax.h"

namespace qel {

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
        if (data[pos_] == QLatin1Char('\r') && pos_ + 1 < size && data[pos_ + 1] == QLatin1Char('\n'))
            ++pos_;
        ++pos_;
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
        if (c == QLatin1Char('\r') && pos_ < size && data[pos_] == QLatin1Char('\n'))
            ++pos_;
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

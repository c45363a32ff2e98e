#include "core/contacts/contactimport.h"

#include "core/book/bookschema.h"
#include "core/contacts/csvmapping.h"
#include "core/contacts/csvsyntax.h"
#include "core/contacts/vcardmapping.h"
#include "core/contacts/vcardsyntax.h"
#include "engine/bookengine.h"
#include "engine/codepage.h"
#include "engine/rowappender.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <functional>
#include <memory>

namespace qel {

namespace {

constexpr int kProgressEvery = 1024;

// Where a card or record is, told only when there is something to tell.
struct Place {
    int card;  // from 1; 0 for a CSV record, which its line names
    int line;
    QString text() const
    {
        if (card == 0)
            return QStringLiteral("line %1").arg(line);
        return QStringLiteral("card %1 (line %2)").arg(card).arg(line);
    }
};

// Where the entries read go, one by one: false when they cannot be taken,
// which ends the reading.
using EntrySink = std::function<bool(Entry&&)>;

// Counts one more entry skipped; true when its reason is to be listed. The
// reason is built only then: a file of millions of bad records must not
// spend its time on texts no one reads.
bool listSkip(ReadContacts& read)
{
    return read.skippedCount++ < kMaxListed;
}

void note(ReadContacts& read, const QString& text)
{
    if (read.notes.size() < kMaxListed)
        read.notes << text;
    else
        ++read.notesLeftOut;
}

bool keep(ReadContacts& read, Conversion&& c, const Place& place, const EntrySink& sink)
{
    QStringList names = c.notImported;
    names.removeDuplicates();
    bool other = false;
    for (const QString& name : names) {
        const auto it = read.notImported.find(name);
        if (it != read.notImported.end())
            ++*it;
        else if (read.notImported.size() < kMaxListed)
            read.notImported.insert(name, 1);
        else
            other = true;
    }
    read.otherNamesNotImported += other ? 1 : 0;
    if (c.tooLong.isEmpty() && !c.empty)
        return sink(std::move(c.entry));
    if (listSkip(read))
        read.skipped << place.text()
                + (c.tooLong.isEmpty() ? QStringLiteral(": nothing in it has a place in the book.")
                                       : QLatin1String(": ") + c.tooLong.join(QLatin1String("; ")) + QLatin1Char('.'));
    return true;
}

bool isBlank(const QByteArray& data)
{
    for (const char c : data)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    return true;
}

void readCards(ReadContacts& read, const QByteArray& data, const EntrySink& sink, const ProgressFn& progress)
{
    VCardReader reader(data);
    VCard card;
    int number = 0;
    int notUtf8 = 0;
    QSet<QByteArray> charsets;
    QByteArrayList charsetOrder;
    int otherCharsets = 0;
    while (reader.next(card)) {
        ++number;
        const Place place{number, card.line};
        if (card.tooLong) {
            if (listSkip(read))
                read.skipped << place.text()
                        + QStringLiteral(": the card is longer than %1 MB.").arg(kMaxCardBytes >> 20);
        } else if (!card.complete) {
            if (listSkip(read))
                read.skipped << place.text() + QLatin1String(": the card has no END:VCARD.");
        } else {
            if (!keep(read, entryOfCard(card), place, sink))
                return;
            if (card.badLines > 0)
                note(read,
                     place.text() + QStringLiteral(": %1 line(s) without a colon were not read.").arg(card.badLines));
        }
        notUtf8 += card.notUtf8 ? 1 : 0;
        for (const QByteArray& c : card.unknownCharsets) {
            if (charsets.contains(c))
                continue;
            if (charsets.size() < kMaxListed) {
                charsets.insert(c);
                charsetOrder << c;
            } else {
                ++otherCharsets;
            }
        }
        if (progress && number % kProgressEvery == 0)
            progress("Reading", reader.position(), data.size());
    }
    if (number == 0 && !isBlank(data))
        read.failure = QStringLiteral("it holds no vCard (no line BEGIN:VCARD).");
    if (reader.strayLines() > 0)
        note(read, QStringLiteral("%1 line(s) outside any card were not read.").arg(reader.strayLines()));
    if (notUtf8 > 0)
        note(read, QStringLiteral("%1 card(s) held text that is not UTF-8; it was read as Windows-1252.").arg(notUtf8));
    for (const QByteArray& c : charsetOrder)
        note(read,
             QStringLiteral("The character set %1 is not known; its text was read as UTF-8 or Windows-1252.")
                 .arg(QString::fromLatin1(c)));
    if (otherCharsets > 0)
        note(read, QStringLiteral("%1 more character set(s) were not known.").arg(otherCharsets));
}

void readCsv(ReadContacts& read, const QByteArray& data, const EntrySink& sink, const ProgressFn& progress)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(data);
    if (decoder.hasError()) {
        text = fromCp1252(data);
        note(read, QStringLiteral("The file is not UTF-8; it was read as Windows-1252."));
    }
    // Comma as RFC 4180 has it; a header without one but with semicolons or
    // tabs tells what the file uses.
    QChar separator = QLatin1Char(',');
    const QStringView firstLine = QStringView(text).left(text.indexOf(QLatin1Char('\n')));
    if (!firstLine.contains(QLatin1Char(','))) {
        if (firstLine.contains(QLatin1Char(';')))
            separator = QLatin1Char(';');
        else if (firstLine.contains(QLatin1Char('\t')))
            separator = QLatin1Char('\t');
    }
    CsvReader reader(text, separator);
    CsvRecord header;
    if (!reader.next(header, kMaxCsvColumns))
        return;  // an empty file
    if (header.fieldCount > kMaxCsvColumns) {
        read.failure = QStringLiteral("its first line has %1 columns, more than the %2 of any header an import reads.")
                           .arg(header.fieldCount)
                           .arg(kMaxCsvColumns);
        return;
    }
    const CsvColumns columns(header.fields);
    if (header.unterminated || !columns.knowsAny()) {
        read.failure = QStringLiteral("its first line is no header of columns that an address book writes.");
        return;
    }
    const qsizetype width = header.fields.size();
    CsvRecord record;
    int count = 0;
    while (reader.next(record, width)) {
        const Place place{0, record.line};
        if (record.unterminated) {
            if (listSkip(read))
                read.skipped << place.text() + QLatin1String(": the file ends inside a quoted field.");
            continue;
        }
        if (record.extraText) {
            if (listSkip(read))
                read.skipped << place.text()
                        + QStringLiteral(": %1 fields, but the header has %2.").arg(record.fieldCount).arg(width);
            continue;
        }
        if (!keep(read, columns.entryOf(record.fields), place, sink))
            return;
        if (progress && ++count % kProgressEvery == 0)
            progress("Reading", reader.position(), text.size());
    }
}

void readInto(ReadContacts& read, ContactFormat format, const QByteArray& data, const EntrySink& sink,
              const ProgressFn& progress)
{
    if (format == ContactFormat::VCard)
        readCards(read, data, sink, progress);
    else
        readCsv(read, data, sink, progress);
}

QString bookFailure(const QString& path, const QString& why)
{
    return QStringLiteral("The book %1 %2").arg(path, why);
}

}  // namespace

ReadContacts readContacts(ContactFormat format, const QByteArray& data, const ProgressFn& progress)
{
    ReadContacts read;
    readInto(
        read, format, data,
        [&read](Entry&& e) {
            read.entries.push_back(std::move(e));
            return true;
        },
        progress);
    if (!read.failure.isEmpty())
        read.entries.clear();
    return read;
}

ImportReport importContacts(ContactFormat format, const QString& filePath, const QString& bookPath,
                            const ProgressFn& progress)
{
    ImportReport report;
    report.bookPath = bookPath;

    // Never open what is not a regular file: a FIFO would block.
    const QFileInfo fileInfo(filePath);
    QFile file(filePath);
    if (!fileInfo.exists()) {
        report.failure = QStringLiteral("Cannot read %1: there is no such file.").arg(filePath);
        return report;
    }
    if (!fileInfo.isFile()) {
        report.failure = QStringLiteral("Cannot read %1: it is not a regular file.").arg(filePath);
        return report;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        report.failure = QStringLiteral("Cannot read %1: %2.").arg(filePath, file.errorString());
        return report;
    }
    // The size told is not trusted (a file may grow while it is read, and
    // some report none): reading stops one byte past the limit.
    const QString tooLarge = QStringLiteral("Cannot read %1: it is larger than %2 MB, the most an import reads.")
                                 .arg(filePath)
                                 .arg(kMaxImportBytes >> 20);
    if (file.size() > kMaxImportBytes) {
        report.failure = tooLarge;
        return report;
    }
    QByteArray data;
    data.reserve(static_cast<qsizetype>(file.size()));
    constexpr qint64 kPiece = qint64(1) << 20;
    while (data.size() <= kMaxImportBytes) {
        const qsizetype had = data.size();
        data.resize(had + static_cast<qsizetype>(std::min(kPiece, kMaxImportBytes + 1 - had)));
        const qint64 got = file.read(data.data() + had, data.size() - had);
        data.resize(had + static_cast<qsizetype>(std::max<qint64>(got, 0)));
        if (got < 0) {
            report.failure = QStringLiteral("Cannot read %1: %2.").arg(filePath, file.errorString());
            return report;
        }
        if (got == 0)
            break;
    }
    file.close();
    if (data.size() > kMaxImportBytes) {
        report.failure = tooLarge;
        return report;
    }

    // The book: created as "Create New Book" creates one (with its default
    // extension for a bare name), else opened, never while in use. It is
    // opened at the first entry, or after the reading when there is none,
    // so that a file of another kind leaves a missing book missing.
    QString path = bookPath;
    if (!QFileInfo::exists(path) && QFileInfo(path).suffix().isEmpty() && !QFileInfo(path).fileName().isEmpty())
        path += QLatin1String(".qel");
    report.bookPath = path;
    std::unique_ptr<Database> db;
    std::unique_ptr<RowAppender> appender;  // before db goes
    bool creating = false;
    // A book made here that ends up without the entries goes again: left
    // empty, or without its table, a later import would refuse it.
    const auto dropCreated = [&](const EngineError* error) {
        appender.reset();
        db.reset();
        if (!creating || (error && error->kind() == EngineFailure::FileExists))
            return;  // not ours
        QFile::remove(path + QLatin1String("-journal"));
        QFile::remove(path);
        report.created = false;
    };
    const auto openBook = [&]() {
        const QFileInfo bookInfo(path);
        if (!bookInfo.exists()) {
            creating = true;
            db = createBookFile(path);
            report.created = true;
        } else if (!bookInfo.isFile()) {
            report.failure = bookFailure(path, QStringLiteral("is not a regular file."));
            return false;
        } else if (Database::isInUse(path)) {
            report.failure =
                bookFailure(path, QStringLiteral("is open in QelAddress or another program; close it there first."));
            return false;
        } else {
            db = Database::open(path);
        }
        appender = std::make_unique<RowAppender>(*db, kBookTable, bookColumnNames());
        return true;
    };
    try {
        int written = 0;
        readInto(
            report.read, format, data,
            [&](Entry&& e) {
                if (!appender && !openBook())
                    return false;
                appender->append(e.values());
                ++written;
                return true;
            },
            progress);
        if (!report.failure.isEmpty())
            return report;
        if (!report.read.failure.isEmpty()) {
            report.failure = QStringLiteral("Cannot read %1: %2").arg(filePath, report.read.failure);
            dropCreated(nullptr);
            return report;
        }
        if (!appender && !openBook())
            return report;
        appender->commit();
        report.imported = written;
    } catch (const EngineError& e) {
        report.failure = QStringLiteral("Nothing was imported: %1").arg(e.message());
        dropCreated(&e);
    }
    return report;
}

}  // namespace qel

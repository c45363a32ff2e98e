#include "core/contacts/contactimport.h"

#include "core/book/bookschema.h"
#include "core/contacts/contacttext.h"
#include "core/contacts/csvmapping.h"
#include "core/contacts/csvsyntax.h"
#include "core/contacts/vcardmapping.h"
#include "core/contacts/vcardsyntax.h"
#include "engine/bookengine.h"
#include "engine/codepage.h"
#include "engine/rowappender.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cstdio>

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

bool keep(ReadContacts& read, Conversion&& c, const Place& place, const EntrySink& sink, const ImportOptions& options)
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
    QString why;
    if (c.empty)
        why = QStringLiteral("nothing in it has a place in the book.");
    // A record of columns no table knows: not a contact read, whatever
    // else it held.
    else if (place.card == 0 && !c.substance && !c.notImported.isEmpty())
        why = QStringLiteral("no column of its name, e-mail, numbers or address was recognised.");
    else if (options.strict && !c.tooLong.isEmpty())
        why = c.tooLong.join(QLatin1String("; ")) + QLatin1Char('.');
    if (!why.isEmpty()) {
        if (listSkip(read))
            read.skipped << place.text() + QLatin1String(": ") + why;
        return true;
    }
    const QStringList cuts = c.cuts;
    const Taken taken = sink(std::move(c.entry));
    // A cut is told only of what was added.
    if (taken == Taken::Added && !cuts.isEmpty() && read.cutCount++ < kMaxListed)
        read.cut << place.text() + QLatin1String(": ") + cuts.join(QLatin1String("; ")) + QLatin1Char('.');
    return taken != Taken::Stop;
}

// "card 2 (line 9), card 4 (line 20)" and how many more.
QString placeList(const QStringList& places, int count)
{
    QString text = places.join(QLatin1String(", "));
    if (count > places.size())
        text += QStringLiteral(" and %1 more").arg(count - places.size());
    return text;
}

}  // namespace

void readVCardContacts(ReadContacts& read, ContactText& text, const EntrySink& sink, const ImportOptions& options,
                       const ProgressFn& progress)
{
    constexpr int kPlacesNamed = 10;
    VCardReader reader(text);
    VCard card;
    int number = 0;
    int notUtf8 = 0;
    QStringList notUtf8Places;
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
            if (!keep(read, entryOfCard(card), place, sink, options))
                return;
            if (card.badLines > 0)
                note(read,
                     place.text() + QStringLiteral(": %1 line(s) without a colon were not read.").arg(card.badLines));
        }
        if (card.notUtf8 && notUtf8++ < kPlacesNamed)
            notUtf8Places << place.text();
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
        if (progress && number % kProgressEvery == 0 && text.total() > 0)
            progress("Reading", text.bytesRead(), text.total());
    }
    if (number == 0 && reader.textOutsideCards())
        read.failure = QStringLiteral("it holds no vCard (no line BEGIN:VCARD).");
    if (reader.strayLines() > 0)
        note(read, QStringLiteral("%1 line(s) outside any card were not read.").arg(reader.strayLines()));
    if (notUtf8 > 0)
        note(read,
             QStringLiteral("%1 held text that is not UTF-8; it was read as Windows-1252.")
                 .arg(placeList(notUtf8Places, notUtf8)));
    for (const QByteArray& c : charsetOrder)
        note(read,
             QStringLiteral("The character set %1 is not known; its text was read as UTF-8 or Windows-1252.")
                 .arg(QString::fromLatin1(c)));
    if (otherCharsets > 0)
        note(read, QStringLiteral("%1 more character set(s) were not known.").arg(otherCharsets));
}

void readCsvContacts(ReadContacts& read, ContactText& text, const EntrySink& sink, const ImportOptions& options,
                     const ProgressFn& progress)
{
    // The header tells the separator: whichever of comma (as RFC 4180 has
    // it), semicolon and tab it holds most of, outside quotes.
    const QByteArrayView head(text.data(), text.size());
    const qsizetype newline = head.indexOf('\n');
    const QByteArrayView firstLine = head.first(newline < 0 ? head.size() : newline);
    char separator = ',';
    int most = 0;
    for (const char candidate : {',', ';', '\t'}) {
        int count = 0;
        bool quoted = false;
        for (const char c : firstLine) {
            if (c == '"')
                quoted = !quoted;
            else if (c == candidate && !quoted)
                ++count;
        }
        if (count > most) {
            most = count;
            separator = candidate;
        }
    }
    CsvReader reader(text, QLatin1Char(separator));
    CsvRecord header;
    if (!reader.next(header, kMaxCsvColumns))
        return;  // an empty file
    bool utf8 = true;
    const auto noteNotUtf8 = [&] {
        if (utf8 && !reader.isUtf8()) {
            utf8 = false;
            note(read, QStringLiteral("The file is not UTF-8; it was read as Windows-1252."));
        }
    };
    noteNotUtf8();
    if (header.fieldCount > kMaxCsvColumns) {
        read.failure = QStringLiteral("its first line has %1 columns, more than the %2 of any header an import reads.")
                           .arg(header.fieldCount)
                           .arg(kMaxCsvColumns);
        return;
    }
    const CsvColumns columns(header.fields);
    if (header.unterminated || header.tooLong || !columns.knowsAny()) {
        read.failure = QStringLiteral("its first line is no header of columns that an address book writes.");
        return;
    }
    QStringList unknown = columns.unknownNames();
    unknown.removeAll(QString());
    if (!unknown.isEmpty())
        note(read,
             QStringLiteral("%1 not recognised: %2.")
                 .arg(unknown.size() == 1 ? QStringLiteral("1 column was")
                                          : QStringLiteral("%1 columns were").arg(unknown.size()),
                      unknown.join(QLatin1String(", "))));
    const qsizetype width = header.fields.size();
    CsvRecord record;
    int count = 0;
    while (reader.next(record, width)) {
        noteNotUtf8();
        const Place place{0, record.line};
        if (record.unterminated) {
            if (listSkip(read))
                read.skipped << place.text() + QLatin1String(": the file ends inside a quoted field.");
            continue;
        }
        if (record.tooLong) {
            if (listSkip(read))
                read.skipped << place.text()
                        + QStringLiteral(": the record is longer than %1 MB.").arg(kMaxCsvRecordBytes >> 20);
            continue;
        }
        if (record.extraText) {
            if (listSkip(read))
                read.skipped << place.text()
                        + QStringLiteral(": %1 fields, but the header has %2.").arg(record.fieldCount).arg(width);
            continue;
        }
        if (!keep(read, columns.entryOf(record.fields), place, sink, options))
            return;
        if (progress && ++count % kProgressEvery == 0 && text.total() > 0)
            progress("Reading", text.bytesRead(), text.total());
    }
}

ReadContacts readContacts(ContactFormat format, ContactText& text, const EntrySink& sink,
                          const ImportOptions& options, const ProgressFn& progress)
{
    ReadContacts read;
    contactFormat(format).read(read, text, sink, options, progress);
    // Text that stops being what it looked like fails the whole file.
    if (!text.failure().isEmpty())
        read.failure = text.failure();
    return read;
}

ReadContacts readContacts(ContactFormat format, const QByteArray& data, const EntrySink& sink,
                          const ImportOptions& options, const ProgressFn& progress)
{
    ContactText text(data);
    if (!text.open()) {
        ReadContacts read;
        read.failure = text.failure();
        return read;
    }
    return readContacts(format, text, sink, options, progress);
}

namespace {

QString bookFailure(const QString& path, const QString& why)
{
    return QStringLiteral("The book %1 %2").arg(path, why);
}

// The hash of an entry's sixteen values, as the book's rows are looked up
// by: no index in the book, one pass over its rows.
std::size_t hashOfValues(const QStringList& values)
{
    return qHashRange(values.begin(), values.end());
}

}  // namespace

namespace {

// A contacts file (or standard input) open for an import: its text, read
// as the readers ask for it, and its format; or the failure in an import's
// words.
struct ContactFile {
    QFile file;
    std::unique_ptr<ContactText> text;
    ContactFormat format = ContactFormat::VCard;
    QString fileName;  // as messages name it
    QString failure;
};

std::unique_ptr<ContactFile> openContactFile(std::optional<ContactFormat> format, const QString& filePath)
{
    auto read = std::make_unique<ContactFile>();
    QFile& file = read->file;
    const bool standardInput = filePath == kStandardInput;
    if (standardInput) {
        if (!file.open(stdin, QIODevice::ReadOnly)) {
            read->failure = QStringLiteral("Cannot read standard input: %1.").arg(file.errorString());
            return read;
        }
    } else {
        // Never open what is not a regular file: a FIFO would block.
        const QFileInfo fileInfo(filePath);
        file.setFileName(filePath);
        if (!fileInfo.exists()) {
            read->failure = QStringLiteral("Cannot read %1: there is no such file.").arg(filePath);
            return read;
        }
        if (!fileInfo.isFile()) {
            read->failure = QStringLiteral("Cannot read %1: it is not a regular file.").arg(filePath);
            return read;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            read->failure = QStringLiteral("Cannot read %1: %2.").arg(filePath, file.errorString());
            return read;
        }
    }
    read->fileName = standardInput ? QStringLiteral("standard input") : filePath;
    // The size told is only for progress: a file may grow while it is read.
    read->text = std::make_unique<ContactText>(file, standardInput ? 0 : file.size());
    if (!read->text->open()) {
        read->failure = QStringLiteral("Cannot read %1: %2").arg(read->fileName, read->text->failure());
        return read;
    }
    if (!format)
        format = standardInput ? std::nullopt : formatOfFileName(filePath);
    read->format = format ? *format
                          : formatOfText(QByteArray::fromRawData(read->text->data(), read->text->size()));
    return read;
}

}  // namespace

ImportReport importContacts(std::optional<ContactFormat> format, const QString& filePath, const QString& bookPath,
                            const ProgressFn& progress, const ImportOptions& options)
{
    ImportReport report;
    report.bookPath = bookPath;

    const std::unique_ptr<ContactFile> file = openContactFile(format, filePath);
    if (!file->failure.isEmpty()) {
        report.failure = file->failure;
        return report;
    }
    const QString& fileName = file->fileName;
    report.format = file->format;

    // The book: created as "Create New Book" creates one (with its default
    // extension for a bare name), else opened, never while in use. It is
    // opened at the first entry, or after the reading when there is none,
    // so that a file of another kind leaves a missing book missing.
    const QString path = bookFileName(bookPath);
    report.bookPath = path;
    std::unique_ptr<Database> db;
    std::unique_ptr<BookView> existing;  // the book's rows before the import, when duplicates are looked for
    QMultiHash<std::size_t, int> existingHashes;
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
            if (!options.duplicates) {
                existing = std::make_unique<BookView>(*db, kBookTable, bookColumnNames(), columnName(Field::LastName));
                existingHashes.reserve(existing->count());
                existing->readAll(
                    [&](int index, const QStringList& values) { existingHashes.insert(hashOfValues(values), index); });
            }
        }
        appender = std::make_unique<RowAppender>(*db, kBookTable, bookColumnNames());
        return true;
    };
    const auto inBook = [&](const QStringList& values) {
        const std::size_t hash = hashOfValues(values);
        for (auto it = existingHashes.constFind(hash); it != existingHashes.cend() && it.key() == hash; ++it)
            if (existing->valuesAt(it.value()) == values)
                return true;
        return false;
    };
    try {
        int written = 0;
        report.read = readContacts(
            report.format, *file->text,
            [&](Entry&& e) {
                if (!appender && !openBook())
                    return Taken::Stop;
                const QStringList values = e.values();
                if (existing && inBook(values)) {
                    ++report.alreadyInBook;
                    return Taken::AlreadyThere;
                }
                appender->append(values);
                ++written;
                return Taken::Added;
            },
            options, progress);
        if (!report.failure.isEmpty())
            return report;
        if (!report.read.failure.isEmpty()) {
            report.failure = QStringLiteral("Cannot read %1: %2").arg(fileName, report.read.failure);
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

ContactCount countContacts(std::optional<ContactFormat> format, const QString& filePath)
{
    ContactCount count;
    const std::unique_ptr<ContactFile> file = openContactFile(format, filePath);
    if (!file->failure.isEmpty()) {
        count.failure = file->failure;
        return count;
    }
    const ReadContacts read = readContacts(file->format, *file->text, [&count](Entry&&) {
        ++count.contacts;
        return Taken::Added;
    });
    if (!read.failure.isEmpty()) {
        count.contacts = 0;
        count.failure = QStringLiteral("Cannot read %1: %2").arg(file->fileName, read.failure);
    }
    return count;
}

}  // namespace qel

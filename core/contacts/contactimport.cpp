#include "core/contacts/contactimport.h"

#include "core/book/bookschema.h"
#include "core/contacts/contacttext.h"
#include "core/contacts/csvmapping.h"
#include "core/contacts/csvsyntax.h"
#include "core/contacts/orderedwork.h"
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
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace qel {

namespace {

constexpr int kProgressEvery = 1024;

// Where a card or record is, told only when there is something to tell.
struct Place {
    qint64 card;  // from 1; 0 for a CSV record, which its line names
    qint64 line;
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
    qint64 number = 0;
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
    while (QByteArrayView(text.data(), text.size()).indexOf('\n') < 0 && text.size() < ContactText::kHeadBytes
           && text.more()) {
    }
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
    // Records are read here and told in order; their entries are built in
    // batches on the processor's cores meanwhile.
    struct Batch {
        std::vector<CsvRecord> records;
        QByteArray bytes;  // their fields, undecoded
        std::vector<qsizetype> ends;
        std::vector<Conversion> entries;  // of the records that are whole, in order
        // Batches told already, let go there rather than here.
        std::vector<std::shared_ptr<Batch>> told;
    };
    // A batch is of so many records, or of so much text when they are long:
    // the batches under way bound the memory.
    constexpr std::size_t kBatchRecords = 512;
    constexpr qsizetype kBatchBytes = qsizetype(2) << 20;
    OrderedWork<std::shared_ptr<Batch>> underWay;
    const auto tell = [&](Batch& batch) {
        auto entry = batch.entries.begin();
        for (const CsvRecord& record : batch.records) {
            const Place place{0, record.line};
            if (record.unterminated) {
                if (listSkip(read))
                    read.skipped << place.text() + QLatin1String(": the file ends inside a quoted field.");
            } else if (record.tooLong) {
                if (listSkip(read))
                    read.skipped << place.text()
                            + QStringLiteral(": the record is longer than %1 MB.").arg(kMaxCsvRecordBytes >> 20);
            } else if (record.extraText) {
                if (listSkip(read))
                    read.skipped << place.text()
                            + QStringLiteral(": %1 fields, but the header has %2.").arg(record.fieldCount).arg(width);
            } else if (!keep(read, std::move(*entry++), place, sink, options)) {
                return false;
            }
        }
        return true;
    };
    auto batch = std::make_shared<Batch>();
    std::vector<std::shared_ptr<Batch>> told;
    const auto tellOldest = [&] {
        told.push_back(underWay.takeOldest());
        return tell(*told.back());
    };
    const auto submit = [&] {
        batch->told = std::move(told);
        told.clear();
        underWay.submit([&columns, b = std::move(batch)] {
            b->told.clear();
            b->entries.reserve(b->records.size());
            for (const CsvRecord& r : b->records)
                if (!r.unterminated && !r.tooLong && !r.extraText)
                    b->entries.push_back(columns.entryOf(csvFields(r, b->bytes, b->ends)));
            return b;
        });
        batch = std::make_shared<Batch>();
        batch->records.reserve(kBatchRecords);
        batch->ends.reserve(kBatchRecords * static_cast<std::size_t>(width));
        while (underWay.full())
            if (!tellOldest())
                return false;
        return true;
    };
    batch->records.reserve(kBatchRecords);
    batch->ends.reserve(kBatchRecords * static_cast<std::size_t>(width));
    CsvRecord record;
    qint64 count = 0;
    while (reader.nextUndecoded(record, width, batch->bytes, batch->ends)) {
        noteNotUtf8();
        batch->records.push_back(std::move(record));
        if ((batch->records.size() == kBatchRecords || batch->bytes.size() >= kBatchBytes) && !submit())
            return;
        if (progress && ++count % kProgressEvery == 0 && text.total() > 0)
            progress("Reading", text.bytesRead(), text.total());
    }
    if (!batch->records.empty() && !submit())
        return;
    while (!underWay.empty())
        if (!tellOldest())
            return;
}

ReadContacts readContacts(ContactFormat format, ContactText& text, const EntrySink& sink, const ImportOptions& options,
                          const ProgressFn& progress)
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
    read->format = format ? *format : formatOfText(QByteArray::fromRawData(read->text->data(), read->text->size()));
    return read;
}

}  // namespace

// The rows of an import written on a thread of their own, in batches, while
// the file is read on; or here, one by one, when there are no threads to
// spare or the book is read while it is written. A failure of the writing
// is thrown where the rows are given or finished.
class RowWriter {
public:
    RowWriter(RowAppender& appender, bool beside) : appender_(appender)
    {
        if (!beside || contactWorkers() == 0)
            return;
        try {
            thread_ = std::thread([this] { write(); });
        } catch (const std::system_error&) {
            // Here, then.
        }
    }
    ~RowWriter() { stop(); }
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    void add(const QStringList& values)
    {
        if (!thread_.joinable()) {
            appender_.append(values);
            return;
        }
        RowAppender::encode(batch_.bytes, batch_.ends, values);
        if (++batch_.rows >= kBatch)
            hand();
    }
    // Every row written.
    void finish()
    {
        if (!thread_.joinable())
            return;
        if (batch_.rows > 0)
            hand();
        stop();
        rethrow();
    }

private:
    static constexpr int kBatch = 512;
    static constexpr std::size_t kBatchesWaiting = 8;
    struct Rows {
        QByteArray bytes;
        std::vector<qsizetype> ends;
        int rows = 0;
    };

    void hand()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [this] { return waiting_.size() < kBatchesWaiting || failure_; });
        if (!failure_)
            waiting_.push_back(std::move(batch_));
        // The buffers of a batch written serve again.
        if (!spare_.empty()) {
            batch_ = std::move(spare_.back());
            spare_.pop_back();
        } else {
            batch_ = Rows();
        }
        lock.unlock();
        more_.notify_one();
        rethrow();
    }
    void rethrow()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (failure_)
            std::rethrow_exception(failure_);
    }
    void stop()
    {
        if (!thread_.joinable())
            return;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        more_.notify_one();
        thread_.join();
    }
    void write()
    {
        for (;;) {
            Rows batch;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                more_.wait(lock, [this] { return done_ || !waiting_.empty(); });
                if (waiting_.empty())
                    return;
                batch = std::move(waiting_.front());
                waiting_.pop_front();
            }
            room_.notify_one();
            try {
                appender_.appendEncoded(batch.bytes, batch.ends);
                batch.bytes.resize(0);
                batch.ends.clear();
                batch.rows = 0;
                const std::lock_guard<std::mutex> lock(mutex_);
                spare_.push_back(std::move(batch));
            } catch (...) {
                const std::lock_guard<std::mutex> lock(mutex_);
                failure_ = std::current_exception();
                waiting_.clear();
                room_.notify_one();
                return;
            }
        }
    }

    RowAppender& appender_;
    Rows batch_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable more_;
    std::condition_variable room_;
    std::deque<Rows> waiting_;
    std::vector<Rows> spare_;
    bool done_ = false;
    std::exception_ptr failure_;
};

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
    std::unique_ptr<RowWriter> writer;  // before appender goes
    bool creating = false;
    // A book made here that ends up without the entries goes again: left
    // empty, or without its table, a later import would refuse it.
    const auto dropCreated = [&](const EngineError* error) {
        writer.reset();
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
        // The book's own rows are read while it is written: here, then.
        writer = std::make_unique<RowWriter>(*appender, existing == nullptr);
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
                writer->add(values);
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
        writer->finish();
        appender->commit();
        report.imported = written;
    } catch (const EngineError& e) {
        report.failure = QStringLiteral("Nothing was imported: %1").arg(e.message());
        dropCreated(&e);
    } catch (...) {
        // Out of memory, say: told further up, and the book made here goes.
        dropCreated(nullptr);
        throw;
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

/*
 * Streams a book's rows through batches that are encoded side by side, and hands the bytes to the
 * caller's writer in row order. The row callback copies values into a Batch, submit passes it to
 * OrderedWork, and writeOldest takes results back, adds up notes and progress and calls the
 * writer. A refusal by the writer sets stopped and an EngineError sets failure; exported is filled
 * in only when neither happened.
 */
#include "core/contacts/contactexport.h"

#include "core/book/bookschema.h"
#include "core/contacts/orderedwork.h"
#include "engine/bookengine.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace qel {

namespace {

constexpr int kProgressEvery = 1024;
// The rows the engine holds at a time.
constexpr std::size_t kRowBytes = 16 << 20;
// Entries are turned into text in batches, several at once on the
// processor's cores, and written in order; the batches under way bound the
// memory.
constexpr int kBatchRows = 2048;

QString bookFailure(const QString& path, const QString& why)
{
    return QStringLiteral("The book %1 %2").arg(path, why);
}

// Rows as the book holds them, copied out of the engine's reach.
struct Batch {
    QByteArray bytes;
    // Each end is also the next value's start: "Ann", an empty value and "Elm 1" give 3, 3, 8.
    std::vector<qsizetype> ends;  // where each value ends, kFieldCount per row
    int rows = 0;
};

struct Encoded {
    QByteArray bytes;
    CardNotes notes;
    int rows = 0;
};

// Works only on its own batch and result, notes included, so several calls can run at once without
// a lock.
Encoded encode(const ContactFormatInfo& format, const Batch& batch)
{
    Encoded out;
    out.rows = batch.rows;
    // Both positions run on through the whole batch and are not reset per row, which relies on
    // exactly kFieldCount ends for each one.
    qsizetype start = 0;
    std::size_t value = 0;
    for (int row = 0; row < batch.rows; ++row) {
        Entry e;
        for (const FieldInfo& f : entryFields()) {
            const qsizetype end = batch.ends[value++];
            // As the book view reads text: invalid UTF-8 becomes U+FFFD.
            e.*f.value = end == start ? QString(QLatin1String(""))
                                      : QString::fromUtf8(batch.bytes.constData() + start, end - start);
            start = end;
        }
        format.append(out.bytes, e, out.notes);
    }
    return out;
}

void addNotes(CardNotes& to, const CardNotes& from)
{
    to.mixedLineBreaks += from.mixedLineBreaks;
    to.otherPhoneTypes += from.otherPhoneTypes;
    to.unsplittableNumbers += from.unsplittableNumbers;
}

}  // namespace

ExportReport exportContacts(ContactFormat format, const QString& bookPath, const ExportWriter& write,
                            const ProgressFn& progress)
{
    ExportReport report;
    const QFileInfo info(bookPath);
    // Only something that exists and is not a regular file is turned away here; a missing path
    // goes on to openForReading.
    if (info.exists() && !info.isFile()) {
        report.failure = bookFailure(bookPath, QStringLiteral("is not a regular file."));
        return report;
    }
    OrderedWork<Encoded> underWay;
    qint64 total = 0;
    qint64 done = 0;
    qint64 lastTold = 0;
    // The oldest batch, written; false when the writer refused it.
    auto writeOldest = [&] {
        Encoded e = underWay.takeOldest();
        addNotes(report.notes, e.notes);
        done += e.rows;
        // Tested once per batch, not per row: 5000 rows are told at 2048 and 4096, while the last
        // 904 fall short of the step.
        if (progress && done - lastTold >= kProgressEvery) {
            lastTold = done;
            progress("Writing", done, total);
        }
        return e.bytes.isEmpty() || write(e.bytes);
    };
    try {
        auto db = Database::openForReading(bookPath);
        const BookView view(*db, kBookTable, bookColumnNames(), columnName(Field::LastName));
        total = view.count();
        const ContactFormatInfo& writer = contactFormat(format);
        // A format without a header has a null begin. An empty book therefore still yields a CSV
        // header, but no bytes at all as vCard.
        if (writer.begin) {
            QByteArray header;
            writer.begin(header);
            if (!write(header)) {
                report.stopped = true;
                return report;
            }
        }
        Batch batch;
        auto submit = [&] {
            // Shared: the work is copied, not its rows.
            underWay.submit(
                [&writer, b = std::make_shared<const Batch>(std::move(batch))] { return encode(writer, *b); });
            // Moving from a batch leaves its row count as it was; without a new one, each later
            // row would be submitted by itself.
            batch = Batch();
            while (underWay.full())
                if (!writeOldest())
                    return false;
            return true;
        };
        view.streamInOrder(kRowBytes, [&](int, const std::string_view* values) {
            for (int i = 0; i < kFieldCount; ++i) {
                batch.bytes.append(values[i].data(), static_cast<qsizetype>(values[i].size()));
                batch.ends.push_back(batch.bytes.size());
            }
            if (++batch.rows < kBatchRows || submit())
                return true;
            // The result of streamInOrder is not looked at, so this flag tells a refusal from the
            // end of the rows.
            report.stopped = true;
            return false;
        });
        // The rows after the last full batch, such as the 904 of 5000.
        if (!report.stopped && batch.rows > 0 && !submit())
            report.stopped = true;
        // submit takes results back only while the queue is full, so the remaining ones are
        // written here.
        while (!report.stopped && !underWay.empty())
            if (!writeOldest())
                report.stopped = true;
    } catch (const EngineError& e) {
        // Bytes the writer took before the failure stay with it.
        report.failure = e.message();
    }
    if (report.failure.isEmpty() && !report.stopped)
        report.exported = static_cast<int>(done);
    return report;
}

ExportReport exportContacts(ContactFormat format, const QString& bookPath, QByteArray& out, const ProgressFn& progress)
{
    // This writer accepts everything, so stopped stays false; after a failure, out may hold part
    // of the export.
    return exportContacts(
        format, bookPath,
        [&out](const QByteArray& bytes) {
            out += bytes;
            return true;
        },
        progress);
}

}  // namespace qel

#include "core/contacts/contactexport.h"

#include "core/book/bookschema.h"
#include "core/contacts/csvmapping.h"
#include "core/contacts/csvsyntax.h"
#include "engine/bookengine.h"

#include <QFileInfo>

#include <string_view>

namespace qel {

namespace {

constexpr int kProgressEvery = 1024;
// The rows the engine holds at a time, and the bytes gathered before they
// are handed on.
constexpr std::size_t kRowBytes = 24 << 20;
constexpr qsizetype kPieceBytes = 1 << 20;

QString bookFailure(const QString& path, const QString& why)
{
    return QStringLiteral("The book %1 %2").arg(path, why);
}

Entry entryOf(const std::string_view* values)
{
    Entry e;
    for (int i = 0; i < kFieldCount; ++i) {
        const std::string_view v = values[i];
        // As the book view reads text: invalid UTF-8 becomes U+FFFD.
        e.*entryFields()[static_cast<std::size_t>(i)].value =
            v.empty() ? QString(QLatin1String("")) : QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
    }
    return e;
}

}  // namespace

ExportReport exportContacts(ContactFormat format, const QString& bookPath, const ExportWriter& write,
                            const ProgressFn& progress)
{
    ExportReport report;
    const QFileInfo info(bookPath);
    if (info.exists() && !info.isFile()) {
        report.failure = bookFailure(bookPath, QStringLiteral("is not a regular file."));
        return report;
    }
    QByteArray piece;
    QString text;  // CSV is built as text, then encoded a piece at a time
    piece.reserve(kPieceBytes + (kPieceBytes >> 2));
    auto handOn = [&](bool all) {
        if (!text.isEmpty() && (all || text.size() * 3 >= kPieceBytes)) {
            piece += text.toUtf8();
            text.clear();
        }
        if (piece.isEmpty() || (!all && piece.size() < kPieceBytes))
            return true;
        const bool taken = write(piece);
        piece.clear();
        return taken;
    };
    try {
        auto db = Database::openForReading(bookPath);
        const BookView view(*db, kBookTable, bookColumnNames(), columnName(Field::LastName));
        const qint64 total = view.count();
        if (format == ContactFormat::Csv)
            appendCsvRecord(text, csvHeader());
        qint64 done = 0;
        view.streamInOrder(kRowBytes, [&](int, const std::string_view* values) {
            const Entry e = entryOf(values);
            if (format == ContactFormat::VCard)
                appendCard(piece, e, report.notes);
            else
                appendCsvRecord(text, csvRecord(e));
            ++done;
            if (progress && done % kProgressEvery == 0)
                progress("Writing", done, total);
            if (handOn(false))
                return true;
            report.stopped = true;
            return false;
        });
        if (report.stopped)
            return report;
        report.exported = static_cast<int>(done);
    } catch (const EngineError& e) {
        report.failure = e.message();
        return report;
    }
    if (!handOn(true))
        report.stopped = true;
    return report;
}

ExportReport exportContacts(ContactFormat format, const QString& bookPath, QByteArray& out, const ProgressFn& progress)
{
    return exportContacts(
        format, bookPath,
        [&out](const QByteArray& bytes) {
            out += bytes;
            return true;
        },
        progress);
}

}  // namespace qel

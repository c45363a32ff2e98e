#include "core/contacts/contactexport.h"

#include "core/book/bookschema.h"
#include "engine/bookengine.h"

#include <QFileInfo>

#include <vector>

namespace qel {

namespace {

constexpr int kProgressEvery = 1024;

QString bookFailure(const QString& path, const QString& why)
{
    return QStringLiteral("The book %1 %2").arg(path, why);
}

}  // namespace

ExportReport exportContacts(ContactFormat format, const QString& bookPath, QByteArray& out, const ProgressFn& progress)
{
    ExportReport report;
    const QFileInfo info(bookPath);
    if (info.exists() && !info.isFile()) {
        report.failure = bookFailure(bookPath, QStringLiteral("is not a regular file."));
        return report;
    }
    std::vector<Entry> entries;
    try {
        auto db = Database::open(bookPath);
        const BookView view(*db, kBookTable, bookColumnNames(), columnName(Field::LastName));
        entries.resize(static_cast<std::size_t>(view.count()));
        view.readAll([&](int index, const QStringList& values) {
            entries[static_cast<std::size_t>(index)] = Entry::fromValues(values);
        });
    } catch (const EngineError& e) {
        report.failure = e.message();
        return report;
    }
    const qint64 total = static_cast<qint64>(entries.size());
    qint64 done = 0;
    const ContactFormatInfo& writer = contactFormat(format);
    if (writer.begin)
        writer.begin(out);
    for (const Entry& e : entries) {
        writer.append(out, e, report.notes);
        if (progress && ++done % kProgressEvery == 0)
            progress("Writing", done, total);
    }
    report.exported = static_cast<int>(total);
    return report;
}

}  // namespace qel

// A book file from anywhere: the input is written to a file that is then
// opened as a book, sorted, walked, searched and written back as the program
// does. Refusals are fine; crashes, hangs and leaks are not.
#include "core/book/bookschema.h"
#include "engine/bookengine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

void walk(const QString& path)
{
    std::unique_ptr<qel::Database> db = qel::Database::open(path);
    qel::BookView view(*db, qel::kBookTable, qel::bookColumnNames(), QStringLiteral("LastName"));
    view.readAll([](int, const QStringList&) {});
    for (int i = 0; i < 8 && view.hasCurrent(); ++i) {
        const QStringList values = view.currentValues();
        if (i == 1)
            view.update(values);
        view.moveNext();
    }
    view.moveFirst();
    view.findNext(QStringLiteral("City"), QStringLiteral("*e*"));
    view.addNew();
    view.update(QStringList(qel::bookColumnNames().size(), QStringLiteral("x")));
    if (view.hasCurrent())
        view.deleteCurrent();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("fuzz.qel"));
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    try {
        walk(path);
    } catch (const qel::EngineError&) {
    }
    return 0;
}

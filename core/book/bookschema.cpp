/*
 * Derives the columns of a book's table from the entry fields, makes new book files with them, and
 * turns a book's name from the command line into a file name.
 */
#include "core/book/bookschema.h"

#include <QFileInfo>

#include "core/book/entry.h"

namespace qel {

const std::vector<ColumnDef>& bookColumns()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<ColumnDef> columns = [] {
        std::vector<ColumnDef> list;
        for (const FieldInfo& f : entryFields())
            list.push_back({QLatin1String(f.column), f.maxLength});
        return list;
    }();
    return columns;
}

QStringList bookColumnNames()
{
    QStringList names;
    for (const ColumnDef& c : bookColumns())
        names << c.name;
    return names;
}

bool isBookColumn(const QString& name)
{
    return fieldOfColumn(name) != nullptr;
}

std::unique_ptr<Database> createBookFile(const QString& path)
{
    auto db = Database::create(path);
    db->createTable(kBookTable, bookColumns());
    return db;
}

QString bookFileName(const QString& book)
{
    const QFileInfo info(book);
    // With no such file, "friends" becomes "friends.qel"; "friends.db" or an existing "friends"
    // stays as given.
    if (!info.exists() && info.suffix().isEmpty() && !info.fileName().isEmpty())
        return book + QLatin1String(".qel");
    return book;
}

}  // namespace qel

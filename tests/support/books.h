// Real book files for tests.
#pragma once

#include "core/book/bookschema.h"
#include "engine/bookengine.h"
#include "support/processes.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace qel::test {

using Row = QMap<QString, QString>;  // column -> value; missing columns empty

inline QStringList rowValues(const Row& entry)
{
    QStringList values;
    for (const ColumnDef& c : bookColumns())
        values << entry.value(c.name);
    return values;
}

// Writes a new book at path holding the entries in this row order.
inline void makeBook(const QString& path, const std::vector<Row>& entries)
{
    auto db = Database::create(path);
    db->createTable(kBookTable, bookColumns());
    BookView view(*db, kBookTable, bookColumnNames(), QStringLiteral("LastName"));
    for (const Row& e : entries) {
        view.addNew();
        view.update(rowValues(e));
    }
}

struct OpenedBook {
    std::unique_ptr<Database> db;
    std::unique_ptr<BookView> view;
};

inline OpenedBook openBook(const QString& path, const QString& sortColumn = QStringLiteral("LastName"))
{
    OpenedBook book;
    book.db = Database::open(path);
    book.view = std::make_unique<BookView>(*book.db, kBookTable, bookColumnNames(), sortColumn);
    return book;
}

// Runs SQL through the sqlite3 shell, an outside reader of the file.
inline QString sqliteShell(const QString& path, const QString& sql)
{
    const Finished r = run(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), path, sql});
    return r.out + r.err;
}

}  // namespace qel::test

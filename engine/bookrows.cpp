/*
 * Reads the rows of a book table in rowid order, and edits them through statements prepared once
 * inside one immediate transaction. Both paths first match the caller's table and column names
 * against the file's own and build their SQL from the quoted result. An update or removal rereads
 * its row and goes ahead only if the row still holds the values the caller expects. commit() comes
 * last, since it gives up the statements the other calls run on.
 */
#include "engine/bookrows.h"

#include "engine/database.h"
#include "engine/sqlite.h"

#include <optional>

namespace qel {

namespace {

// The table and columns as the file spells them, quoted for SQL: the names
// in a statement come from the file's own lists, never from the caller.
struct Names {
    // Already quoted, so these go into SQL as they are and must not be quoted again.
    QString table;
    QStringList columns;
};

Names namesOf(Database& db, const QString& table, const QStringList& columns)
{
    if (!db.isOpen())
        throwOther(QStringLiteral("The database is closed."));
    const QStringList tables = db.tableNames();
    const int t = indexOfIdentifier(tables, table);
    if (t < 0)
        throwOther(QStringLiteral("The database %1 has no table \"%2\".").arg(db.path(), table));
    const QStringList fileColumns = db.columnNames(tables[t]);
    Names names;
    names.table = quoted(tables[t]);
    for (const QString& c : columns) {
        const int i = indexOfIdentifier(fileColumns, c);
        if (i < 0)
            throwOther(QStringLiteral("The table \"%1\" has no column \"%2\".").arg(tables[t], c));
        // The caller's order is kept, so value i of a row belongs to the caller's column i.
        names.columns << quoted(fileColumns[i]);
    }
    return names;
}

// first is the result column where the values begin: 1 when the rowid comes ahead of them, 0 when
// they stand alone.
QStringList rowText(sqlite3_stmt* stmt, int first, int count)
{
    QStringList values;
    values.reserve(count);
    for (int i = 0; i < count; ++i)
        values << columnText(stmt, first + i);
    return values;
}

}  // namespace

void forEachBookRow(Database& db, const QString& table, const QStringList& columns,
                    const std::function<void(qint64 id, const QStringList& values)>& take)
{
    const Names names = namesOf(db, table, columns);
    const QString path = db.path();
    Statement q(db.handle(),
                QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                    .arg(names.columns.join(QLatin1String(", ")), names.table),
                path);
    ResetOnExit reset(q.get());
    const int count = static_cast<int>(columns.size());
    int rc;
    // take runs between two steps, with the query still open, so only one row's values are built
    // at a time.
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW)
        take(sqlite3_column_int64(q.get(), 0), rowText(q.get(), 1, count));
    // An error ends the loop too, so any code but SQLITE_DONE is a failed read and not the end of
    // the table. Rows handed to take before it have already been dealt with.
    if (rc != SQLITE_DONE)
        throwSqlite(db.handle(), rc, path);
}

struct RowEditor::Impl {
    sqlite3* db = nullptr;
    QString path;
    Names names;
    // Declared ahead of the statements so that it is destroyed after them, as members go in
    // reverse order.
    std::optional<Transaction> transaction;
    Statement insert;
    Statement select;
    Statement remove;

    // The row's values now, or nothing when it has gone.
    std::optional<QStringList> current(qint64 id)
    {
        sqlite3_stmt* stmt = select.get();
        ResetOnExit reset(stmt);
        sqlite3_bind_int64(stmt, 1, id);
        // A rowid names at most one row, so a single step settles it.
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            return std::nullopt;
        if (rc != SQLITE_ROW)
            throwSqlite(db, rc, path);
        return rowText(stmt, 0, static_cast<int>(names.columns.size()));
    }

    void check(const QStringList& values) const
    {
        if (values.size() != names.columns.size())
            throwOther(
                QStringLiteral("%1 values were given for %2 columns.").arg(values.size()).arg(names.columns.size()));
    }
};

RowEditor::RowEditor(Database& db, const QString& table, const QStringList& columns) : d_(std::make_unique<Impl>())
{
    d_->names = namesOf(db, table, columns);
    d_->db = db.handle();
    d_->path = db.path();
    // Immediate takes SQLite's write lock at once, so no other connection can change a row between
    // the comparison in update() or remove() and the write after it.
    d_->transaction.emplace(d_->db, d_->path, Transaction::Kind::Immediate);
    QStringList params;
    // SQLite counts parameters from 1: three columns give ?1, ?2, ?3.
    for (int i = 0; i < d_->names.columns.size(); ++i)
        params << QStringLiteral("?%1").arg(i + 1);
    const QString& t = d_->names.table;
    const QString list = d_->names.columns.join(QLatin1String(", "));
    d_->insert = Statement(
        d_->db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t, list, params.join(QLatin1String(", "))),
        d_->path);
    d_->select = Statement(d_->db, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1").arg(list, t), d_->path);
    d_->remove = Statement(d_->db, QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(t), d_->path);
}

RowEditor::~RowEditor() = default;

qint64 RowEditor::insert(const QStringList& values)
{
    d_->check(values);
    sqlite3_stmt* stmt = d_->insert.get();
    ResetOnExit reset(stmt);
    // Holds the UTF-8 bytes until the statement has run, and the reserve keeps the arrays from
    // moving while they are being bound.
    std::vector<QByteArray> keep;
    keep.reserve(values.size());
    for (int i = 0; i < values.size(); ++i) {
        keep.push_back(values[i].toUtf8());
        bindText(stmt, i + 1, keep.back());
    }
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE)
        throwSqlite(d_->db, rc, d_->path);
    return sqlite3_last_insert_rowid(d_->db);
}

bool RowEditor::update(qint64 id, const QStringList& expected, const QStringList& values)
{
    d_->check(expected);
    d_->check(values);
    const std::optional<QStringList> now = d_->current(id);
    // A row that has gone or differs is left alone and reported as false, not thrown. Only the
    // columns this editor was made with are compared.
    if (!now || *now != expected)
        return false;
    QStringList sets;
    std::vector<QByteArray> keep;
    for (int i = 0; i < values.size(); ++i) {
        if (values[i] == expected[i])
            continue;
        // ?1 is the rowid, so values start at ?2. If only columns 0 and 2 differ, keep.size() is 0
        // and then 1, which gives them ?2 and ?3.
        sets << QStringLiteral("%1 = ?%2").arg(d_->names.columns[i]).arg(keep.size() + 2);
        keep.push_back(values[i].toUtf8());
    }
    // Nothing to change counts as success, and an UPDATE with an empty SET list would not be valid
    // SQL.
    if (sets.isEmpty())
        return true;
    // Prepared afresh on each call, because the SET list depends on which values differ.
    Statement q(
        d_->db,
        QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?1").arg(d_->names.table, sets.join(QLatin1String(", "))),
        d_->path);
    sqlite3_bind_int64(q.get(), 1, id);
    for (std::size_t i = 0; i < keep.size(); ++i)
        bindText(q.get(), static_cast<int>(i) + 2, keep[i]);
    const int rc = sqlite3_step(q.get());
    if (rc != SQLITE_DONE)
        throwSqlite(d_->db, rc, d_->path);
    return true;
}

bool RowEditor::remove(qint64 id, const QStringList& expected)
{
    d_->check(expected);
    const std::optional<QStringList> now = d_->current(id);
    if (!now || *now != expected)
        return false;
    sqlite3_stmt* stmt = d_->remove.get();
    ResetOnExit reset(stmt);
    sqlite3_bind_int64(stmt, 1, id);
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE)
        throwSqlite(d_->db, rc, d_->path);
    return true;
}

void RowEditor::commit()
{
    // The statements are let go before the transaction ends, so no edit can follow on this editor.
    d_->insert = Statement();
    d_->select = Statement();
    d_->remove = Statement();
    d_->transaction->commit();
}

}  // namespace qel

#include "engine/rowappender.h"

#include "engine/database.h"
#include "engine/sqlite.h"

#include <optional>
#include <vector>

namespace qel {

struct RowAppender::Impl {
    sqlite3* db = nullptr;
    QString path;
    int columns = 0;
    std::optional<Transaction> transaction;
    Statement insert;
    std::vector<QByteArray> keep;
};

RowAppender::RowAppender(Database& db, const QString& table, const QStringList& columns) : d_(std::make_unique<Impl>())
{
    if (!db.isOpen())
        throwOther(QStringLiteral("The database is closed."));
    d_->db = db.handle();
    d_->path = db.path();
    d_->columns = static_cast<int>(columns.size());
    // Names in the statement come from the file's own lists.
    const QStringList tables = db.tableNames();
    const int t = indexOfIdentifier(tables, table);
    if (t < 0)
        throwOther(QStringLiteral("The database %1 has no table \"%2\".").arg(d_->path, table));
    const QStringList fileColumns = db.columnNames(tables[t]);
    QStringList names;
    QStringList params;
    for (const QString& c : columns) {
        const int i = indexOfIdentifier(fileColumns, c);
        if (i < 0)
            throwOther(QStringLiteral("The table \"%1\" has no column \"%2\".").arg(tables[t], c));
        names << quoted(fileColumns[i]);
        params << QStringLiteral("?%1").arg(params.size() + 1);
    }
    d_->transaction.emplace(d_->db, d_->path, Transaction::Kind::Immediate);
    d_->insert =
        Statement(d_->db,
                  QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoted(tables[t]), names.join(QLatin1String(", ")), params.join(QLatin1String(", "))),
                  d_->path);
}

RowAppender::~RowAppender() = default;

void RowAppender::append(const QStringList& values)
{
    if (values.size() != d_->columns)
        throwOther(QStringLiteral("%1 values were given for %2 columns.").arg(values.size()).arg(d_->columns));
    sqlite3_stmt* stmt = d_->insert.get();
    ResetOnExit reset(stmt);
    d_->keep.clear();
    for (int i = 0; i < d_->columns; ++i) {
        d_->keep.push_back(values[i].toUtf8());
        bindText(stmt, i + 1, d_->keep.back());
    }
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE)
        throwSqlite(d_->db, rc, d_->path);
}

void RowAppender::commit()
{
    d_->insert = Statement();
    d_->transaction->commit();
}

}  // namespace qel

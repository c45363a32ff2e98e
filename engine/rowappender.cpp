/*
 * Inserts rows of text into one table inside a single immediate transaction, many rows to a
 * statement. Values are encoded as UTF-8 into one buffer beside a list of end offsets; once a full
 * batch has gathered, it is bound slice by slice and stepped. Committing sends the remaining rows
 * before it ends the transaction, and destroying the object without a commit rolls everything
 * back.
 */
#include "engine/rowappender.h"

#include "engine/database.h"
#include "engine/sqlite.h"

#include <QScopeGuard>
#include <QStringEncoder>

#include <optional>
#include <vector>

namespace qel {

namespace {

// Rows inserted by one statement: far fewer statements to step, and far
// below the limit on parameters.
constexpr int kRowsAtOnce = 32;

}  // namespace

struct RowAppender::Impl {
    sqlite3* db = nullptr;
    QString path;
    int columns = 0;
    // Declared before the statements, so that they are destroyed first and the rollback comes
    // after them.
    std::optional<Transaction> transaction;
    Statement insert;  // one row
    Statement insertMany;  // kRowsAtOnce rows
    // The values of the rows not yet inserted, as encoded.
    QByteArray pending;
    // Offsets into pending, one per value; each value starts where the one before it ends. The
    // values "ab", "" and "c" give 2, 2, 3.
    std::vector<qsizetype> ends;

    // Binds rowCount rows and runs the statement once. from is the start of the next value and
    // must carry over from call to call. The bytes are bound without a copy, so they must stay
    // unchanged until the step is over.
    void step(sqlite3_stmt* stmt, const char* bytes, const qsizetype* valueEnds, qsizetype& from, int rowCount)
    {
        for (int i = 0; i < rowCount * columns; ++i) {
            const qsizetype end = valueEnds[i];
            // Never bind a null pointer: that would store NULL, not "".
            sqlite3_bind_text(stmt, i + 1, end == from ? "" : bytes + from, static_cast<int>(end - from),
                              SQLITE_STATIC);
            from = end;
        }
        // Reset before the check, so that the statement can be bound again even after a failure;
        // rc keeps the step's own result.
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE)
            throwSqlite(db, rc, path);
    }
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
    for (const QString& c : columns) {
        const int i = indexOfIdentifier(fileColumns, c);
        if (i < 0)
            throwOther(QStringLiteral("The table \"%1\" has no column \"%2\".").arg(tables[t], c));
        names << quoted(fileColumns[i]);
    }
    // Rows of plain parameters, numbered in order.
    const auto rowsOf = [&](int count) {
        // Two columns and a count of 2 give (?1, ?2), (?3, ?4), the order in which step binds the
        // values.
        QStringList rows;
        int param = 0;
        for (int row = 0; row < count; ++row) {
            QStringList params;
            for (int i = 0; i < d_->columns; ++i)
                params << QStringLiteral("?%1").arg(++param);
            rows << QLatin1Char('(') + params.join(QLatin1String(", ")) + QLatin1Char(')');
        }
        return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
            .arg(quoted(tables[t]), names.join(QLatin1String(", ")), rows.join(QLatin1String(", ")));
    };
    // Begun after the names are checked, so a wrong name throws with no transaction open. If
    // preparing a statement throws, destroying d_ rolls back.
    d_->transaction.emplace(d_->db, d_->path, Transaction::Kind::Immediate);
    d_->insert = Statement(d_->db, rowsOf(1), d_->path);
    d_->insertMany = Statement(d_->db, rowsOf(kRowsAtOnce), d_->path);
}

RowAppender::~RowAppender() = default;

void RowAppender::encode(QByteArray& bytes, std::vector<qsizetype>& ends, const QStringList& values)
{
    QStringEncoder encoder(QStringEncoder::Utf8);
    for (const QString& v : values) {
        const qsizetype had = bytes.size();
        // The space asked for is an upper bound; the second resize cuts it to the bytes written.
        bytes.resize(had + encoder.requiredSpace(v.size()));
        char* end = encoder.appendToBuffer(bytes.data() + had, v);
        bytes.resize(end - bytes.constData());
        ends.push_back(bytes.size());
    }
}

void RowAppender::append(const QStringList& values)
{
    if (values.size() != d_->columns)
        throwOther(QStringLiteral("%1 values were given for %2 columns.").arg(values.size()).arg(d_->columns));
    encode(d_->pending, d_->ends, values);
    if (d_->ends.size() == std::size_t(kRowsAtOnce * d_->columns)) {
        // Runs on a throw as well, so commit does not send a refused batch again.
        const auto clear = qScopeGuard([this] {
            d_->pending.resize(0);
            d_->ends.clear();
        });
        appendEncoded(d_->pending, d_->ends);
    }
}

void RowAppender::appendEncoded(const QByteArray& bytes, const std::vector<qsizetype>& ends)
{
    if (ends.size() % std::size_t(d_->columns) != 0)
        throwOther(QStringLiteral("%1 values were given for %2 columns.").arg(ends.size()).arg(d_->columns));
    const int rows = static_cast<int>(ends.size() / std::size_t(d_->columns));
    // 70 rows make two batches of 32 and then 6 single rows; from runs on through both loops.
    qsizetype from = 0;
    int row = 0;
    for (; row + kRowsAtOnce <= rows; row += kRowsAtOnce)
        d_->step(d_->insertMany.get(), bytes.constData(), ends.data() + row * d_->columns, from, kRowsAtOnce);
    for (; row < rows; ++row)
        d_->step(d_->insert.get(), bytes.constData(), ends.data() + row * d_->columns, from, 1);
}

// When the last rows or the COMMIT itself fail, the transaction stays uncommitted and the
// destructor rolls it back. The statements are given up here, so no rows can be appended
// afterwards.
void RowAppender::commit()
{
    appendEncoded(d_->pending, d_->ends);
    d_->pending = QByteArray();
    d_->ends.clear();
    d_->insert = Statement();
    d_->insertMany = Statement();
    d_->transaction->commit();
}

}  // namespace qel

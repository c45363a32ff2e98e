// Many rows added to one table in one transaction: all of them or none.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace qel {

class Database;

class RowAppender {
public:
    // Begins the transaction. The table and every column must exist, else
    // EngineError(Other). db must outlive the appender.
    RowAppender(Database& db, const QString& table, const QStringList& columns);
    // Rolls back what was appended unless it was committed.
    ~RowAppender();
    RowAppender(const RowAppender&) = delete;
    RowAppender& operator=(const RowAppender&) = delete;

    // One value per column. A value the engine refuses (longer than its
    // column) throws EngineError; the rows before it stay pending.
    void append(const QStringList& values);
    void commit();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace qel

// Many rows added to one table in one transaction: all of them or none.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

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

    // One value per column. Rows are inserted a few at a time: a value the
    // engine refuses (longer than its column) throws EngineError from here
    // or from commit, a few rows later; rows inserted before stay pending.
    void append(const QStringList& values);
    // Rows encoded already: the values one after the other (encode's), and
    // where each ends, a whole number of rows.
    void appendEncoded(const QByteArray& bytes, const std::vector<qsizetype>& ends);
    static void encode(QByteArray& bytes, std::vector<qsizetype>& ends, const QStringList& values);
    void commit();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace qel

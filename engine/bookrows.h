// A book's rows by their row ids, for a program that keeps its own record of
// what it last saw in each row (the sync with a folder of cards): every row
// read in one pass, and changes written in one transaction, each only when
// the row still holds what was read, so that another program's save is
// never undone.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace qel {

class Database;

// Every row of the table in row id order, in one read transaction, handed
// over one at a time (values: one per column asked for; NULL reads as ""):
// a large book is never held whole as lists of text. The table and every
// column must exist, else EngineError(Other).
void forEachBookRow(Database& db, const QString& table, const QStringList& columns,
                    const std::function<void(qint64 id, const QStringList& values)>& take);

class RowEditor {
public:
    // Begins an immediate transaction (waits for another program's write as
    // every connection of the program does). db must outlive the editor.
    RowEditor(Database& db, const QString& table, const QStringList& columns);
    // Rolls back unless committed.
    ~RowEditor();
    RowEditor(const RowEditor&) = delete;
    RowEditor& operator=(const RowEditor&) = delete;

    // Adds a row; gives its id. A value longer than its column throws.
    qint64 insert(const QStringList& values);
    // Writes the columns whose values differ from expected, only when the row
    // still holds expected in every column; false (nothing written) when it
    // has gone or another program has changed it. The other columns keep
    // their stored bytes.
    bool update(qint64 id, const QStringList& expected, const QStringList& values);
    // Deletes the row when it still holds expected; false otherwise.
    bool remove(qint64 id, const QStringList& expected);
    void commit();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace qel

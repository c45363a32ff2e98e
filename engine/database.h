// One open connection to a book file: creating and opening the file, its
// table, and whether a book is in use by any program.
#pragma once

#include "engine/booklock.h"
#include "engine/engineerror.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct sqlite3;

namespace qel {

struct ColumnDef {
    QString name;
    int maxLength;
};

class Database {
public:
    // Creates a new, empty database file. Never replaces an existing file:
    // a file already at the path gives FileExists.
    static std::unique_ptr<Database> create(const QString& path);
    // Opens an existing file read-write. Never creates one. The file must be
    // an SQLite database; whether it holds a given table is checked by
    // BookView.
    static std::unique_ptr<Database> open(const QString& path);
    // The same, for reading only: nothing can be written through it, and a
    // file the user may read but not write opens all the same.
    static std::unique_ptr<Database> openForReading(const QString& path);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Creates the table with TEXT columns in the given order, each limited to
    // its maximum length by the engine, and marks the file as a book.
    void createTable(const QString& table, const std::vector<ColumnDef>& columns);

    // Tables and their columns, in file order (for checks and tests).
    QStringList tableNames() const;
    QStringList columnNames(const QString& table) const;

    void close();
    bool isOpen() const { return db_ != nullptr; }
    // True when the book cannot be written: the file or its folder is
    // read-only for this program (SQLite needs the folder for its journal).
    // Told when the book is opened.
    bool isReadOnly() const { return readOnly_; }
    QString path() const { return path_; }
    sqlite3* handle() const { return db_; }

    // True when the file at path is a database that some connection is using
    // right now: a book bound by any QelAddress (this one included), or a
    // transaction held open by any other program. False for a file that is not
    // a database or does not exist.
    static bool isInUse(const QString& path);

private:
    Database(sqlite3* db, const QString& path, BookLock lock);
    static std::unique_ptr<Database> open(const QString& path, bool readOnly);
    sqlite3* db_ = nullptr;
    QString path_;
    BookLock lock_;  // marks the file as bound while this connection lives
    bool readOnly_ = false;
};

}  // namespace qel

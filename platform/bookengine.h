// The book engine: SQLite files holding one table of text columns, and the
// sorted, updatable view of that table that the data control walks.
//
// Nothing outside platform/ includes SQLite or ICU; everything the rest of the
// program needs from them is here.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

struct sqlite3;

namespace qel {

// The failure classes the commands tell apart.
enum class EngineFailure { InvalidPath, FileExists, InUse, DiskFull, Other };

const char* failureName(EngineFailure kind);

class EngineError : public std::runtime_error {
public:
    EngineError(EngineFailure kind, int code, const QString& message);
    EngineFailure kind() const { return kind_; }
    // SQLite's extended result code, errno for file-system failures, 0 otherwise.
    int code() const { return code_; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    EngineFailure kind_;
    int code_;
};

// Maps an SQLite result code (with the errno SQLite saw, and the path it
// worked on) to a failure class. Exposed so the mapping can be checked case by
// case.
EngineFailure classifySqliteFailure(int sqliteCode, int systemErrno, const QString& path);

struct ColumnDef {
    QString name;
    int maxLength;
};

class BookView;

// One open connection to a book file.
class Database {
public:
    // Creates a new, empty database file. Never replaces an existing file:
    // a file already at the path gives FileExists.
    static std::unique_ptr<Database> create(const QString& path);
    // Opens an existing file read-write. Never creates one. The file must be
    // an SQLite database; whether it holds a given table is checked by
    // BookView.
    static std::unique_ptr<Database> open(const QString& path);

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
    QString path() const { return path_; }
    sqlite3* handle() const { return db_; }

    // True when the file at path is a database that some connection is using
    // right now: a book bound by any QelAddress (this one included), or a
    // transaction held open by any other program. False for a file that is not
    // a database or does not exist.
    static bool isInUse(const QString& path);

private:
    Database(sqlite3* db, const QString& path, int lockFd);
    sqlite3* db_ = nullptr;
    QString path_;
    int lockFd_ = -1;  // marks the file as bound while this connection lives
};

// A keyset over one table: the row ids in ascending order of one column under
// the English case-insensitive collation (ties keep the table's row order),
// read once when the view is opened. Values are read by row id when a row is
// asked for. Rows added through the view are appended at its end; deleted
// rows leave it. Modelled on a recordset: a position before the first row
// (beginning) and after the last (end).
class BookView {
public:
    // columns: the view's columns in order (all must exist in the table);
    // sortColumn must be one of them, else EngineError(Other). A table that
    // does not exist, or lacks a column, gives EngineError(Other). Names
    // compare without regard to ASCII case, as SQLite's do. A view that is
    // not empty opens on its first row. db must outlive the view.
    BookView(Database& db, const QString& table, const QStringList& columns, const QString& sortColumn);
    ~BookView();
    BookView(const BookView&) = delete;
    BookView& operator=(const BookView&) = delete;

    const QStringList& columns() const { return columns_; }
    int count() const;
    // Index of the current row, -1 at the beginning, count() at the end.
    int position() const { return pos_; }

    bool atBeginning() const;  // before the first row (always true when empty)
    bool atEnd() const;        // after the last row (always true when empty)
    bool hasCurrent() const;   // on a row that exists (not deleted, not adding)

    // moveFirst/moveLast on an empty view throw EngineError(Other, "No current
    // record."). moveNext at the end / movePrevious at the beginning throw the
    // same; moving past the last row puts the view at its end.
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();

    // Values of the current row, one per column. Throws when there is none.
    QStringList currentValues() const;
    // Values of the row at this index of the view (0 to count() - 1), without
    // moving. Throws for an index outside the view or a row gone from the file.
    QStringList valuesAt(int index) const;
    // Gives the values of every row of the view with its index, without
    // moving, in one pass over the table: the rows come in the file's order,
    // not the view's. A row gone from the file throws.
    void readAll(const std::function<void(int index, const QStringList& values)>& take) const;

    // Starts a pending new row (not yet in the file). While adding, there is
    // no current stored row; update() appends, cancelNew() drops it. Any move
    // also drops it (the caller saves first if it wants to keep it).
    void addNew();
    bool isAdding() const { return adding_; }
    void cancelNew();

    // Writes values (one per column) into the current row, or appends the
    // pending new row at the end of the view and makes it current. A value
    // longer than its column is refused by the engine (EngineError Other).
    void update(const QStringList& values);

    // Removes the current row from the file and the view. Afterwards there is
    // no current row until the next move; moveNext goes to the row that
    // followed it.
    void deleteCurrent();

    // Searches the rows after the current one (from the first row when at the
    // beginning) for one whose column matches the pattern as a whole value
    // (see matchesPattern). Found: it becomes current, returns true. Not
    // found: the position is unchanged, returns false. A malformed pattern
    // throws EngineError(Other) with the matcher's message.
    bool findNext(const QString& column, const QString& pattern);
    // Where repeating findNext until it finds nothing ends, in one pass: the
    // last matching row after the current one becomes current (true), or the
    // position stays (false). Sees the file as it is now.
    bool findLast(const QString& column, const QString& pattern);

private:
    // The first row a search looks at, and the move onto a row it found.
    int searchStart() const;
    bool foundAt(int index);

    struct Impl;
    std::unique_ptr<Impl> d_;
    Database& db_;
    QString table_;
    QStringList columns_;
    int pos_ = -1;
    bool adding_ = false;
    bool currentDeleted_ = false;
};

}  // namespace qel

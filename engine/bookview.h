// The sorted, updatable view of a book's table that the data control walks.
#pragma once

#include "engine/database.h"
#include "engine/engineerror.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

struct sqlite3_stmt;

namespace qel {

// One row as it was read: its values as text, and each value exactly as
// stored (its type and bytes, whatever another program wrote), so that a
// later write can tell whether another program has changed it since.
class StoredRow {
public:
    StoredRow();
    ~StoredRow();
    StoredRow(const StoredRow&);
    StoredRow& operator=(const StoredRow&);

    bool isValid() const { return d_ != nullptr; }
    // One per column of the view; invalid UTF-8 and BLOBs read as text.
    const QStringList& values() const;
    // True when this column holds exactly what it holds in other.
    bool sameStored(const StoredRow& other, int column) const;
    // True when every column holds exactly what it holds in other.
    bool sameStored(const StoredRow& other) const;

private:
    friend class BookView;
    struct Data;
    std::shared_ptr<const Data> d_;
};

// A save found that another program has deleted the row it was to write.
class RowDeletedElsewhere : public EngineError {
public:
    RowDeletedElsewhere();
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
    bool atEnd() const;  // after the last row (always true when empty)
    bool hasCurrent() const;  // on a row that exists (not deleted, not adding)

    // moveFirst/moveLast on an empty view throw EngineError(Other, "No current
    // record."). moveNext at the end / movePrevious at the beginning throw the
    // same; moving past the last row puts the view at its end.
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();

    // Values of the current row, one per column. Throws when there is none.
    QStringList currentValues() const;
    // The current row as stored. Throws when there is none.
    StoredRow currentRow() const;
    // Values of the row at this index of the view (0 to count() - 1), without
    // moving. Throws for an index outside the view or a row gone from the file.
    QStringList valuesAt(int index) const;
    // Gives the values of every row of the view with its index, without
    // moving, in one pass over the table: the rows come in the file's order,
    // not the view's. A row gone from the file throws.
    void readAll(const std::function<void(int index, const QStringList& values)>& take) const;
    // The same for some of the view's columns, as the bytes the file holds
    // (UTF-8; NULL gives no bytes), in as many passes over the table as asked
    // for, all inside one read transaction so that every pass meets the same
    // rows. take(pass, index, values) gets values[i] for columns[i], valid
    // only during the call, and gives whether a later pass needs the row: a
    // pass after the first begins at the first row (in the file's order) the
    // pass before it needed, and meets every row from there on; once no row
    // is needed, no pass is left.
    void scanColumns(const QStringList& columns, int passes,
                     const std::function<bool(int pass, int index, const std::string_view* values)>& take) const;
    // The same in the view's order, row by row inside one read transaction.
    // Slower than readAll for a whole book, but needs no room for it.
    void readInOrder(const std::function<void(int index, const QStringList& values)>& take) const;
    // The view's rows in its order as the bytes the file holds (UTF-8 as
    // stored; NULL gives no bytes), inside one read transaction, holding
    // about maxBytes of them at most whatever the size of the book: a book
    // that fits is kept whole, a larger one goes through the engine's sorter.
    // take(index, values) gets values[i] for column i of the view, valid only
    // during the call; when it gives false the walk stops there.
    void streamInOrder(std::size_t maxBytes,
                       const std::function<bool(int index, const std::string_view* values)>& take) const;

    // Starts a pending new row (not yet in the file). While adding, there is
    // no current stored row; update() appends, cancelNew() drops it. Any move
    // also drops it (the caller saves first if it wants to keep it).
    void addNew();
    bool isAdding() const { return adding_; }
    void cancelNew();

    // Writes values (one per column) into the current row, or appends the
    // pending new row at the end of the view and makes it current. A value
    // longer than its column is refused by the engine (EngineError Other).
    // A row another program has deleted is not written again: "The current
    // record has been deleted by another program."
    void update(const QStringList& values);

    // Writes only these columns (indexes into columns()) of the row that
    // shown was read from, with these values (one per column of the view;
    // the others are not looked at), and only if the row under its id still
    // holds exactly what shown holds in every column of the view: another
    // program's change is never undone, and a row another program added
    // under the id of a deleted one (SQLite reuses the highest id) is never
    // written to. Check and write are one transaction. Returns false, writing
    // nothing, when the row holds something else; *found, if given, then gets
    // the row as it was found, and after a write the row as written. Throws
    // RowDeletedElsewhere when there is no row under the id, or EngineError
    // when the engine refuses a value. The other columns keep their stored
    // bytes. With no columns to write nothing is looked at, and *found is
    // left as it is.
    bool updateColumns(const StoredRow& shown, const std::vector<int>& columns, const QStringList& values,
                       StoredRow* found = nullptr);

    // Removes the current row from the file and the view. Afterwards there is
    // no current row until the next move; moveNext goes to the row that
    // followed it.
    void deleteCurrent();
    // The same, for shown, the current row as it was read: only while the row
    // under its id still holds exactly that (checked in the same transaction
    // as the delete). Returns false, deleting nothing and leaving the view as
    // it is, when the row holds something else (then *found, if given, gets
    // it); a row already gone from the file leaves the view as deleted.
    bool deleteCurrent(const StoredRow& shown, StoredRow* found = nullptr);
    // The row at this index has gone from the file (another program deleted
    // it): it leaves the view, and nothing is written. The current row stays
    // current; when it is that row, there is no current row until the next
    // move, as after deleteCurrent.
    void forgetRow(int index);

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
    // Looks up the row at this index of the view and lets read take its
    // columns from the statement.
    void readRowAt(int index, const std::function<void(sqlite3_stmt*)>& read) const;
    // The row under this id as stored now; false when there is none.
    bool readStored(qint64 rowid, StoredRow& row) const;
    // Deletes the row under this id from the file, nothing checked.
    void deleteFromFile(qint64 rowid);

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

#include "engine/bookview.h"

#include "engine/collatedorder.h"
#include "engine/collation.h"
#include "engine/narrowlist.h"
#include "engine/patternmatch.h"
#include "engine/runlimit.h"
#include "engine/sqlite.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qel {

namespace {

const QString kNoCurrentRecord = QStringLiteral("No current record.");

// In the index of the values a search has learnt: no row under this id.
constexpr std::uint16_t kNoValue = std::numeric_limits<std::uint16_t>::max();

// The marks of the scan this thread is stepping, for as long as it steps
// it: qel_match, called for every row, takes them from here rather than
// looking them up by its call. Nothing else runs SQL on the thread
// meanwhile, and no statement after it finds them.
class ScanningMarks {
public:
    explicit ScanningMarks(MatchMarks& marks) : outer_(current) { current = &marks; }
    ~ScanningMarks() { current = outer_; }
    ScanningMarks(const ScanningMarks&) = delete;
    ScanningMarks& operator=(const ScanningMarks&) = delete;

    static inline thread_local MatchMarks* current = nullptr;

private:
    MatchMarks* outer_;
};

bool isAscii(const char* bytes, int length)
{
    for (int i = 0; i < length; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    return true;
}

// Whether each of the values kept one after another (starts: where each
// begins, and one past the last) matches the pattern.
std::vector<char> matchesOf(const Pattern& pattern, const std::vector<char>& bytes,
                            const std::vector<std::uint32_t>& starts)
{
    std::vector<char> byValue(starts.size() - 1);
    for (std::size_t k = 0; k < byValue.size(); ++k)
        byValue[k] = pattern.matchesUtf8(bytes.data() + starts[k], starts[k + 1] - starts[k]);
    return byValue;
}

// A set of row ids: a bitmap when the ids are small enough (the usual case,
// as SQLite numbers rows from 1), else a sorted list.
class RowIdSet {
public:
    void assign(std::vector<qint64> ids)
    {
        bits_.clear();
        sorted_.clear();
        empty_ = ids.empty();
        if (empty_)
            return;
        const auto [lo, hi] = std::minmax_element(ids.begin(), ids.end());
        if (*lo >= 0 && *hi < kMaxBitmapId) {
            bits_.assign(static_cast<std::size_t>(*hi / 64 + 1), 0);
            for (qint64 id : ids)
                bits_[static_cast<std::size_t>(id / 64)] |= std::uint64_t(1) << (id % 64);
        } else {
            std::sort(ids.begin(), ids.end());
            sorted_ = std::move(ids);
        }
    }
    bool empty() const { return empty_; }
    bool contains(qint64 id) const
    {
        if (!bits_.empty()) {
            if (id < 0 || static_cast<std::size_t>(id / 64) >= bits_.size())
                return false;
            return (bits_[static_cast<std::size_t>(id / 64)] >> (id % 64)) & 1;
        }
        return std::binary_search(sorted_.begin(), sorted_.end(), id);
    }

private:
    static constexpr qint64 kMaxBitmapId = qint64(1) << 27;  // at most 16 MB of bits
    std::vector<std::uint64_t> bits_;
    std::vector<qint64> sorted_;
    bool empty_ = true;
};

// How many rows the table can hold at most, from the least and the greatest
// row id (each a single look-up in the table's tree); 0 when that tells
// nothing useful (an empty table, ids far apart). Only a hint: rows added
// meanwhile still find room.
std::size_t rowIdRoom(sqlite3* db, const QString& path, const QString& rowid, const QString& tableSql)
{
    constexpr qint64 kMaxRoom = qint64(1) << 27;
    Statement range(
        db, QStringLiteral("SELECT (SELECT min(%1) FROM %2), (SELECT max(%1) FROM %2)").arg(rowid, tableSql), path);
    sqlite3_stmt* stmt = range.get();
    if (sqlite3_step(stmt) != SQLITE_ROW || sqlite3_column_type(stmt, 0) != SQLITE_INTEGER)
        return 0;
    const qint64 lo = sqlite3_column_int64(stmt, 0);
    const qint64 hi = sqlite3_column_int64(stmt, 1);
    // Unsigned, the difference of any two ids is exact.
    const quint64 span = static_cast<quint64>(hi) - static_cast<quint64>(lo);
    if (hi < lo || span >= static_cast<quint64>(kMaxRoom))
        return 0;
    return static_cast<std::size_t>(span + 1);
}

}  // namespace

RowDeletedElsewhere::RowDeletedElsewhere()
    : EngineError(EngineFailure::Other, 0, QStringLiteral("The current record has been deleted by another program."))
{
}

struct BookView::Impl {
    sqlite3* db = nullptr;
    QString path;
    QString table;  // the file's spelling
    QStringList realColumns;  // the file's spelling, one per view column
    QString rowid;  // how row ids are named in SQL for this table
    std::vector<qint64> rowids;  // the keyset, in view order

    Statement readRow;
    Statement readAllRows;  // row id, then the columns, in row id order
    Statement updateRow;
    Statement insertRow;
    Statement deleteRow;
    Statement dataVersion;

    // Where the file stands: any write on this connection moves
    // totalChanges, one by another connection moves dataVersion.
    struct Stamp {
        qint64 dataVersion = 0;
        sqlite3_int64 totalChanges = 0;
        bool operator==(const Stamp& o) const { return dataVersion == o.dataVersion && totalChanges == o.totalChanges; }
        bool operator!=(const Stamp& o) const { return !(*this == o); }
    };

    // When the keyset was read, it held every row of the table, these ids
    // the least and the greatest of them.
    struct {
        bool valid = false;
        Stamp stamp;
        std::size_t rows = 0;
        qint64 minId = 0;
        qint64 maxId = 0;
    } keysetRead;

    // The sort column's values as the view was sorted: a search of that
    // column needs no scan while nothing has changed since.
    struct {
        bool valid = false;
        int column = -1;
        Stamp stamp;
        CollatedOrder::Values values;
    } sortValues;

    static constexpr std::uint16_t kNoLearntValue = kNoValue;
    // A searched column's distinct values, learnt by its first search and
    // kept until the data changes: a later search matches each distinct
    // value once instead of scanning the table. Row ids index which value
    // each row holds. A column of mostly distinct values is not learnt.
    struct {
        bool valid = false;
        int column = -1;
        Stamp stamp;
        bool tooDistinct = false;  // searches of it scan
        std::vector<char> bytes;  // the distinct values, one after another
        std::vector<std::uint32_t> starts{0};  // where each begins, and one past the last
        // By row id; kNoLearntValue: no such row. Not a vector: a vector
        // would fill it first, and the scan fills it anyway.
        std::unique_ptr<std::uint16_t[]> ofId;
        std::size_t ofIdSize = 0;
    } learnt;

    // Rows matching the last search, kept until the data changes.
    struct {
        bool valid = false;
        int column = -1;
        QString pattern;
        Stamp stamp;
        RowIdSet rows;
    } matches;

    Stamp stamp()
    {
        ResetOnExit reset(dataVersion.get());
        const int rc = sqlite3_step(dataVersion.get());
        if (rc != SQLITE_ROW)
            throwSqlite(db, rc, path);
        return {sqlite3_column_int64(dataVersion.get(), 0), sqlite3_total_changes64(db)};
    }

    // One sequential scan with the pattern compiled once, matched inside the
    // engine, which hands out no row, only the ids of the matching ones.
    RowIdSet matchingRows(int columnIndex, const Pattern& pattern)
    {
        MatchMarks marks;
        marks.pattern = &pattern;
        scanMarking(columnIndex, marks);
        RowIdSet rows;
        rows.assign(std::move(marks.ids));
        return rows;
    }

    // Runs qel_match over the column with marks, in one scan of the table;
    // without ids, each value comes to the visit with none (-1).
    void scanMarking(int columnIndex, MatchMarks& marks, bool withIds = true)
    {
        const QString id = withIds ? QStringLiteral(", ") + rowid : QString();
        Statement scan(db,
                       QStringLiteral("SELECT count(*) FROM %1 WHERE %2(?1, %3%4)")
                           .arg(quoted(table), QLatin1String(kMatchFunction), quoted(realColumns[columnIndex]), id),
                       path);
        sqlite3_stmt* stmt = scan.get();
        sqlite3_bind_pointer(stmt, 1, &marks, kMatchMarks, nullptr);
        ScanningMarks scanning(marks);
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW)
            throwSqlite(db, rc, path);
    }

    // walkIds: the scan may take the ids from the keyset rather than the
    // table, when nothing has changed since the keyset was read.
    RowIdSet learnOrMatch(int columnIndex, const Pattern& pattern, const Stamp& stamp, bool walkIds = true);
    // Whether the keyset holds exactly the table's rows: nothing has changed
    // since the view read them (any change by the view moves the stamp too),
    // nor has the view let any go.
    bool keysetIsWholeTable(const Stamp& now) const
    {
        return keysetRead.valid && keysetRead.stamp == now && keysetRead.rows == rowids.size();
    }
    // Whether each learnt value matches the pattern.
    std::vector<char> learntMatches(const Pattern& pattern) const
    {
        return matchesOf(pattern, learnt.bytes, learnt.starts);
    }
    bool learntMatch(const std::vector<char>& byValue, qint64 id) const
    {
        if (id < 0 || static_cast<std::size_t>(id) >= learnt.ofIdSize)
            return false;
        const std::uint16_t k = learnt.ofId[static_cast<std::size_t>(id)];
        return k != kNoLearntValue && byValue[k];
    }
    bool hasLearnt(int columnIndex, const Stamp& stamp) const
    {
        return learnt.valid && learnt.column == columnIndex && learnt.stamp == stamp && !learnt.tooDistinct;
    }

    // The view's rows as (row id, index), in row id order.
    std::vector<std::pair<qint64, int>> rowsById() const;
    void forViewRows(sqlite3_stmt* stmt, const std::function<void(int index)>& row) const;
    void forViewRows(sqlite3_stmt* stmt, const std::vector<std::pair<qint64, int>>& wanted,
                     const std::function<void(int index)>& row) const;

    void bindValues(sqlite3_stmt* stmt, const QStringList& values, std::vector<QByteArray>& keep)
    {
        keep.clear();
        keep.reserve(static_cast<std::size_t>(values.size()));
        for (int i = 0; i < values.size(); ++i) {
            keep.push_back(values[i].toUtf8());
            bindText(stmt, i + 1, keep.back());
        }
    }
};

BookView::BookView(Database& db, const QString& table, const QStringList& columns, const QString& sortColumn)
    : d_(std::make_unique<Impl>()),
      db_(db),
      table_(table),
      columns_(columns)
{
    if (!db.isOpen())
        throwOther(QStringLiteral("The database is closed."));
    Impl& d = *d_;
    d.db = db.handle();
    d.path = db.path();

    // Every name used in SQL below comes from the file's own lists, checked
    // here; nothing the caller passes is written into a statement.
    const QStringList tables = db.tableNames();
    const int tableIndex = indexOfIdentifier(tables, table);
    if (tableIndex < 0)
        throwOther(QStringLiteral("The database %1 has no table \"%2\".").arg(d.path, table));
    d.table = tables[tableIndex];
    const QStringList fileColumns = db.columnNames(d.table);
    for (const QString& c : columns) {
        const int i = indexOfIdentifier(fileColumns, c);
        if (i < 0)
            throwOther(QStringLiteral("The table \"%1\" has no column \"%2\".").arg(d.table, c));
        if (indexOfIdentifier(d.realColumns, c) >= 0)
            throwOther(QStringLiteral("The column \"%1\" is named twice.").arg(c));
        d.realColumns << fileColumns[i];
    }
    const int sortIndex = indexOfIdentifier(columns, sortColumn);
    if (sortIndex < 0)
        throwOther(QStringLiteral("The sort column \"%1\" is not one of the view's columns.").arg(sortColumn));

    // A column of the table may take the name "rowid"; SQLite offers two
    // more names for the row id.
    for (const char* alias : {"rowid", "_rowid_", "oid"}) {
        if (indexOfIdentifier(fileColumns, QLatin1String(alias)) < 0) {
            d.rowid = QLatin1String(alias);
            break;
        }
    }
    if (d.rowid.isEmpty())
        throwOther(QStringLiteral("The table \"%1\" hides its row ids behind columns of the same names.").arg(d.table));

    const QString tableSql = quoted(d.table);
    QStringList columnSql;
    for (const QString& c : d.realColumns)
        columnSql << quoted(c);

    // Read row id and sort value once, in row order, and order the rows by
    // ICU sort keys compared with memcmp: far cheaper than letting SQLite
    // call the collation for every comparison.
    d.dataVersion = Statement(d.db, QStringLiteral("PRAGMA data_version"), d.path);
    {
        // Taken before the scan: a change that comes after it, or while it
        // runs, moves them, and the values kept are not used.
        const Impl::Stamp stampBefore = d.stamp();
        Statement scan(d.db,
                       QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1")
                           .arg(d.rowid, quoted(d.realColumns[sortIndex]), tableSql),
                       d.path);
        sqlite3_stmt* stmt = scan.get();
        const Collator collator;
        CollatedOrder order(collator);
        std::u16string wide;
        // Four bytes an id while they fit, as SQLite's own ids do.
        NarrowList<std::uint32_t, qint64> ids;
        qint64 minId = 0;
        qint64 maxId = 0;
        // Room for every row from the start: a list that grows is held
        // twice while it moves.
        const std::size_t room = rowIdRoom(d.db, d.path, d.rowid, tableSql);
        ids.reserve(room);
        order.reserve(room);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            // In ascending order: the first is the least, the last the greatest.
            maxId = sqlite3_column_int64(stmt, 0);
            if (ids.size() == 0)
                minId = maxId;
            ids.push_back(maxId);
            // NULL reads as empty text, as everywhere else.
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
            const int length = bytes ? sqlite3_column_bytes(stmt, 1) : 0;
            order.add(bytes ? bytes : "", static_cast<std::size_t>(length), [&](const char16_t*& text, int& units) {
                // ASCII widens as it is; anything else takes SQLite's own
                // conversion, so that every stored byte sequence keys as it
                // always has.
                if (isAscii(bytes, length)) {
                    wide.assign(bytes, bytes + length);
                    text = wide.data();
                    units = length;
                    return;
                }
                text = static_cast<const char16_t*>(sqlite3_column_text16(stmt, 1));
                units = text ? sqlite3_column_bytes16(stmt, 1) / 2 : 0;
            });
        }
        if (rc != SQLITE_DONE)
            throwSqlite(d.db, rc, d.path);
        const bool keptValues = order.keptValues();
        CollatedOrder::Values values = order.sortAlong(std::move(ids), d.rowids);
        d.keysetRead = {true, stampBefore, d.rowids.size(), minId, maxId};
        if (keptValues) {
            d.sortValues.values = std::move(values);
            d.sortValues.column = sortIndex;
            d.sortValues.stamp = stampBefore;
            d.sortValues.valid = true;
        }
    }

    d.readRow = Statement(
        d.db,
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?1").arg(columnSql.join(QLatin1String(", ")), tableSql, d.rowid),
        d.path);
    d.readAllRows = Statement(
        d.db,
        QStringLiteral("SELECT %3, %1 FROM %2 ORDER BY %3").arg(columnSql.join(QLatin1String(", ")), tableSql, d.rowid),
        d.path);
    pos_ = d.rowids.empty() ? -1 : 0;
}

BookView::~BookView() = default;

int BookView::count() const
{
    return static_cast<int>(d_->rowids.size());
}

bool BookView::atBeginning() const
{
    return d_->rowids.empty() || (!currentDeleted_ && pos_ < 0);
}

bool BookView::atEnd() const
{
    return d_->rowids.empty() || (!currentDeleted_ && pos_ >= count());
}

bool BookView::hasCurrent() const
{
    return !adding_ && !currentDeleted_ && pos_ >= 0 && pos_ < count();
}

void BookView::moveFirst()
{
    if (d_->rowids.empty())
        throwOther(kNoCurrentRecord);
    pos_ = 0;
    adding_ = false;
    currentDeleted_ = false;
}

void BookView::moveLast()
{
    if (d_->rowids.empty())
        throwOther(kNoCurrentRecord);
    pos_ = count() - 1;
    adding_ = false;
    currentDeleted_ = false;
}

void BookView::moveNext()
{
    if (currentDeleted_) {
        // The row that followed the deleted one already sits at pos_.
        currentDeleted_ = false;
    } else {
        if (atEnd())
            throwOther(kNoCurrentRecord);
        ++pos_;
    }
    adding_ = false;
}

void BookView::movePrevious()
{
    if (!currentDeleted_ && atBeginning())
        throwOther(kNoCurrentRecord);
    --pos_;
    currentDeleted_ = false;
    adding_ = false;
}

QStringList BookView::currentValues() const
{
    if (!hasCurrent())
        throwOther(kNoCurrentRecord);
    return valuesAt(pos_);
}

// A value as SQLite stored it: its type, and its bytes or number.
struct StoredValue {
    int type = SQLITE_NULL;
    QByteArray bytes;  // TEXT (UTF-8 as stored, valid or not) and BLOB
    qint64 integer = 0;
    double real = 0;

    static StoredValue of(sqlite3_stmt* stmt, int column)
    {
        StoredValue v;
        v.type = sqlite3_column_type(stmt, column);
        switch (v.type) {
        case SQLITE_INTEGER: v.integer = sqlite3_column_int64(stmt, column); break;
        case SQLITE_FLOAT: v.real = sqlite3_column_double(stmt, column); break;
        case SQLITE_BLOB:
        case SQLITE_TEXT: {
            const void* data = v.type == SQLITE_BLOB ? sqlite3_column_blob(stmt, column)
                                                     : static_cast<const void*>(sqlite3_column_text(stmt, column));
            v.bytes = QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(stmt, column));
            break;
        }
        default: break;
        }
        return v;
    }
    bool operator==(const StoredValue& o) const
    {
        return type == o.type && bytes == o.bytes && integer == o.integer
            && (real == o.real || (real != real && o.real != o.real));
    }
};

struct StoredRow::Data {
    qint64 rowid = 0;
    QStringList values;
    std::vector<StoredValue> stored;
};

StoredRow::StoredRow() = default;
StoredRow::~StoredRow() = default;
StoredRow::StoredRow(const StoredRow&) = default;
StoredRow& StoredRow::operator=(const StoredRow&) = default;

const QStringList& StoredRow::values() const
{
    static const QStringList none;
    return d_ ? d_->values : none;
}

bool StoredRow::sameStored(const StoredRow& other, int column) const
{
    if (!d_ || !other.d_ || column < 0 || column >= static_cast<int>(d_->stored.size())
        || column >= static_cast<int>(other.d_->stored.size()))
        return false;
    return d_->stored[static_cast<std::size_t>(column)] == other.d_->stored[static_cast<std::size_t>(column)];
}

bool StoredRow::sameStored(const StoredRow& other) const
{
    return d_ && other.d_ && d_->stored == other.d_->stored;
}

StoredRow BookView::currentRow() const
{
    if (!hasCurrent())
        throwOther(kNoCurrentRecord);
    if (!db_.isOpen())
        throwOther(QStringLiteral("The database is closed."));
    StoredRow row;
    if (!readStored(d_->rowids[static_cast<std::size_t>(pos_)], row))
        throwOther(QStringLiteral("The current record has been deleted by another program."));
    return row;
}

bool BookView::readStored(qint64 rowid, StoredRow& row) const
{
    Impl& d = *d_;
    sqlite3_stmt* stmt = d.readRow.get();
    ResetOnExit reset(stmt);
    sqlite3_bind_int64(stmt, 1, rowid);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE)
        return false;
    if (rc != SQLITE_ROW)
        throwSqlite(d.db, rc, d.path);
    auto data = std::make_shared<StoredRow::Data>();
    data->rowid = rowid;
    for (int i = 0; i < columns_.size(); ++i) {
        // As stored first: reading the value as text may convert it in place.
        data->stored.push_back(StoredValue::of(stmt, i));
        data->values << columnText(stmt, i);
    }
    row.d_ = std::move(data);
    return true;
}

bool BookView::updateColumns(const StoredRow& shown, const std::vector<int>& columns, const QStringList& values,
                             StoredRow* found)
{
    if (!db_.isOpen())
        throwOther(QStringLiteral("The database is closed."));
    if (!shown.isValid() || values.size() != columns_.size())
        throwOther(QStringLiteral("The view has %1 columns, but %2 values were given.")
                       .arg(columns_.size())
                       .arg(values.size()));
    if (columns.empty())
        return true;
    Impl& d = *d_;
    QStringList sets;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const int c = columns[k];
        if (c < 0 || c >= columns_.size())
            throwOther(QStringLiteral("The view has no column %1.").arg(c));
        sets << QStringLiteral("%1 = ?%2").arg(quoted(d.realColumns[c])).arg(k + 2);
    }
    Statement write(
        d.db,
        QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?1").arg(quoted(d.table), sets.join(QLatin1String(", ")), d.rowid),
        d.path);
    // The row is read and compared, whole, under the write lock, so no other
    // program can write between the check and the write. The row id alone
    // says nothing: the row under it may be another one now.
    std::optional<Transaction> transaction;
    if (sqlite3_get_autocommit(d.db))
        transaction.emplace(d.db, d.path, Transaction::Kind::Immediate);
    StoredRow now;
    if (!readStored(shown.d_->rowid, now))
        throw RowDeletedElsewhere();
    if (!now.sameStored(shown)) {
        if (found)
            *found = now;
        return false;
    }
    std::vector<QByteArray> keep;
    keep.reserve(columns.size());
    sqlite3_bind_int64(write.get(), 1, shown.d_->rowid);
    for (std::size_t k = 0; k < columns.size(); ++k) {
        keep.push_back(values[columns[k]].toUtf8());
        bindText(write.get(), static_cast<int>(k + 2), keep.back());
    }
    const int rc = sqlite3_step(write.get());
    if (rc != SQLITE_DONE)
        throwSqlite(d.db, rc, d.path);
    // As stored, which a column of another type than TEXT may have converted.
    if (found && !readStored(shown.d_->rowid, *found))
        throw RowDeletedElsewhere();  // a trigger of the book's own
    if (transaction)
        transaction->commit();
    return true;
}

QStringList BookView::valuesAt(int index) const
{
    QStringList values;
    readRowAt(index, [&](sqlite3_stmt* stmt) {
        for (int i = 0; i < columns_.size(); ++i)
            values << columnText(stmt, i);
    });
    return values;
}

void BookView::readRowAt(int index, const std::function<void(sqlite3_stmt*)>& read) const
{
    if (index < 0 || index >= count())
        throwOther(kNoCurrentRecord);
    if (!db_.isOpen())
        throwOther(QStringLiteral("The database is closed."));
    Impl& d = *d_;
    sqlite3_stmt* stmt = d.readRow.get();
    ResetOnExit reset(stmt);
    sqlite3_bind_int64(stmt, 1, d.rowids[static_cast<std::size_t>(index)]);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE)
        throwOther(index == pos_ ? QStringLiteral("The current record has been deleted by another program.")
                                 : QStringLiteral("A record has been deleted by another program."));
    if (rc != SQLITE_ROW)
        throwSqlite(d.db, rc, d.path);
    read(stmt);
}

// Steps a statement whose first column is the row id, in row id order, and
// calls row(index) for each row of the view it meets; rows added since the
// view was made are passed over.
namespace {

// The distinct values of a column as a scan meets them: an open-addressing
// table over their bytes, which are kept one after another. Every row of the
// scan comes through intern(), so the hash reads a value a word at a time,
// short values are compared without a call, and each slot keeps part of its
// hash: a slot of another value is passed over unread.
class ValueTable {
public:
    ValueTable(std::vector<char>& bytes, std::vector<std::uint32_t>& starts) : bytes_(bytes), starts_(starts)
    {
        slots_.assign(1024, kEmpty);
        mask_ = slots_.size() - 1;
    }
    std::size_t size() const { return starts_.size() - 1; }

    // The index of the value, added when new. In the visit of each row.
    Q_ALWAYS_INLINE std::uint32_t intern(const char* value, std::size_t length)
    {
        const std::uint64_t h = hash(value, length);
        const std::uint64_t tag = (h >> 32) & kTagMask;
        const std::size_t mask = mask_;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const std::uint64_t slot = slots_[i];
            if ((slot >> 32) == tag) {
                const auto k = static_cast<std::uint32_t>(slot);
                if (starts_[k + 1] - starts_[k] == length && sameBytes(bytes_.data() + starts_[k], value, length))
                    return k;
            } else if (slot == kEmpty) {
                return add(i, tag, value, length);
            }
        }
    }

private:
    // A tag leaves the top bit clear, so no slot in use looks empty.
    static constexpr std::uint64_t kTagMask = 0x7FFFFFFF;
    static constexpr std::uint64_t kEmpty = std::numeric_limits<std::uint64_t>::max();

    // Out of the way of intern(), which runs for every row.
    Q_NEVER_INLINE std::uint32_t add(std::size_t slot, std::uint64_t tag, const char* value, std::size_t length)
    {
        const auto index = static_cast<std::uint32_t>(size());
        bytes_.insert(bytes_.end(), value, value + length);
        starts_.push_back(static_cast<std::uint32_t>(bytes_.size()));
        slots_[slot] = (tag << 32) | index;
        if (size() * 2 > slots_.size())
            grow();
        return index;
    }

    static std::uint64_t load8(const char* p)
    {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }
    static std::uint32_t load4(const char* p)
    {
        std::uint32_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }
    // The first and the last bytes of a value (overlapping when it is short)
    // as two words; with the length they tell most values apart.
    static std::pair<std::uint64_t, std::uint64_t> ends(const char* p, std::size_t n)
    {
        if (n >= 8)
            return {load8(p), load8(p + n - 8)};
        if (n >= 4)
            return {load4(p), load4(p + n - 4)};
        if (n > 0)
            return {static_cast<unsigned char>(p[0]) | (std::uint64_t(static_cast<unsigned char>(p[n / 2])) << 8)
                        | (std::uint64_t(static_cast<unsigned char>(p[n - 1])) << 16),
                    0};
        return {0, 0};
    }
    Q_NEVER_INLINE static bool sameLongBytes(const char* a, const char* b, std::size_t n)
    {
        return std::memcmp(a, b, n) == 0;
    }
    static bool sameBytes(const char* a, const char* b, std::size_t n)
    {
        if (n > 16)
            return sameLongBytes(a, b, n);
        if (n >= 8)
            return load8(a) == load8(b) && load8(a + n - 8) == load8(b + n - 8);
        if (n >= 4)
            return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
        // Not read when empty: an empty value may sit in an empty store,
        // whose data is null.
        for (std::size_t i = 0; i < n; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }
    static std::uint64_t mix(std::uint64_t h, std::uint64_t w)
    {
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 32);
    }
    // Every byte counts: values longer than two words are often alike at
    // both ends (memos of the same first and last words).
    static std::uint64_t hash(const char* value, std::size_t length)
    {
        const auto [first, last] = ends(value, length);
        std::uint64_t h = mix(first ^ (length * 0x243F6A8885A308D3ull), 0);
        for (std::size_t i = 8; i + 8 < length; i += 8)
            h = mix(h, load8(value + i));
        return mix(h, last);
    }
    void grow()
    {
        std::vector<std::uint64_t> old(slots_.size() * 2, kEmpty);
        old.swap(slots_);
        mask_ = slots_.size() - 1;
        const std::size_t mask = mask_;
        for (const std::uint64_t slot : old) {
            if (slot == kEmpty)
                continue;
            const auto k = static_cast<std::uint32_t>(slot);
            std::size_t i = hash(bytes_.data() + starts_[k], starts_[k + 1] - starts_[k]) & mask;
            while (slots_[i] != kEmpty)
                i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<char>& bytes_;
    std::vector<std::uint32_t>& starts_;
    std::vector<std::uint64_t> slots_;
    std::size_t mask_ = 0;  // slots less one
};

// Each value visited inside the engine, which hands out no row; what a
// visit needs is kept together, as it runs for every row of the book.
// Each way of visiting is a function of its own, and a scan that stops
// learning turns to another.
struct LearnScan {
    const Pattern& pattern;
    MatchMarks& marks;
    std::vector<char>& bytes;
    std::vector<std::uint32_t>& starts;
    ValueTable values;
    std::uint16_t* ofRow;
    std::size_t room;  // places, else ids, that ofRow holds
    std::size_t maxDistinct;
    bool learning;
    std::size_t met = 0;  // rows the scan has met
    std::vector<qint64> matched;  // their places, else their ids

    static LearnScan& of(void* context) { return *static_cast<LearnScan*>(context); }
    Q_ALWAYS_INLINE static void learnByPlace(void* context, const char* bytes, std::size_t length, qint64)
    {
        LearnScan& s = of(context);
        const std::size_t place = s.met++;
        if (place >= s.room) {
            // More rows than the keyset: the scan will not be used.
            s.marks.visit = &count;
            return;
        }
        const std::uint32_t k = s.values.intern(bytes, length);
        if (k < s.maxDistinct) {
            s.ofRow[place] = static_cast<std::uint16_t>(k);
            return;
        }
        s.giveUp(bytes, length, static_cast<qint64>(place), place, true);
    }
    static void learnById(void* context, const char* bytes, std::size_t length, qint64 id)
    {
        LearnScan& s = of(context);
        ++s.met;
        // A row outside the keyset's ids (added since the view was read)
        // cannot be indexed by id: it and the rest are matched row by row.
        if (id >= 0 && static_cast<std::size_t>(id) < s.room) {
            const std::uint32_t k = s.values.intern(bytes, length);
            if (k < s.maxDistinct) {
                s.ofRow[id] = static_cast<std::uint16_t>(k);
                return;
            }
            s.giveUp(bytes, length, id, s.room, true);
            return;
        }
        s.giveUp(bytes, length, id, s.room, false);
    }
    Q_ALWAYS_INLINE static void matchByPlace(void* context, const char* bytes, std::size_t length, qint64)
    {
        LearnScan& s = of(context);
        const std::size_t place = s.met++;
        if (s.pattern.matchesUtf8(bytes, length))
            s.matched.push_back(static_cast<qint64>(place));
    }
    static void matchById(void* context, const char* bytes, std::size_t length, qint64 id)
    {
        LearnScan& s = of(context);
        ++s.met;
        if (s.pattern.matchesUtf8(bytes, length))
            s.matched.push_back(id);
    }
    static void count(void* context, const char*, std::size_t, qint64) { ++of(context).met; }

    // The rows learnt so far (ofRow below learntRows) that match, then
    // this one; every later row is matched as it comes.
    Q_NEVER_INLINE void giveUp(const char* value, std::size_t length, qint64 row, std::size_t learntRows, bool added)
    {
        if (added) {
            // One value too many: it was the last one added.
            starts.pop_back();
            bytes.resize(starts.back());
        }
        learning = false;
        const std::vector<char> byValue = matchesOf(pattern, bytes, starts);
        if (std::find(byValue.begin(), byValue.end(), 1) != byValue.end()) {
            for (std::size_t r = 0; r < learntRows; ++r) {
                const std::uint16_t k = ofRow[r];
                if (k != kNoValue && byValue[k])
                    matched.push_back(static_cast<qint64>(r));
            }
        }
        if (pattern.matchesUtf8(value, length))
            matched.push_back(row);
        marks.visit = marks.visit == &learnByPlace ? &matchByPlace : &matchById;
    }
};

}  // namespace

// qel_match(marks, value, rowid) and qel_match(marks, value): see kMatchMarks.
// No result is set: the engine has made it NULL before the call, and a NULL
// the WHERE of a scan tests without converting it. Here, with the scans, so
// that the visits of a first search, which run for every row of the book,
// are called directly.
void markFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    noteRowSeen();
    try {
        // The program's own scan on this thread, else the marks bound to the
        // call, found once per statement and kept.
        MatchMarks* marks = ScanningMarks::current;
        if (marks == nullptr)
            marks = static_cast<MatchMarks*>(sqlite3_get_auxdata(context, 0));
        if (marks == nullptr) {
            marks = static_cast<MatchMarks*>(sqlite3_value_pointer(argv[0], kMatchMarks));
            if (marks == nullptr)
                return;
            sqlite3_set_auxdata(context, 0, marks, nullptr);
        }
        const auto* value = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
        const auto bytes = static_cast<std::size_t>(sqlite3_value_bytes(argv[1]));
        if (value == nullptr)
            value = "";
        const auto visit = marks->visit;
        if (visit == &LearnScan::learnByPlace)
            LearnScan::learnByPlace(marks->context, value, bytes, -1);
        else if (visit == &LearnScan::matchByPlace)
            LearnScan::matchByPlace(marks->context, value, bytes, -1);
        else if (visit != nullptr)
            visit(marks->context, value, bytes, argc > 2 ? sqlite3_value_int64(argv[2]) : -1);
        else if (marks->pattern != nullptr && argc > 2 && marks->pattern->matchesUtf8(value, bytes))
            marks->ids.push_back(sqlite3_value_int64(argv[2]));
    } catch (...) {
        sqlite3_result_error_nomem(context);
    }
}

// One scan of the column that learns its distinct values while they repeat
// enough to be worth it, and gives the rows that match either way. Once the
// values turn out mostly distinct the scan matches every further row itself,
// so the first search of a column costs one scan, learnt or not.
RowIdSet BookView::Impl::learnOrMatch(int columnIndex, const Pattern& pattern, const Stamp& stamp, bool walkIds)
{
    const bool knownDistinct = learnt.column == columnIndex && learnt.stamp == stamp && learnt.tooDistinct;
    learnt.valid = false;
    learnt.bytes.clear();
    learnt.starts.assign(1, 0);
    learnt.ofId.reset();
    learnt.ofIdSize = 0;

    // A scan in row id order of a table that holds just the keyset's rows
    // meets them in ascending order of id: it need not read the ids (a
    // tenth of its work), and tells each row by its place in the scan
    // instead. Whether the table did hold just those rows is checked once
    // the scan is over. The keyset's least and greatest ids are then those
    // it was read with.
    const bool whole = walkIds && !rowids.empty() && keysetIsWholeTable(stamp);
    const auto [minId, maxId] = [&] {
        if (rowids.empty())
            return std::pair<qint64, qint64>(0, 0);
        if (whole)
            return std::pair<qint64, qint64>(keysetRead.minId, keysetRead.maxId);
        const auto [lo, hi] = std::minmax_element(rowids.begin(), rowids.end());
        return std::pair<qint64, qint64>(*lo, *hi);
    }();
    const auto rows = static_cast<qint64>(rowids.size());
    // Row ids far apart (a table whose ids were chosen by hand) would make
    // the index by id large for few rows; then the table is only scanned.
    const bool dense = maxId >= 0 && maxId <= 4 * rows + 1024;
    if (!dense) {
        learnt.column = columnIndex;
        learnt.stamp = stamp;
        learnt.tooDistinct = true;
        learnt.valid = true;
        return matchingRows(columnIndex, pattern);
    }
    const bool byPlace = whole && minId >= 0;
    // Ids one after another (a book no row was ever deleted from): the row
    // at a place has the least id plus the place.
    const bool contiguous = byPlace && maxId - minId + 1 == rows;

    // Mostly distinct: more values than a small share of the rows, or more
    // than the 16-bit index holds.
    const auto maxDistinct =
        static_cast<std::size_t>(std::min<qint64>(kNoLearntValue - 1, std::max<qint64>(4096, rows / 16)));
    // A column known to be mostly distinct is only matched.
    const bool learn = !knownDistinct;
    std::uint16_t* ofRow = nullptr;  // what the scan fills: by place, else by id
    if (learn) {
        learnt.ofIdSize = static_cast<std::size_t>(maxId + 1);
        learnt.ofId.reset(new std::uint16_t[learnt.ofIdSize]);
        ofRow = learnt.ofId.get();
        if (contiguous) {
            // The scan fills every id from the least on.
            std::fill_n(ofRow, static_cast<std::size_t>(minId), kNoLearntValue);
            ofRow += minId;
        } else if (!byPlace) {
            std::fill_n(ofRow, learnt.ofIdSize, kNoLearntValue);
        }
        // By place, ids apart: the values are moved to their ids after the
        // scan, which fills the rest.
    }

    MatchMarks marks;
    LearnScan scan{pattern,
                   marks,
                   learnt.bytes,
                   learnt.starts,
                   ValueTable(learnt.bytes, learnt.starts),
                   ofRow,
                   byPlace ? rowids.size() : learnt.ofIdSize,
                   maxDistinct,
                   learn,
                   0,
                   {}};
    marks.context = &scan;
    marks.visit = learn ? (byPlace ? &LearnScan::learnByPlace : &LearnScan::learnById)
                        : (byPlace ? &LearnScan::matchByPlace : &LearnScan::matchById);
    scanMarking(columnIndex, marks, !byPlace);
    if (byPlace) {
        // Every row met, no more, and no change by anyone since the keyset
        // was read (the scan came after that check, and before this one):
        // else the scan again, reading the ids.
        if (scan.met != rowids.size() || this->stamp() != stamp)
            return learnOrMatch(columnIndex, pattern, stamp, false);
    }

    // The keyset's ids as a bitmap, for places that are not ids plus the
    // least.
    std::vector<std::uint64_t> idBits;
    if (byPlace && !contiguous) {
        idBits.assign(static_cast<std::size_t>(maxId / 64 + 1), 0);
        for (const qint64 id : rowids)
            idBits[static_cast<std::size_t>(id / 64)] |= std::uint64_t(1) << (id % 64);
    }
    const bool learning = scan.learning;
    if (learning) {
        if (!idBits.empty()) {
            // Each place's value to its row's id, from the greatest down: a
            // row's place is never above its id, so no value is overwritten
            // before it is moved.
            std::uint16_t* ofId = learnt.ofId.get();
            std::size_t place = rowids.size();
            for (std::size_t id = learnt.ofIdSize; id-- > 0;)
                ofId[id] = (idBits[id / 64] >> (id % 64)) & 1 ? ofId[--place] : kNoLearntValue;
        }
        scan.matched.clear();
        const std::vector<char> byValue = learntMatches(pattern);
        if (std::find(byValue.begin(), byValue.end(), 1) != byValue.end()) {
            const std::uint16_t* ofId = learnt.ofId.get();
            for (std::size_t id = 0; id < learnt.ofIdSize; ++id) {
                const std::uint16_t k = ofId[id];
                if (k != kNoLearntValue && byValue[k])
                    scan.matched.push_back(static_cast<qint64>(id));
            }
        }
    } else {
        learnt.bytes = {};
        learnt.starts.assign(1, 0);
        learnt.ofId.reset();
        learnt.ofIdSize = 0;
        if (contiguous) {
            for (qint64& row : scan.matched)
                row += minId;
        } else if (!idBits.empty()) {
            // The places come in ascending order: the ids of the keyset are
            // counted off a word at a time.
            std::size_t word = 0;
            std::size_t before = 0;  // places in the words before this one
            for (qint64& row : scan.matched) {
                const auto place = static_cast<std::size_t>(row);
                for (;;) {
                    const auto inWord = static_cast<std::size_t>(__builtin_popcountll(idBits[word]));
                    if (place < before + inWord)
                        break;
                    before += inWord;
                    ++word;
                }
                std::uint64_t bits = idBits[word];
                for (std::size_t skip = place - before; skip > 0; --skip)
                    bits &= bits - 1;
                row = static_cast<qint64>(word * 64) + __builtin_ctzll(bits);
            }
        }
    }
    learnt.tooDistinct = !learning;
    learnt.column = columnIndex;
    learnt.stamp = stamp;
    learnt.valid = true;
    RowIdSet result;
    result.assign(std::move(scan.matched));
    return result;
}

std::vector<std::pair<qint64, int>> BookView::Impl::rowsById() const
{
    std::vector<std::pair<qint64, int>> wanted;
    wanted.reserve(rowids.size());
    for (std::size_t i = 0; i < rowids.size(); ++i)
        wanted.emplace_back(rowids[i], static_cast<int>(i));
    std::sort(wanted.begin(), wanted.end());
    return wanted;
}

void BookView::Impl::forViewRows(sqlite3_stmt* stmt, const std::function<void(int index)>& row) const
{
    // The view's rows by row id, to meet them in one pass over the table:
    // far quicker than looking each row up in view order.
    forViewRows(stmt, rowsById(), row);
}

void BookView::Impl::forViewRows(sqlite3_stmt* stmt, const std::vector<std::pair<qint64, int>>& wanted,
                                 const std::function<void(int index)>& row) const
{
    ResetOnExit reset(stmt);
    std::size_t next = 0;
    int rc = SQLITE_DONE;
    while (next < wanted.size() && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(stmt, 0);
        if (id < wanted[next].first)
            continue;  // added by another program since the view was made
        if (id > wanted[next].first)
            throwOther(QStringLiteral("A record has been deleted by another program."));
        row(wanted[next].second);
        ++next;
    }
    if (next < wanted.size()) {
        if (rc != SQLITE_DONE)
            throwSqlite(db, rc, path);
        throwOther(QStringLiteral("A record has been deleted by another program."));
    }
}

void BookView::readAll(const std::function<void(int index, const QStringList& values)>& take) const
{
    if (!db_.isOpen())
        throwOther(QStringLiteral("The database is closed."));
    sqlite3_stmt* stmt = d_->readAllRows.get();
    QStringList values;
    d_->forViewRows(stmt, [&](int index) {
        values.clear();
        for (int i = 0; i < columns_.size(); ++i)
            values << columnText(stmt, i + 1);
        take(index, values);
    });
}

void BookView::readInOrder(const std::function<void(int index, const QStringList& values)>& take) const
{
    if (!db_.isOpen())
        throwOther(QStringLiteral("The database is closed."));
    // A row read by its id costs half as much inside a transaction.
    Transaction read(d_->db, d_->path, Transaction::Kind::Deferred);
    for (int i = 0; i < count(); ++i)
        take(i, valuesAt(i));
    read.commit();
}

namespace {

// The index in the view of each row id: an array by row id where the ids
// are dense (SQLite's own numbering), else the pairs sorted by id.
class RowIndex {
public:
    explicit RowIndex(const std::vector<qint64>& rowids)
    {
        qint64 top = -1;
        bool dense = true;
        for (qint64 id : rowids) {
            dense = dense && id >= 0;
            top = std::max(top, id);
        }
        const auto n = static_cast<qint64>(rowids.size());
        if (dense && top < std::max<qint64>(4 * n, 1024) && top < (qint64(1) << 31)) {
            // Three bytes for each place while every place fits in them: a
            // book of ten million entries is 30 MB here, not 40.
            width_ = n < kNone3 ? 3 : 4;
            byId_.assign(static_cast<std::size_t>(top + 1) * width_, 0xFF);
            for (std::size_t i = 0; i < rowids.size(); ++i) {
                unsigned char* at = &byId_[static_cast<std::size_t>(rowids[i]) * width_];
                for (std::size_t b = 0; b < width_; ++b)
                    at[b] = static_cast<unsigned char>(i >> (8 * b));
            }
            return;
        }
        sorted_.reserve(rowids.size());
        for (std::size_t i = 0; i < rowids.size(); ++i)
            sorted_.emplace_back(rowids[i], static_cast<std::uint32_t>(i));
        std::sort(sorted_.begin(), sorted_.end());
    }
    // The row's index, or -1 for a row not in the view (added since).
    qint64 of(qint64 id) const
    {
        if (sorted_.empty() && !byId_.empty()) {
            if (id < 0 || id >= static_cast<qint64>(byId_.size() / width_))
                return -1;
            const unsigned char* at = &byId_[static_cast<std::size_t>(id) * width_];
            std::uint32_t index = 0;
            for (std::size_t b = width_; b-- > 0;)
                index = (index << 8) | at[b];
            return index == (width_ == 3 ? kNone3 : kNone) ? -1 : index;
        }
        const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), std::make_pair(id, std::uint32_t(0)));
        return it != sorted_.end() && it->first == id ? it->second : -1;
    }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    static constexpr std::uint32_t kNone3 = 0xFFFFFF;
    std::size_t width_ = 4;
    std::vector<unsigned char> byId_;
    std::vector<std::pair<qint64, std::uint32_t>> sorted_;
};

// The size of the book's file as SQLite sees it: pages times their size; 0
// when it cannot be told.
std::uint64_t fileBytes(sqlite3* db)
{
    std::uint64_t bytes = 1;
    for (const char* pragma : {"PRAGMA page_count", "PRAGMA page_size"}) {
        sqlite3_stmt* stmt = nullptr;
        std::uint64_t value = 0;
        if (sqlite3_prepare_v2(db, pragma, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = static_cast<std::uint64_t>(std::max<sqlite3_int64>(sqlite3_column_int64(stmt, 0), 0));
        sqlite3_finalize(stmt);
        bytes *= value;
    }
    return bytes;
}

// The folder SQLite keeps its temporary files in, chosen as it chooses:
// the first of these that is a folder it may write in.
QString sorterFolder()
{
    std::vector<QString> candidates;
    for (const char* name : {"SQLITE_TMPDIR", "TMPDIR"})
        if (qEnvironmentVariableIsSet(name))
            candidates.push_back(qEnvironmentVariable(name));
    for (const char* folder : {"/var/tmp", "/usr/tmp", "/tmp"})
        candidates.push_back(QString::fromLatin1(folder));
    for (const QString& folder : candidates) {
        const QByteArray native = QFile::encodeName(folder);
        struct stat info;
        if (!native.isEmpty() && ::stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode)
            && ::access(native.constData(), W_OK | X_OK) == 0)
            return folder;
    }
    return QStringLiteral(".");
}

// The place in the view of a row: qel_place(rows, rowid), with rows bound
// as a pointer of type kPlaceRows; -1 for a row not in the view.
constexpr const char* kPlaceRows = "qel_place_rows";

}  // namespace

void placeFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    noteRowSeen();
    const auto* rows = static_cast<const RowIndex*>(sqlite3_value_pointer(argv[0], kPlaceRows));
    sqlite3_result_int64(context, rows ? rows->of(sqlite3_value_int64(argv[1])) : -1);
}

namespace {

// The sorter may share its work with helper threads of its own while the
// statement runs; the connection's setting is put back after.
class SorterThreads {
public:
    explicit SorterThreads(sqlite3* db) : db_(db), before_(sqlite3_limit(db, SQLITE_LIMIT_WORKER_THREADS, kThreads)) { }
    ~SorterThreads() { sqlite3_limit(db_, SQLITE_LIMIT_WORKER_THREADS, before_); }
    SorterThreads(const SorterThreads&) = delete;
    SorterThreads& operator=(const SorterThreads&) = delete;

private:
    static constexpr int kThreads = 3;
    sqlite3* db_;
    int before_;
};

// A pass of scanColumns inside the engine: qel_scan(pass, rowid, values...),
// with pass bound as a pointer of type kScanPass, hands each row of the view
// to take as it meets it, without a row handed out of the statement.
constexpr const char* kScanPass = "qel_scan_pass";
struct ScanPass {
    const RowIndex* rows = nullptr;
    const std::function<bool(int pass, int index, const std::string_view* values)>* take = nullptr;
    int pass = 0;
    std::vector<std::string_view> values;
    std::size_t met = 0;
    // The first row a later pass needs, and how many rows of the view came
    // before it.
    std::optional<qint64> firstNeeded;
    std::size_t metBefore = 0;
    std::exception_ptr failure;  // thrown by take, to be thrown on past SQLite
};

}  // namespace

void scanFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    noteRowSeen();
    auto* p = static_cast<ScanPass*>(sqlite3_value_pointer(argv[0], kScanPass));
    const qint64 rowid = sqlite3_value_int64(argv[1]);
    const qint64 index = p ? p->rows->of(rowid) : -1;
    if (index >= 0) {
        ++p->met;
        for (int i = 2; i < argc; ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
            p->values[static_cast<std::size_t>(i - 2)] = text
                ? std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(argv[i])))
                : std::string_view();
        }
        try {
            if ((*p->take)(p->pass, static_cast<int>(index), p->values.data()) && !p->firstNeeded) {
                p->firstNeeded = rowid;
                p->metBefore = p->met - 1;
            }
        } catch (...) {
            p->failure = std::current_exception();
            sqlite3_result_error(context, "stopped", -1);
            return;
        }
    }
    sqlite3_result_int(context, 0);
}

void BookView::scanColumns(const QStringList& columns, int passes,
                           const std::function<bool(int pass, int index, const std::string_view* values)>& take) const
{
    if (!db_.isOpen())
        throwOther(QStringLiteral("The database is closed."));
    Impl& d = *d_;
    QStringList columnSql;
    for (const QString& c : columns) {
        const int i = indexOfIdentifier(columns_, c);
        if (i < 0)
            throwOther(QStringLiteral("The view has no column \"%1\".").arg(c));
        columnSql << quoted(d.realColumns[i]);
    }
    // Rows come in row id order, so a pass that begins later seeks there.
    Statement scan(d.db,
                   QStringLiteral("SELECT count(*) FROM %3 WHERE %1 >= ?2 AND qel_scan(?1, %1, %2)")
                       .arg(d.rowid, columnSql.join(QLatin1String(", ")), quoted(d.table)),
                   d.path);
    sqlite3_stmt* stmt = scan.get();
    // Inside a transaction of the caller's the passes already share it.
    std::optional<Transaction> snapshot;
    if (sqlite3_get_autocommit(d.db))
        snapshot.emplace(d.db, d.path, Transaction::Kind::Deferred);
    const RowIndex rows(d.rowids);
    ScanPass p;
    p.rows = &rows;
    p.take = &take;
    p.values.resize(static_cast<std::size_t>(columns.size()));
    qint64 from = std::numeric_limits<qint64>::min();
    std::size_t expected = d.rowids.size();
    for (p.pass = 0; p.pass < passes && expected > 0; ++p.pass) {
        p.met = 0;
        p.firstNeeded.reset();
        ResetOnExit reset(stmt);
        sqlite3_bind_pointer(stmt, 1, &p, kScanPass, nullptr);
        sqlite3_bind_int64(stmt, 2, from);
        const int rc = sqlite3_step(stmt);
        if (p.failure)
            std::rethrow_exception(p.failure);
        if (rc != SQLITE_ROW)
            throwSqlite(d.db, rc, d.path);
        if (p.met != expected)
            throwOther(QStringLiteral("A record has been deleted by another program."));
        from = p.firstNeeded.value_or(std::numeric_limits<qint64>::max());
        expected = p.firstNeeded ? p.met - p.metBefore : 0;
    }
    if (snapshot)
        snapshot->commit();
}

void BookView::streamInOrder(std::size_t maxBytes,
                             const std::function<bool(int index, const std::string_view* values)>& take) const
{
    if (!db_.isOpen())
        throwOther(QStringLiteral("The database is closed."));
    Impl& d = *d_;
    const std::size_t n = d.rowids.size();
    const int columns = static_cast<int>(columns_.size());
    std::optional<Transaction> snapshot;
    if (sqlite3_get_autocommit(d.db))
        snapshot.emplace(d.db, d.path, Transaction::Kind::Deferred);

    // Rows are kept as their values, each behind its length: one byte for a
    // short value, five for a long one.
    constexpr std::uint32_t kLong = 0xFF;
    auto lengthBytes = [](std::uint64_t length) -> std::uint64_t { return length < kLong ? 1 : 5; };
    auto rowBytes = [&](sqlite3_stmt* stmt) {
        std::uint64_t size = 0;
        for (int c = 0; c < columns; ++c) {
            const auto length = static_cast<std::uint64_t>(sqlite3_column_bytes(stmt, c + 1));
            size += lengthBytes(length) + length;
        }
        return size;
    };
    auto keepRow = [&](sqlite3_stmt* stmt, char* at) {
        for (int c = 0; c < columns; ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c + 1));
            const std::uint32_t length = text ? static_cast<std::uint32_t>(sqlite3_column_bytes(stmt, c + 1)) : 0;
            if (length < kLong) {
                *at++ = static_cast<char>(length);
            } else {
                *at++ = static_cast<char>(kLong);
                std::memcpy(at, &length, sizeof length);
                at += sizeof length;
            }
            if (length > 0)
                std::memcpy(at, text, length);
            at += length;
        }
    };
    std::vector<std::string_view> values(static_cast<std::size_t>(columns));
    auto hand = [&](const char* at, std::size_t index) {
        for (int c = 0; c < columns; ++c) {
            std::uint32_t length = static_cast<unsigned char>(*at++);
            if (length == kLong) {
                std::memcpy(&length, at, sizeof length);
                at += sizeof length;
            }
            values[static_cast<std::size_t>(c)] = std::string_view(at, length);
            at += length;
        }
        return take(static_cast<int>(index), values.data());
    };
    auto done = [&] {
        if (snapshot)
            snapshot->commit();
    };
    const QString deleted = QStringLiteral("A record has been deleted by another program.");
    // SQLite holds no row longer than about a gigabyte: sizes and places
    // within what is kept fit in 32 bits.
    auto checkedSize = [](std::uint64_t size) {
        if (size > std::numeric_limits<std::uint32_t>::max())
            throwOther(QStringLiteral("A record is larger than any the engine holds."));
        return static_cast<std::uint32_t>(size);
    };

    // A book that fits whole is kept in one pass in row id order, and handed
    // out in the view's order. The pass stops as soon as the rows outgrow
    // maxBytes.
    {
        std::vector<char> kept;
        // Room once, so that growing it seldom holds two copies.
        kept.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes, fileBytes(d.db))));
        std::vector<std::pair<qint64, std::uint32_t>> starts;  // row id, start; in row id order
        bool allKept = true;
        sqlite3_stmt* stmt = d.readAllRows.get();
        ResetOnExit reset(stmt);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const std::uint32_t size = checkedSize(rowBytes(stmt));
            if (kept.size() + size > maxBytes) {
                allKept = false;
                break;
            }
            const std::size_t start = kept.size();
            kept.resize(start + size);
            keepRow(stmt, kept.data() + start);
            starts.emplace_back(sqlite3_column_int64(stmt, 0), static_cast<std::uint32_t>(start));
        }
        if (allKept) {
            if (rc != SQLITE_DONE)
                throwSqlite(d.db, rc, d.path);
            // Rows another program added since the view was made are kept
            // too, and never asked for; a row it deleted fails the walk
            // before a row is handed out.
            auto startOf = [&](std::size_t i) -> const char* {
                const auto it = std::lower_bound(starts.begin(), starts.end(), std::make_pair(d.rowids[i], 0u));
                return it != starts.end() && it->first == d.rowids[i] ? kept.data() + it->second : nullptr;
            };
            for (std::size_t i = 0; i < n; ++i)
                if (!startOf(i))
                    throwOther(deleted);
            for (std::size_t i = 0; i < n; ++i)
                if (!hand(startOf(i), i))
                    break;
            done();
            return;
        }
    }

    // A larger book: one scan, with the engine's own sorter putting the rows
    // in the view's order. It keeps sorted runs of them in its temporary
    // files, as it does for any large ORDER BY, so that the room taken is
    // bounded whatever the size of the book.
    const RowIndex rows(d.rowids);
    QStringList columnSql;
    for (const QString& c : d.realColumns)
        columnSql << quoted(c);
    Statement sorted(d.db,
                     QStringLiteral("SELECT qel_place(?1, %3) AS place, %1 FROM %2 ORDER BY place")
                         .arg(columnSql.join(QLatin1String(", ")), quoted(d.table), d.rowid),
                     d.path);
    sqlite3_stmt* stmt = sorted.get();
    SorterThreads threads(d.db);
    ResetOnExit reset(stmt);
    sqlite3_bind_pointer(stmt, 1, const_cast<RowIndex*>(&rows), kPlaceRows, nullptr);
    std::vector<char> row;
    std::size_t next = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const qint64 index = sqlite3_column_int64(stmt, 0);
        if (index < 0)
            continue;  // added by another program since the view was made: sorted first
        if (static_cast<std::size_t>(index) != next)
            throwOther(deleted);
        row.resize(checkedSize(rowBytes(stmt)));
        keepRow(stmt, row.data());
        if (!hand(row.data(), next++)) {
            done();
            return;
        }
    }
    if (rc == SQLITE_FULL) {
        // Not the book's disk: reading it writes nothing there.
        throwOther(QStringLiteral("The temporary folder %1 is full: putting a book this large in order needs "
                                  "about %2 MB there.")
                       .arg(sorterFolder())
                       .arg((fileBytes(d.db) + (1 << 20) - 1) >> 20));
    }
    if (rc != SQLITE_DONE)
        throwSqlite(d.db, rc, d.path);
    if (next != n)
        throwOther(deleted);
    done();
}

void BookView::addNew()
{
    adding_ = true;
}

void BookView::cancelNew()
{
    adding_ = false;
}

void BookView::update(const QStringList& values)
{
    if (!db_.isOpen())
        throwOther(QStringLiteral("The database is closed."));
    if (values.size() != columns_.size())
        throwOther(QStringLiteral("The view has %1 columns, but %2 values were given.")
                       .arg(columns_.size())
                       .arg(values.size()));
    if (!adding_ && !hasCurrent())
        throwOther(kNoCurrentRecord);
    Impl& d = *d_;
    QStringList columnSql;
    for (const QString& c : d.realColumns)
        columnSql << quoted(c);
    std::vector<QByteArray> keep;

    if (adding_) {
        if (!d.insertRow) {
            QStringList params;
            for (int i = 1; i <= columnSql.size(); ++i)
                params << QStringLiteral("?%1").arg(i);
            d.insertRow = Statement(
                d.db,
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(quoted(d.table), columnSql.join(QLatin1String(", ")), params.join(QLatin1String(", "))),
                d.path);
        }
        sqlite3_stmt* stmt = d.insertRow.get();
        ResetOnExit reset(stmt);
        d.bindValues(stmt, values, keep);
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE)
            throwSqlite(d.db, rc, d.path);  // still adding: the caller may correct and retry
        // Added rows stay at the end of the view until the book is reopened.
        d.rowids.push_back(sqlite3_last_insert_rowid(d.db));
        pos_ = count() - 1;
        adding_ = false;
        currentDeleted_ = false;
        return;
    }

    if (!d.updateRow) {
        QStringList sets;
        for (int i = 0; i < columnSql.size(); ++i)
            sets << QStringLiteral("%1 = ?%2").arg(columnSql[i]).arg(i + 1);
        d.updateRow = Statement(d.db,
                                QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?%4")
                                    .arg(quoted(d.table), sets.join(QLatin1String(", ")), d.rowid)
                                    .arg(columnSql.size() + 1),
                                d.path);
    }
    sqlite3_stmt* stmt = d.updateRow.get();
    ResetOnExit reset(stmt);
    d.bindValues(stmt, values, keep);
    sqlite3_bind_int64(stmt, static_cast<int>(columnSql.size()) + 1, d.rowids[static_cast<std::size_t>(pos_)]);
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE)
        throwSqlite(d.db, rc, d.path);
    if (sqlite3_changes(d.db) == 0)
        throwOther(QStringLiteral("The current record has been deleted by another program."));
}

void BookView::deleteCurrent()
{
    if (!hasCurrent())
        throwOther(kNoCurrentRecord);
    if (!db_.isOpen())
        throwOther(QStringLiteral("The database is closed."));
    deleteFromFile(d_->rowids[static_cast<std::size_t>(pos_)]);
    d_->rowids.erase(d_->rowids.begin() + pos_);
    currentDeleted_ = true;
}

bool BookView::deleteCurrent(const StoredRow& shown, StoredRow* found)
{
    if (!hasCurrent())
        throwOther(kNoCurrentRecord);
    if (!db_.isOpen())
        throwOther(QStringLiteral("The database is closed."));
    Impl& d = *d_;
    if (!shown.isValid() || shown.d_->rowid != d.rowids[static_cast<std::size_t>(pos_)])
        throwOther(QStringLiteral("The entry shown is not the current record."));
    // As for a save: checked and deleted under one write lock.
    std::optional<Transaction> transaction;
    if (sqlite3_get_autocommit(d.db))
        transaction.emplace(d.db, d.path, Transaction::Kind::Immediate);
    StoredRow now;
    if (readStored(shown.d_->rowid, now)) {
        if (!now.sameStored(shown)) {
            if (found)
                *found = now;
            return false;
        }
        deleteFromFile(shown.d_->rowid);
    }
    // A row gone already: what the user asked for is done.
    if (transaction)
        transaction->commit();
    d.rowids.erase(d.rowids.begin() + pos_);
    currentDeleted_ = true;
    return true;
}

void BookView::deleteFromFile(qint64 rowid)
{
    Impl& d = *d_;
    if (!d.deleteRow)
        d.deleteRow =
            Statement(d.db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?1").arg(quoted(d.table), d.rowid), d.path);
    sqlite3_stmt* stmt = d.deleteRow.get();
    ResetOnExit reset(stmt);
    sqlite3_bind_int64(stmt, 1, rowid);
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE)
        throwSqlite(d.db, rc, d.path);
}

void BookView::forgetRow(int index)
{
    if (index < 0 || index >= count())
        throwOther(kNoCurrentRecord);
    d_->rowids.erase(d_->rowids.begin() + index);
    if (index == pos_)
        currentDeleted_ = true;
    else if (index < pos_)
        --pos_;
}

int BookView::searchStart() const
{
    // After a delete the row that followed already sits at pos_.
    if (currentDeleted_)
        return pos_;
    return pos_ < 0 ? 0 : pos_ + 1;
}

bool BookView::foundAt(int index)
{
    pos_ = index;
    adding_ = false;
    currentDeleted_ = false;
    return true;
}

namespace {

// The pattern of a search, compiled, once the column (its index put in
// columnIndex) and the pattern are checked and the database is open; else
// EngineError(Other).
Pattern searchPattern(const QStringList& columns, const Database& db, const QString& column, const QString& pattern,
                      int& columnIndex)
{
    columnIndex = indexOfIdentifier(columns, column);
    if (columnIndex < 0)
        throwOther(QStringLiteral("The view has no column \"%1\".").arg(column));
    std::optional<Pattern> compiled;
    try {
        compiled.emplace(pattern);
    } catch (const PatternError& e) {
        throwOther(QString::fromUtf8(e.what()));
    }
    if (!db.isOpen())
        throwOther(QStringLiteral("The database is closed."));
    return std::move(*compiled);
}

}  // namespace

bool BookView::findNext(const QString& column, const QString& pattern)
{
    int columnIndex = -1;
    const Pattern compiled = searchPattern(columns_, db_, column, pattern, columnIndex);
    Impl& d = *d_;

    // One sequential scan per (column, pattern) finds every matching row;
    // repeated calls then only walk the keyset.
    const Impl::Stamp stamp = d.stamp();
    const int n = count();
    if (d.hasLearnt(columnIndex, stamp)) {
        const std::vector<char> byValue = d.learntMatches(compiled);
        for (int i = searchStart(); i < n; ++i)
            if (d.learntMatch(byValue, d.rowids[static_cast<std::size_t>(i)]))
                return foundAt(i);
        return false;
    }
    auto& m = d.matches;
    if (!m.valid || m.column != columnIndex || m.pattern != pattern || m.stamp != stamp) {
        m.valid = false;
        m.rows = d.learnOrMatch(columnIndex, compiled, stamp);
        m.column = columnIndex;
        m.pattern = pattern;
        m.stamp = stamp;
        m.valid = true;
    }
    if (m.rows.empty())
        return false;

    for (int i = searchStart(); i < n; ++i) {
        if (m.rows.contains(d.rowids[static_cast<std::size_t>(i)]))
            return foundAt(i);
    }
    return false;
}

bool BookView::findLast(const QString& column, const QString& pattern)
{
    int columnIndex = -1;
    const Pattern compiled = searchPattern(columns_, db_, column, pattern, columnIndex);
    Impl& d = *d_;
    const int n = count();
    const int start = searchStart();
    if (start >= n)
        return false;

    const Impl::Stamp stamp = d.stamp();
    auto& kept = d.sortValues;
    if (kept.valid && kept.column == columnIndex && kept.values.of.size() == d.rowids.size() && kept.stamp == stamp) {
        // Each distinct value is matched once; then the keyset from its end.
        const auto& v = kept.values;
        std::vector<char> matches(v.starts.size() - 1);
        for (std::size_t k = 0; k + 1 < v.starts.size(); ++k)
            matches[k] = compiled.matchesUtf8(v.bytes.data() + v.starts[k], v.starts[k + 1] - v.starts[k]);
        for (int i = n - 1; i >= start; --i) {
            if (matches[v.of[static_cast<std::size_t>(i)]])
                return foundAt(i);
        }
        return false;
    }
    if (kept.valid && (kept.stamp != stamp || kept.values.of.size() != d.rowids.size())) {
        // The book has changed, or the view has let a row go: the values
        // are out of date for good. A search of another column leaves them.
        kept = {};
    }

    if (d.hasLearnt(columnIndex, stamp)) {
        const std::vector<char> byValue = d.learntMatches(compiled);
        for (int i = n - 1; i >= start; --i)
            if (d.learntMatch(byValue, d.rowids[static_cast<std::size_t>(i)]))
                return foundAt(i);
        return false;
    }

    // Every matching row, then the keyset from its end back to the start,
    // to the first match met.
    const RowIdSet matching = d.learnOrMatch(columnIndex, compiled, stamp);
    if (matching.empty())
        return false;
    for (int i = n - 1; i >= start; --i) {
        if (matching.contains(d.rowids[static_cast<std::size_t>(i)]))
            return foundAt(i);
    }
    return false;
}

}  // namespace qel

#include "platform/bookengine.h"

#include "platform/collatedorder.h"
#include "platform/collation.h"
#include "platform/patternmatch.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel {

namespace {

constexpr int kBusyTimeoutMs = 2000;

// Marks a file as a book of this program in the database header ("QELA").
constexpr int kBookApplicationId = 0x51454C41;

// The byte each Database keeps an open-file-description read lock on while
// it has its file bound. It lies far above SQLite's own lock bytes
// (0x40000000 to 0x400001FF), so the two kinds of lock never meet.
constexpr off_t kBoundByte = 0x60000000;

const char* const kMatchFunction = "qel_match";

const QString kNoCurrentRecord = QStringLiteral("No current record.");

QByteArray nativePath(const QString& path)
{
    QByteArray native = QFile::encodeName(path);
    // Never let a name that happens to start like a URI be read as one.
    if (native.startsWith("file:"))
        native.prepend("./");
    return native;
}

QString quoted(const QString& identifier)
{
    QString inner = identifier;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// SQLite compares identifiers without regard to ASCII case; so do we, and we
// always write the spelling the file uses.
bool sameIdentifier(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return false;
    }
    return true;
}

int indexOfIdentifier(const QStringList& list, const QString& name)
{
    for (int i = 0; i < list.size(); ++i) {
        if (sameIdentifier(list[i], name))
            return i;
    }
    return -1;
}

bool folderMissing(const QString& path)
{
    if (path.isEmpty())
        return true;
    const QFileInfo folder(QFileInfo(path).absolutePath());
    return !folder.exists() || !folder.isDir();
}

QString invalidPathMessage(const QString& path, int systemErrno)
{
    if (path.isEmpty())
        return QStringLiteral("No file name was given.");
    if (systemErrno == ENAMETOOLONG)
        return QStringLiteral("The name %1 is too long.").arg(path);
    return QStringLiteral("The folder of %1 does not exist.").arg(path);
}

QString failureMessage(EngineFailure kind, int code, int systemErrno, const QString& path, const QString& engineText)
{
    switch (kind) {
    case EngineFailure::InvalidPath:
        return invalidPathMessage(path, systemErrno);
    case EngineFailure::FileExists:
        return QStringLiteral("A file named %1 already exists.").arg(path);
    case EngineFailure::InUse:
        return QStringLiteral("The database %1 is in use.").arg(path);
    case EngineFailure::DiskFull:
        return QStringLiteral("The disk holding %1 is full.").arg(path);
    case EngineFailure::Other:
        break;
    }
    if ((code & 0xff) == SQLITE_NOTADB)
        return QStringLiteral("%1 is not a database.").arg(path);
    if ((code & 0xff) == SQLITE_CANTOPEN && systemErrno == ENOENT)
        return QStringLiteral("The file %1 does not exist.").arg(path);
    if ((code & 0xff) == SQLITE_CANTOPEN && systemErrno == EISDIR)
        return QStringLiteral("%1 is a folder, not a file.").arg(path);
    if (code == SQLITE_CONSTRAINT_CHECK) {
        // Our own length limit: say which field and how long it may be.
        static const QRegularExpression limit(QStringLiteral("length\\(\"([^\"]+)\"\\) <= (\\d+)"));
        const QRegularExpressionMatch m = limit.match(engineText);
        if (m.hasMatch())
            return QStringLiteral("%1 can hold at most %2 characters; the value is longer.")
                .arg(m.captured(1), m.captured(2));
    }
    return engineText;
}

[[noreturn]] void throwSqlite(sqlite3* db, int rc, const QString& path)
{
    const int systemErrno = db ? sqlite3_system_errno(db) : 0;
    const QString engineText = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    const EngineFailure kind = classifySqliteFailure(rc, systemErrno, path);
    throw EngineError(kind, rc, failureMessage(kind, rc, systemErrno, path, engineText));
}

[[noreturn]] void throwErrno(int err, const QString& path, const char* action)
{
    EngineFailure kind = EngineFailure::Other;
    switch (err) {
    case EEXIST:
        kind = EngineFailure::FileExists;
        break;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
        kind = EngineFailure::InvalidPath;
        break;
    case ENOSPC:
    case EDQUOT:
        kind = EngineFailure::DiskFull;
        break;
    default:
        break;
    }
    const QString text = kind == EngineFailure::Other
        ? QStringLiteral("%1 cannot be %2: %3.").arg(path, QLatin1String(action), QString::fromLocal8Bit(std::strerror(err)))
        : failureMessage(kind, 0, err, path, QString());
    throw EngineError(kind, err, text);
}

[[noreturn]] void throwOther(const QString& message)
{
    throw EngineError(EngineFailure::Other, 0, message);
}

// A prepared statement, finalized with its owner.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const QString& sql, const QString& path)
    {
        const QByteArray text = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &stmt_, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
            throwSqlite(db, rc, path);
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
    Statement& operator=(Statement&& other) noexcept
    {
        std::swap(stmt_, other.stmt_);
        return *this;
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return stmt_; }
    explicit operator bool() const { return stmt_ != nullptr; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Resets a kept statement when a use of it ends, however it ends. A stepped
// but unreset statement would keep a read transaction (and SQLite's lock)
// open between calls.
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~ResetOnExit()
    {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    sqlite3_stmt* stmt_;
};

void exec(sqlite3* db, const char* sql, const QString& path)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throwSqlite(db, rc, path);
}

QString columnText(sqlite3_stmt* stmt, int column)
{
    // NULL, as other programs may have written it, reads as empty text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    if (text == nullptr)
        return QString(QLatin1String(""));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
}

// qel_match(pattern, value): the search's pattern match in SQL. The compiled
// pattern is kept as auxiliary data of the first argument, so a scan with
// the pattern bound once compiles it once.
void matchFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    try {
        auto* pattern = static_cast<Pattern*>(sqlite3_get_auxdata(context, 0));
        if (pattern == nullptr) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
            const int bytes = sqlite3_value_bytes(argv[0]);
            auto* compiled = new Pattern(text ? QString::fromUtf8(text, bytes) : QString());
            sqlite3_set_auxdata(context, 0, compiled, [](void* p) { delete static_cast<Pattern*>(p); });
            pattern = static_cast<Pattern*>(sqlite3_get_auxdata(context, 0));
            if (pattern == nullptr) {  // SQLite could not keep it and has deleted it
                sqlite3_result_error_nomem(context);
                return;
            }
        }
        const auto* value = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
        const int bytes = sqlite3_value_bytes(argv[1]);
        sqlite3_result_int(context, pattern->matchesUtf8(value ? value : "", static_cast<std::size_t>(bytes)));
    } catch (const PatternError& e) {
        sqlite3_result_error(context, e.what(), -1);
    } catch (...) {
        sqlite3_result_error_nomem(context);
    }
}

// What every connection of the program needs before its first statement.
void configure(sqlite3* db, const QString& path)
{
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    registerCollation(db);
    const int rc = sqlite3_create_function_v2(db, kMatchFunction, 2,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                              matchFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throwSqlite(db, rc, path);
}

// Opens a connection read-write (never creating the file) and configures it.
// On failure nothing is left open.
sqlite3* openConnection(const QString& path)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(nativePath(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
    try {
        if (rc != SQLITE_OK)
            throwSqlite(db, rc, path);
        configure(db, path);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    return db;
}

bool lockBound(int fd)
{
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kBoundByte;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool boundByAnyone(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kBoundByte;
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return false;
    return lock.l_type != F_UNLCK;
}

// Another connection's transaction blocks an exclusive one; a connection of
// our own that merely sits between statements does not.
bool transactionHeldElsewhere(const QByteArray& native)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 0);
    const int rc = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) & 0xff;
    if (rc == SQLITE_OK)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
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

}  // namespace

// ---------------------------------------------------------------------------

const char* failureName(EngineFailure kind)
{
    switch (kind) {
    case EngineFailure::InvalidPath:
        return "InvalidPath";
    case EngineFailure::FileExists:
        return "FileExists";
    case EngineFailure::InUse:
        return "InUse";
    case EngineFailure::DiskFull:
        return "DiskFull";
    case EngineFailure::Other:
        return "Other";
    }
    return "Other";
}

EngineError::EngineError(EngineFailure kind, int code, const QString& message)
    : std::runtime_error(message.toStdString()), kind_(kind), code_(code)
{
}

EngineFailure classifySqliteFailure(int sqliteCode, int systemErrno, const QString& path)
{
    const bool noSpace = systemErrno == ENOSPC || systemErrno == EDQUOT;
    switch (sqliteCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return EngineFailure::InUse;
    case SQLITE_FULL:
        return EngineFailure::DiskFull;
    case SQLITE_IOERR:
        return noSpace ? EngineFailure::DiskFull : EngineFailure::Other;
    case SQLITE_CANTOPEN:
        if (noSpace)
            return EngineFailure::DiskFull;
        if (systemErrno == EEXIST)
            return EngineFailure::FileExists;
        if (systemErrno == ENAMETOOLONG || systemErrno == ENOTDIR || folderMissing(path))
            return EngineFailure::InvalidPath;
        return EngineFailure::Other;
    default:
        return EngineFailure::Other;
    }
}

// ---------------------------------------------------------------------------

Database::Database(sqlite3* db, const QString& path, int lockFd) : db_(db), path_(path), lockFd_(lockFd) {}

Database::~Database()
{
    close();
}

std::unique_ptr<Database> Database::create(const QString& path)
{
    if (path.isEmpty())
        throwErrno(ENOENT, path, "created");
    // O_EXCL makes "is there a file already?" and "make it" one step, so an
    // existing file is never replaced, not even one that appears meanwhile.
    const int fd = ::open(nativePath(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        throwErrno(errno, path, "created");
    lockBound(fd);
    sqlite3* db = nullptr;
    try {
        db = openConnection(path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    return std::unique_ptr<Database>(new Database(db, path, fd));
}

std::unique_ptr<Database> Database::open(const QString& path)
{
    if (path.isEmpty())  // SQLite would open a private temporary database
        throw EngineError(EngineFailure::InvalidPath, 0, invalidPathMessage(path, 0));
    sqlite3* db = openConnection(path);
    int fd = -1;
    try {
        // SQLite opens any file; reading the schema is what tells a database
        // from something else.
        Statement check(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), path);
        const int rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW)
            throwSqlite(db, rc, path);
        fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            throwErrno(errno, path, "opened");
        lockBound(fd);
    } catch (...) {
        sqlite3_close(db);
        if (fd >= 0)
            ::close(fd);
        throw;
    }
    return std::unique_ptr<Database>(new Database(db, path, fd));
}

void Database::close()
{
    // The connection goes first: closing any descriptor of the file drops
    // the POSIX locks SQLite holds on it, so the lock descriptor may only be
    // closed once SQLite has let go. A view still holding statements keeps
    // the connection alive until it is destroyed (close_v2).
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

void Database::createTable(const QString& table, const std::vector<ColumnDef>& columns)
{
    if (db_ == nullptr)
        throwOther(QStringLiteral("The database is closed."));
    if (table.isEmpty() || columns.empty())
        throwOther(QStringLiteral("A table needs a name and at least one column."));
    QStringList definitions;
    for (const ColumnDef& c : columns) {
        if (c.name.isEmpty() || c.maxLength <= 0)
            throwOther(QStringLiteral("Column \"%1\" needs a name and a maximum length above zero.").arg(c.name));
        // The limit is the engine's: an over-long value is refused, never cut.
        definitions << QStringLiteral("%1 TEXT CHECK (length(%1) <= %2)").arg(quoted(c.name)).arg(c.maxLength);
    }
    const QByteArray sql =
        QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(table), definitions.join(QLatin1String(", "))).toUtf8();
    const QByteArray mark = QByteArrayLiteral("PRAGMA application_id = ") + QByteArray::number(kBookApplicationId);

    exec(db_, "BEGIN IMMEDIATE", path_);
    try {
        exec(db_, sql.constData(), path_);
        exec(db_, mark.constData(), path_);
        exec(db_, "COMMIT", path_);
    } catch (...) {
        if (!sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

QStringList Database::tableNames() const
{
    if (db_ == nullptr)
        throwOther(QStringLiteral("The database is closed."));
    Statement q(db_,
                QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                               "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"),
                path_);
    QStringList names;
    int rc;
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW)
        names << columnText(q.get(), 0);
    if (rc != SQLITE_DONE)
        throwSqlite(db_, rc, path_);
    return names;
}

QStringList Database::columnNames(const QString& table) const
{
    if (db_ == nullptr)
        throwOther(QStringLiteral("The database is closed."));
    // The table name goes in as a value, not as SQL text.
    Statement q(db_, QStringLiteral("SELECT name FROM pragma_table_info(?1) ORDER BY cid"), path_);
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(q.get(), 1, name.constData(), static_cast<int>(name.size()), SQLITE_STATIC);
    QStringList names;
    int rc;
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW)
        names << columnText(q.get(), 0);
    if (rc != SQLITE_DONE)
        throwSqlite(db_, rc, path_);
    return names;
}

bool Database::isInUse(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = nativePath(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    bool database = false;
    bool bound = false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // SQLite takes an empty file for an empty database.
        char header[16];
        database = st.st_size == 0
            || (::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header)
                && std::memcmp(header, "SQLite format 3", sizeof header) == 0);
        bound = database && boundByAnyone(fd);
    }
    // Closing this descriptor drops this process's POSIX locks on the file.
    // SQLite holds none between statements, and the program runs no
    // statement while it asks this.
    ::close(fd);
    if (!database)
        return false;
    return bound || transactionHeldElsewhere(native);
}

// ---------------------------------------------------------------------------

struct BookView::Impl {
    sqlite3* db = nullptr;
    QString path;
    QString table;              // the file's spelling
    QStringList realColumns;    // the file's spelling, one per view column
    QString rowid;              // how row ids are named in SQL for this table
    std::vector<qint64> rowids; // the keyset, in view order

    Statement readRow;
    Statement readAllRows;  // row id, then the columns, in row id order
    Statement updateRow;
    Statement insertRow;
    Statement deleteRow;
    Statement dataVersion;

    // Rows matching the last search, kept until the data changes.
    struct {
        bool valid = false;
        int column = -1;
        QString pattern;
        qint64 dataVersion = 0;
        sqlite3_int64 totalChanges = 0;
        RowIdSet rows;
    } matches;

    qint64 currentDataVersion()
    {
        ResetOnExit reset(dataVersion.get());
        const int rc = sqlite3_step(dataVersion.get());
        if (rc != SQLITE_ROW)
            throwSqlite(db, rc, path);
        return sqlite3_column_int64(dataVersion.get(), 0);
    }

    void bindValues(sqlite3_stmt* stmt, const QStringList& values, std::vector<QByteArray>& keep)
    {
        keep.clear();
        keep.reserve(static_cast<std::size_t>(values.size()));
        for (int i = 0; i < values.size(); ++i) {
            keep.push_back(values[i].toUtf8());
            const QByteArray& bytes = keep.back();
            // Never bind a null pointer: that would store NULL, not "".
            sqlite3_bind_text(stmt, i + 1, bytes.isNull() ? "" : bytes.constData(), static_cast<int>(bytes.size()),
                              SQLITE_STATIC);
        }
    }
};

BookView::BookView(Database& db, const QString& table, const QStringList& columns, const QString& sortColumn)
    : d_(std::make_unique<Impl>()), db_(db), table_(table), columns_(columns)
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
    {
        Statement scan(d.db,
                       QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1")
                           .arg(d.rowid, quoted(d.realColumns[sortIndex]), tableSql),
                       d.path);
        sqlite3_stmt* stmt = scan.get();
        const Collator collator;
        CollatedOrder order(collator);
        std::vector<qint64> ids;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            ids.push_back(sqlite3_column_int64(stmt, 0));
            // NULL reads as empty text, as everywhere else.
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
            const int length = bytes ? sqlite3_column_bytes(stmt, 1) : 0;
            order.add(bytes ? bytes : "", static_cast<std::size_t>(length), [&](const char16_t*& text, int& units) {
                // SQLite's own conversion, so that every stored byte sequence
                // keys as it always has.
                text = static_cast<const char16_t*>(sqlite3_column_text16(stmt, 1));
                units = text ? sqlite3_column_bytes16(stmt, 1) / 2 : 0;
            });
        }
        if (rc != SQLITE_DONE)
            throwSqlite(d.db, rc, d.path);
        d.rowids.reserve(ids.size());
        for (std::uint32_t i : order.order())
            d.rowids.push_back(ids[i]);
    }

    d.readRow = Statement(d.db,
                          QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?1")
                              .arg(columnSql.join(QLatin1String(", ")), tableSql, d.rowid),
                          d.path);
    d.readAllRows = Statement(d.db,
                              QStringLiteral("SELECT %3, %1 FROM %2 ORDER BY %3")
                                  .arg(columnSql.join(QLatin1String(", ")), tableSql, d.rowid),
                              d.path);
    d.dataVersion = Statement(d.db, QStringLiteral("PRAGMA data_version"), d.path);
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

QStringList BookView::valuesAt(int index) const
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
    QStringList values;
    for (int i = 0; i < columns_.size(); ++i)
        values << columnText(stmt, i);
    return values;
}

void BookView::readAll(const std::function<void(int index, const QStringList& values)>& take) const
{
    if (!db_.isOpen())
        throwOther(QStringLiteral("The database is closed."));
    Impl& d = *d_;
    // The view's rows by row id, to meet them in one pass over the table:
    // far quicker than looking each row up in view order.
    std::vector<std::pair<qint64, int>> wanted;
    wanted.reserve(d.rowids.size());
    for (std::size_t i = 0; i < d.rowids.size(); ++i)
        wanted.emplace_back(d.rowids[i], static_cast<int>(i));
    std::sort(wanted.begin(), wanted.end());

    sqlite3_stmt* stmt = d.readAllRows.get();
    ResetOnExit reset(stmt);
    std::size_t next = 0;
    QStringList values;
    int rc = SQLITE_DONE;
    while (next < wanted.size() && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(stmt, 0);
        if (id < wanted[next].first)
            continue;  // added by another program since the view was made
        if (id > wanted[next].first)
            throwOther(QStringLiteral("A record has been deleted by another program."));
        values.clear();
        for (int i = 0; i < columns_.size(); ++i)
            values << columnText(stmt, i + 1);
        take(wanted[next].second, values);
        ++next;
    }
    if (next < wanted.size()) {
        if (rc != SQLITE_DONE)
            throwSqlite(d.db, rc, d.path);
        throwOther(QStringLiteral("A record has been deleted by another program."));
    }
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
            d.insertRow = Statement(d.db,
                                    QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(quoted(d.table), columnSql.join(QLatin1String(", ")),
                                             params.join(QLatin1String(", "))),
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
    Impl& d = *d_;
    if (!d.deleteRow)
        d.deleteRow = Statement(d.db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?1").arg(quoted(d.table), d.rowid),
                                d.path);
    sqlite3_stmt* stmt = d.deleteRow.get();
    ResetOnExit reset(stmt);
    sqlite3_bind_int64(stmt, 1, d.rowids[static_cast<std::size_t>(pos_)]);
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE)
        throwSqlite(d.db, rc, d.path);
    d.rowids.erase(d.rowids.begin() + pos_);
    currentDeleted_ = true;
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

bool BookView::findNext(const QString& column, const QString& pattern)
{
    const int columnIndex = indexOfIdentifier(columns_, column);
    if (columnIndex < 0)
        throwOther(QStringLiteral("The view has no column \"%1\".").arg(column));
    try {
        Pattern check(pattern);
    } catch (const PatternError& e) {
        throwOther(QString::fromUtf8(e.what()));
    }
    if (!db_.isOpen())
        throwOther(QStringLiteral("The database is closed."));
    Impl& d = *d_;

    // One sequential scan per (column, pattern) finds every matching row;
    // the Search button's repeated calls then only walk the keyset. Any
    // write on this connection moves total_changes, one by another
    // connection moves data_version.
    const qint64 version = d.currentDataVersion();
    const sqlite3_int64 changes = sqlite3_total_changes64(d.db);
    auto& m = d.matches;
    if (!m.valid || m.column != columnIndex || m.pattern != pattern || m.dataVersion != version
        || m.totalChanges != changes) {
        m.valid = false;
        Statement scan(d.db,
                       QStringLiteral("SELECT %1 FROM %2 WHERE %3(?1, %4)")
                           .arg(d.rowid, quoted(d.table), QLatin1String(kMatchFunction),
                                quoted(d.realColumns[columnIndex])),
                       d.path);
        const QByteArray text = pattern.toUtf8();
        sqlite3_bind_text(scan.get(), 1, text.isNull() ? "" : text.constData(), static_cast<int>(text.size()),
                          SQLITE_STATIC);
        std::vector<qint64> ids;
        int rc;
        while ((rc = sqlite3_step(scan.get())) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int64(scan.get(), 0));
        if (rc != SQLITE_DONE)
            throwSqlite(d.db, rc, d.path);
        m.rows.assign(std::move(ids));
        m.column = columnIndex;
        m.pattern = pattern;
        m.dataVersion = version;
        m.totalChanges = changes;
        m.valid = true;
    }
    if (m.rows.empty())
        return false;

    const int n = count();
    const int start = searchStart();
    for (int i = start; i < n; ++i) {
        if (m.rows.contains(d.rowids[static_cast<std::size_t>(i)]))
            return foundAt(i);
    }
    return false;
}

bool BookView::findLast(const QString& column, const QString& pattern)
{
    const int columnIndex = indexOfIdentifier(columns_, column);
    if (columnIndex < 0)
        throwOther(QStringLiteral("The view has no column \"%1\".").arg(column));
    std::optional<Pattern> compiled;
    try {
        compiled.emplace(pattern);
    } catch (const PatternError& e) {
        throwOther(QString::fromUtf8(e.what()));
    }
    if (!db_.isOpen())
        throwOther(QStringLiteral("The database is closed."));
    Impl& d = *d_;
    const int n = count();
    const int start = searchStart();
    if (start >= n)
        return false;

    // One sequential scan, matched here with the pattern compiled once; then
    // the keyset from its end back to the start, to the first match met.
    Statement scan(d.db,
                   QStringLiteral("SELECT %1, %2 FROM %3")
                       .arg(d.rowid, quoted(d.realColumns[columnIndex]), quoted(d.table)),
                   d.path);
    sqlite3_stmt* stmt = scan.get();
    std::vector<qint64> ids;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        const int bytes = text ? sqlite3_column_bytes(stmt, 1) : 0;
        if (compiled->matchesUtf8(text ? text : "", static_cast<std::size_t>(bytes)))
            ids.push_back(sqlite3_column_int64(stmt, 0));
    }
    if (rc != SQLITE_DONE)
        throwSqlite(d.db, rc, d.path);
    RowIdSet matching;
    matching.assign(std::move(ids));
    if (matching.empty())
        return false;
    for (int i = n - 1; i >= start; --i) {
        if (matching.contains(d.rowids[static_cast<std::size_t>(i)]))
            return foundAt(i);
    }
    return false;
}

}  // namespace qel

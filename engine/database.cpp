#include "engine/database.h"

#include "engine/collation.h"
#include "engine/runlimit.h"
#include "engine/sqlite.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel {

namespace {

// Marks a file as a book of this program in the database header ("QELA").
constexpr int kBookApplicationId = 0x51454C41;

// What every connection of the program needs before its first statement.
void configure(sqlite3* db, const QString& path)
{
    sqlite3_extended_result_codes(db, 1);
    // A book is outside input: its schema may name no function or virtual
    // table with side effects, and no SQL may change the file's structure
    // behind SQLite's back.
    int rc = sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    if (rc != SQLITE_OK)
        throwSqlite(db, rc, path);
    guardRunTime(db);
    registerCollation(db);
    // The program's own functions have effects besides their results:
    // never from a book's own SQL.
    const struct {
        const char* name;
        int args;
        void (*function)(sqlite3_context*, int, sqlite3_value**);
    } functions[] = {
        {kMatchFunction, 2, markFunction},
        {kMatchFunction, 3, markFunction},
        {"qel_scan", -1, scanFunction},
        {"qel_place", 2, placeFunction},
    };
    for (const auto& f : functions) {
        rc = sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, f.function,
                                        nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throwSqlite(db, rc, path);
    }
}

// Opens a connection read-write or read-only (never creating the file) and
// configures it. On failure nothing is left open.
sqlite3* openConnection(const QString& path, bool readOnly = false)
{
    // No count of SQLite's memory is asked for, and keeping it takes a lock
    // at every allocation. Only before SQLite starts; later it is refused,
    // harmlessly.
    static const int noMemoryCount = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(noMemoryCount);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(nativePath(path).constData(), &db,
                                   (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX
                                       | SQLITE_OPEN_EXRESCODE,
                                   nullptr);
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

// A FIFO, a device or a folder is no book, and opening a FIFO to read it
// would wait until some other program writes to it: such a path is refused
// from its kind alone, which stat() tells without opening anything.
void refuseSpecialFile(const QString& path)
{
    struct stat st { };
    if (::stat(nativePath(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return;  // a missing file is SQLite's to report
    throwOther(S_ISDIR(st.st_mode) ? QStringLiteral("%1 is a folder, not a file.").arg(path)
                                   : QStringLiteral("%1 is a device or a pipe, not a file.").arg(path));
}

// SQLite says only that it is "unable to open database file"; the system
// says why.
void refuseUnreadable(const QString& path)
{
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    if (errno == EACCES || errno == EPERM)
        throwOther(
            QStringLiteral("The book %1 cannot be read: %2.").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
}

// A file cut short (a copy or a download that stopped) still opens, and
// SQLite reads its missing pages as zeros: entries with nothing in them, all
// under one row id. The header says how long the file was written; it counts
// only while its change counter matches (offsets 24, 28, 92).
void refuseCutShort(const QString& path)
{
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return;
    unsigned char header[100];
    struct stat st { };
    const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
        && ::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
    ::close(fd);
    if (!read || std::memcmp(header, "SQLite format 3", 16) != 0)
        return;
    auto number = [&](int at) {
        return (quint32(header[at]) << 24) | (quint32(header[at + 1]) << 16) | (quint32(header[at + 2]) << 8)
            | quint32(header[at + 3]);
    };
    quint64 pageSize = (quint32(header[16]) << 8) | header[17];
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pages = number(28);
    if (number(24) != number(92) || pages == 0)
        return;
    if (quint64(st.st_size) < pageSize * pages)
        throw EngineError(EngineFailure::Other, SQLITE_CORRUPT,
                          QStringLiteral("%1 is damaged: the end of the file is missing.").arg(path));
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

// The first column of every result row.
QStringList firstColumn(const Statement& q, sqlite3* db, const QString& path)
{
    QStringList texts;
    int rc;
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW)
        texts << columnText(q.get(), 0);
    if (rc != SQLITE_DONE)
        throwSqlite(db, rc, path);
    return texts;
}

}  // namespace

Database::Database(sqlite3* db, const QString& path, BookLock lock) : db_(db), path_(path), lock_(std::move(lock))
{
    // Asked as the program itself, with its effective ids: what the file
    // system lets it do, not what the mode bits say.
    const QByteArray native = nativePath(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    readOnly_ = sqlite3_db_readonly(db_, "main") == 1
        || ::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) != 0
        || ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0;
}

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
    BookLock lock(fd);
    sqlite3* db = openConnection(path);
    return std::unique_ptr<Database>(new Database(db, path, std::move(lock)));
}

std::unique_ptr<Database> Database::open(const QString& path)
{
    return open(path, false);
}

std::unique_ptr<Database> Database::openForReading(const QString& path)
{
    return open(path, true);
}

std::unique_ptr<Database> Database::open(const QString& path, bool readOnly)
{
    if (path.isEmpty())  // SQLite would open a private temporary database
        throw EngineError(EngineFailure::InvalidPath, 0, invalidPathMessage(path, 0));
    refuseSpecialFile(path);
    refuseUnreadable(path);
    sqlite3* db = openConnection(path, readOnly);
    BookLock lock;
    try {
        refuseCutShort(path);
        // SQLite opens any file; reading the schema is what tells a database
        // from something else.
        try {
            Statement check(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), path);
            const int rc = sqlite3_step(check.get());
            if (rc != SQLITE_ROW)
                throwSqlite(db, rc, path);
        } catch (const EngineError& e) {
            // Only reading, and still refused for writing: SQLite must write
            // beside the book to read it at all.
            if (!readOnly || (e.code() & 0xff) != SQLITE_READONLY)
                throw;
            throwOther(e.code() == SQLITE_READONLY_ROLLBACK
                           ? QStringLiteral("The book %1 was left half-written by a program that stopped; it can "
                                            "be read again once a user who may write it has opened it.")
                                 .arg(path)
                           : QStringLiteral("The book %1 cannot be read by this user: it keeps its latest changes "
                                            "in a log beside it (write-ahead logging), and reading it needs to write "
                                            "there, in a folder this user may not write.")
                                 .arg(path));
        }
        const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            throwErrno(errno, path, "opened");
        lock = BookLock(fd);
        struct stat st { };
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            throwOther(QStringLiteral("%1 is a device or a pipe, not a file.").arg(path));
    } catch (...) {
        // The connection goes before the lock's descriptor (see close()).
        sqlite3_close(db);
        throw;
    }
    return std::unique_ptr<Database>(new Database(db, path, std::move(lock)));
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
    lock_.release();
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

    Transaction transaction(db_, path_);
    exec(db_, sql.constData(), path_);
    exec(db_, mark.constData(), path_);
    transaction.commit();
}

QStringList Database::tableNames() const
{
    if (db_ == nullptr)
        throwOther(QStringLiteral("The database is closed."));
    Statement q(db_,
                QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                               "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"),
                path_);
    return firstColumn(q, db_, path_);
}

QStringList Database::columnNames(const QString& table) const
{
    if (db_ == nullptr)
        throwOther(QStringLiteral("The database is closed."));
    // The table name goes in as a value, not as SQL text.
    Statement q(db_, QStringLiteral("SELECT name FROM pragma_table_info(?1) ORDER BY cid"), path_);
    const QByteArray name = table.toUtf8();
    bindText(q.get(), 1, name);
    return firstColumn(q, db_, path_);
}

bool Database::isInUse(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = nativePath(path);
    // Never wait on a FIFO: what is not a regular file is no book in use.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    bool database = false;
    bool bound = false;
    struct stat st { };
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // SQLite takes an empty file for an empty database.
        char header[16];
        database = st.st_size == 0
            || (::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header)
                && std::memcmp(header, "SQLite format 3", sizeof header) == 0);
        bound = database && isBookBound(fd);
    }
    // Closing this descriptor drops this process's POSIX locks on the file.
    // SQLite holds none between statements, and the program runs no
    // statement while it asks this.
    ::close(fd);
    if (!database)
        return false;
    return bound || transactionHeldElsewhere(native);
}

}  // namespace qel

/*
 * Common ground for code that talks to SQLite: it quotes and compares identifiers, wraps
 * statements and transactions, moves text in and out, and turns failures into EngineError. A
 * failing SQLite call goes through throwSqlite, which sorts the failure into a kind and has
 * failureMessage word it for the user. System call failures take a parallel way through throwErrno
 * and share the wording for the kinds both know.
 */
#include "engine/sqlite.h"

#include "engine/runlimit.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

namespace qel {

QByteArray nativePath(const QString& path)
{
    QByteArray native = QFile::encodeName(path);
    // Never let a name that happens to start like a URI be read as one.
    if (native.startsWith("file:"))
        native.prepend("./");
    // A relative "file:a.db" has become "./file:a.db", which names the same file.
    return native;
}

QString quoted(const QString& identifier)
{
    QString inner = identifier;
    // A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier
    // early.
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// We always write the spelling the file uses.
bool sameIdentifier(const QString& a, const QString& b)
{
    // Only A to Z are folded, as SQLite does for identifiers, so "É" and "é" stay different. This
    // folding never changes a length, hence the early exit.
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

QString invalidPathMessage(const QString& path, int systemErrno)
{
    // The empty name is tested first, whatever errno says; any error other than a too long name is
    // put down to the folder.
    if (path.isEmpty())
        return QStringLiteral("No file name was given.");
    if (systemErrno == ENAMETOOLONG)
        return QStringLiteral("The name %1 is too long.").arg(path);
    return QStringLiteral("The folder of %1 does not exist.").arg(path);
}

// The kind decides first; only Other goes on to the result code. The low byte of an extended code
// is its primary code, so masking with 0xff catches the whole family.
QString failureMessage(EngineFailure kind, int code, int systemErrno, const QString& path, const QString& engineText)
{
    switch (kind) {
    case EngineFailure::InvalidPath: return invalidPathMessage(path, systemErrno);
    case EngineFailure::FileExists: return QStringLiteral("A file named %1 already exists.").arg(path);
    case EngineFailure::InUse: return QStringLiteral("The database %1 is in use.").arg(path);
    case EngineFailure::DiskFull: return QStringLiteral("The disk holding %1 is full.").arg(path);
    case EngineFailure::Other: break;
    }
    if ((code & 0xff) == SQLITE_NOTADB)
        return QStringLiteral("%1 is not a database.").arg(path);
    if ((code & 0xff) == SQLITE_CANTOPEN && systemErrno == ENOENT)
        return QStringLiteral("The file %1 does not exist.").arg(path);
    // SQLite's own words ("attempt to write a readonly database") would not
    // say why.
    if (code == SQLITE_READONLY_DBMOVED)
        return QStringLiteral("The book %1 is gone: its file was moved or deleted while it was open.").arg(path);
    if ((code & 0xff) == SQLITE_READONLY)
        return QStringLiteral("The book %1 is read-only: changes to it cannot be saved.").arg(path);
    if ((code & 0xff) == SQLITE_INTERRUPT)
        return QStringLiteral("The book %1 was stopped after running for more than %2 seconds: its own SQL "
                              "(a trigger) may never end.")
            .arg(path)
            .arg(kRunLimitMs / 1000);
    if ((code & 0xff) == SQLITE_CANTOPEN && systemErrno == EISDIR)
        return QStringLiteral("%1 is a folder, not a file.").arg(path);
    if (code == SQLITE_CONSTRAINT_CHECK) {
        // Our own length limit: say which field and how long it may be.
        static const QRegularExpression limit(QStringLiteral("length\\(\"([^\"]+)\"\\) <= (\\d+)"));
        // A text holding length("Name") <= 50 yields "Name" and "50". Other CHECK constraints do
        // not match and keep SQLite's own text.
        const QRegularExpressionMatch m = limit.match(engineText);
        if (m.hasMatch())
            return QStringLiteral("%1 can hold at most %2 characters; the value is longer.")
                .arg(m.captured(1), m.captured(2));
    }
    return engineText;
}

// Call it right after the failing call, because the connection only keeps the message and errno of
// its latest error. Without a connection the text comes from rc alone.
void throwSqlite(sqlite3* db, int rc, const QString& path)
{
    const int systemErrno = db ? sqlite3_system_errno(db) : 0;
    const QString engineText = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    const EngineFailure kind = classifySqliteFailure(rc, systemErrno, path);
    throw EngineError(kind, rc, failureMessage(kind, rc, systemErrno, path, engineText));
}

// action is a past participle that completes "cannot be ...". The EngineError carries the errno
// value as its code here, not an SQLite result code.
void throwErrno(int err, const QString& path, const char* action)
{
    EngineFailure kind = EngineFailure::Other;
    switch (err) {
    case EEXIST: kind = EngineFailure::FileExists; break;
    // ENOENT counts as a missing folder here, whereas failureMessage reads it as a missing file
    // when SQLite could not open one.
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL: kind = EngineFailure::InvalidPath; break;
    case ENOSPC:
    case EDQUOT: kind = EngineFailure::DiskFull; break;
    default: break;
    }
    const QString text = kind == EngineFailure::Other
        ? QStringLiteral("%1 cannot be %2: %3.")
              .arg(path, QLatin1String(action), QString::fromLocal8Bit(std::strerror(err)))
        : failureMessage(kind, 0, err, path, QString());
    throw EngineError(kind, err, text);
}

void throwOther(const QString& message)
{
    throw EngineError(EngineFailure::Other, 0, message);
}

Statement::Statement(sqlite3* db, const QString& sql, const QString& path)
{
    // SQLite keeps its own copy of the SQL, so text need only last for this call. Only the first
    // statement in it is compiled.
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        // The destructor does not run for an object whose constructor throws, so the handle is
        // dealt with here.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throwSqlite(db, rc, path);
    }
}

Transaction::Transaction(sqlite3* db, const QString& path, Kind kind) : db_(db), path_(path)
{
    const char* begin = "BEGIN IMMEDIATE";
    if (kind == Kind::Deferred)
        begin = "BEGIN";
    else if (kind == Kind::Exclusive)
        begin = "BEGIN EXCLUSIVE";
    // If BEGIN fails, for instance inside an open transaction, this throws and the destructor
    // never runs, so the outer transaction is not rolled back.
    exec(db_, begin, path_);
}

Transaction::~Transaction()
{
    // SQLite may have rolled back on its own already (a full disk, say).
    if (!committed_ && !sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// committed_ is set only once COMMIT has succeeded; after a failure the destructor still rolls
// back whatever is open.
void Transaction::commit()
{
    exec(db_, "COMMIT", path_);
    committed_ = true;
}

void exec(sqlite3* db, const char* sql, const QString& path)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throwSqlite(db, rc, path);
}

QString columnText(sqlite3_stmt* stmt, int column)
{
    // The text is fetched before its size: the fetch may convert the value to UTF-8, and the byte
    // count must be that of the result. NULL reads as an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    if (text == nullptr)
        return QString(QLatin1String(""));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
}

// Nothing is copied, so utf8 must outlive the stepping of the statement; do not pass a temporary.
// Indexes start at 1.
void bindText(sqlite3_stmt* stmt, int index, const QByteArray& utf8)
{
    // Never bind a null pointer: that would store NULL, not "".
    sqlite3_bind_text(stmt, index, utf8.isNull() ? "" : utf8.constData(), static_cast<int>(utf8.size()), SQLITE_STATIC);
}

}  // namespace qel

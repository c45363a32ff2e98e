// SQLite in RAII form, for the engine's own files in platform/: a prepared
// statement, a transaction that rolls back unless committed, and errors that
// carry SQLite's codes with a message in plain words.
#pragma once

#include "engine/engineerror.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <utility>
#include <vector>

namespace qel {

class Pattern;

// The search's pattern match as an SQL function registered on every
// connection of the program: qel_match(marks, value, rowid), with marks bound
// as a pointer of type kMatchMarks. The id of each row whose value matches
// goes into marks->ids and the call gives NULL, so that a whole scan hands no
// row out. Only the program can bind such a pointer; from SQL text the form
// matches nothing. qel_match(marks, value) hands the visit each value with
// no id (-1), for a scan that knows the ids of the rows it meets.
inline constexpr const char* kMatchFunction = "qel_match";
inline constexpr const char* kMatchMarks = "qel_match_marks";
struct MatchMarks {
    const Pattern* pattern = nullptr;
    std::vector<qint64> ids;
    // Set, each value is handed here with its row id in place of the match.
    void (*visit)(void* context, const char* text, std::size_t length, qint64 id) = nullptr;
    void* context = nullptr;
};
// The function itself, for the registration on each connection.
void markFunction(sqlite3_context* context, int argc, sqlite3_value** argv);
// The book view's own per-row functions, registered on each connection
// beside it (a function registered again would expire every prepared
// statement of the connection): qel_scan(pass, rowid, values...) and
// qel_place(rows, rowid), each with a pointer only the view binds.
void scanFunction(sqlite3_context* context, int argc, sqlite3_value** argv);
void placeFunction(sqlite3_context* context, int argc, sqlite3_value** argv);

// The path as SQLite is given it; never read as a URI.
QByteArray nativePath(const QString& path);
// An identifier quoted for SQL.
QString quoted(const QString& identifier);
// SQLite compares identifiers without regard to ASCII case; so do we.
bool sameIdentifier(const QString& a, const QString& b);
int indexOfIdentifier(const QStringList& list, const QString& name);

QString invalidPathMessage(const QString& path, int systemErrno);
QString failureMessage(EngineFailure kind, int code, int systemErrno, const QString& path, const QString& engineText);

// The failure of an SQLite call (rc) on this connection, for this file.
[[noreturn]] void throwSqlite(sqlite3* db, int rc, const QString& path);
// The failure of a system call on the file ("created", "opened").
[[noreturn]] void throwErrno(int err, const QString& path, const char* action);
[[noreturn]] void throwOther(const QString& message);

// A prepared statement, finalized with its owner.
class Statement {
public:
    Statement() = default;
    // Throws EngineError when SQLite refuses the text.
    Statement(sqlite3* db, const QString& sql, const QString& path);
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) { }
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
    explicit ResetOnExit(sqlite3_stmt* stmt) : stmt_(stmt) { }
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

// A transaction that rolls back when it goes out of scope uncommitted, so an
// error on the way leaves the file as it was.
class Transaction {
public:
    enum class Kind {
        Deferred,
        Immediate,
        Exclusive
    };
    // Begins; throws EngineError when the file cannot be locked for it.
    Transaction(sqlite3* db, const QString& path, Kind kind = Kind::Immediate);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws when SQLite cannot commit; the destructor then rolls back.
    void commit();
    bool committed() const { return committed_; }

private:
    sqlite3* db_;
    QString path_;
    bool committed_ = false;
};

// Runs SQL text without results; throws on failure.
void exec(sqlite3* db, const char* sql, const QString& path);
// A column of the current result row as text; NULL (as other programs may
// have written it) reads as the empty text.
QString columnText(sqlite3_stmt* stmt, int column);
// Binds UTF-8 text that stays alive until the statement is reset; an empty
// text binds "", never NULL.
void bindText(sqlite3_stmt* stmt, int index, const QByteArray& utf8);

}  // namespace qel

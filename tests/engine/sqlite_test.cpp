// SQLite in RAII form on real files: a transaction rolls back unless it is
// committed, and failures carry SQLite's codes.
#include "booktestsupport.h"

#include "engine/runlimit.h"
#include "engine/sqlite.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using qel::EngineError;
using qel::EngineFailure;
using qel::Statement;
using qel::Transaction;
using namespace qeltest;

namespace {

// Gives every test its own database file in a temporary folder, holding one empty table t, and the
// open connection db_ to it. Tests write through db_, while rows() goes by the path, so it sees
// what reached the file and not the connection's own uncommitted view.
class SqliteRaii : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("plain.db");
        ASSERT_EQ(
            sqlite3_open_v2(path_.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
            SQLITE_OK);
        // With extended codes on, SQLite reports detailed codes where it has them, so the plain
        // SQLITE_ERROR and SQLITE_BUSY expected below are exact values.
        sqlite3_extended_result_codes(db_, 1);
        qel::exec(db_, "CREATE TABLE t (v TEXT)", path_);
    }
    // sqlite3_close refuses while a statement of the connection is unfinalized, so statements must
    // be locals of the test body, which are gone by now. It accepts the null db_ left by a failed
    // SetUp.
    void TearDown() override { sqlite3_close(db_); }

    QStringList rows() { return shellLines(path_, "SELECT v FROM t ORDER BY rowid;"); }

    QTemporaryDir dir_;
    QString path_;
    sqlite3* db_ = nullptr;
};

TEST_F(SqliteRaii, ATransactionKeepsItsWritesOnlyWhenCommitted)
{
    {
        // The block ends this transaction before the next starts; SQLite does not nest BEGIN on
        // one connection.
        Transaction kept(db_, path_);
        qel::exec(db_, "INSERT INTO t VALUES ('kept')", path_);
        kept.commit();
        EXPECT_TRUE(kept.committed());
    }
    {
        Transaction dropped(db_, path_);
        qel::exec(db_, "INSERT INTO t VALUES ('left uncommitted')", path_);
    }
    // Unwinding destroys the transaction before the handler is entered, so the rollback has
    // happened by the time rows() is read.
    try {
        Transaction failed(db_, path_);
        qel::exec(db_, "INSERT INTO t VALUES ('before the error')", path_);
        throw std::runtime_error("a step failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(rows(), QStringList{"kept"});
    EXPECT_TRUE(sqlite3_get_autocommit(db_));  // nothing left open
}

TEST_F(SqliteRaii, FailuresCarrySqlitesCodeAndClass)
{
    const struct {
        const char* what;
        std::function<void()> fail;
        int code;
        EngineFailure kind;
    } cases[] = {
        {"bad SQL", [&] { Statement(db_, "SELEC nothing", path_); }, SQLITE_ERROR, EngineFailure::Other},
        {"a transaction while the shell holds one",
         [&] {
             // Without a busy timeout the lock conflict is reported at once.
             sqlite3_busy_timeout(db_, 0);
             KeptShell shell(path_);
             // A failed ASSERT here leaves just the lambda; the loop then adds "no error" as well.
             ASSERT_TRUE(shell.run("BEGIN IMMEDIATE;"));
             Transaction blocked(db_, path_);
         },
         SQLITE_BUSY, EngineFailure::InUse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.fail();
            ADD_FAILURE() << "no error";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.kind(), c.kind);
        }
    }
    EXPECT_EQ(rows(), QStringList{});
}

// The guard's clock goes with the connection; when SQLite refuses it (here
// because a statement of the connection is running), the guard throws and
// the clock is freed once.
TEST_F(SqliteRaii, ARefusedRunLimitIsThrownAndItsClockFreedOnce)
{
    qel::guardRunTime(db_);
    // After one step a second row is still due, so this statement counts as running when the guard
    // is set again.
    Statement running(db_, "SELECT 1 UNION ALL SELECT 2", path_);
    ASSERT_EQ(sqlite3_step(running.get()), SQLITE_ROW);
    try {
        qel::guardRunTime(db_);
        ADD_FAILURE() << "no error";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), SQLITE_BUSY);
    }
}

}  // namespace

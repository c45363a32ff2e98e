// The failure classes the commands tell apart, each brought about for real:
// missing folders, existing files, books held by this process, by another
// process and by the sqlite3 shell, a file system that is really full, and
// files that are not books.
#include "booktestsupport.h"
#include "support/files.h"
#include "support/tinydisk.h"

#include "engine/bookengine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using qel::BookView;
using qel::Database;
using qel::EngineError;
using qel::EngineFailure;
using namespace qeltest;
using qel::test::writeFile;

namespace {

// A path that cannot be opened, such as a missing file or a folder, reads as empty bytes.
// Comparing contents before and after therefore works on such paths too, but cannot tell a missing
// file from an empty one.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs action and returns the engine error it threw, if any.
std::optional<EngineError> failureOf(const std::function<void()>& action)
{
    // An exception of another type is not caught here: it passes on to the test framework and
    // fails the test, so nullopt means that action ran to its end.
    try {
        action();
    } catch (const EngineError& e) {
        // The optional holds its own copy, so the error can still be examined after the handler
        // has ended.
        return e;
    }
    return std::nullopt;
}

// Opens the file as a book the way the program does: the database, then the
// view of table Add.
void openAsBook(const QString& path)
{
    // The view refers to the database, so the database is declared first and destroyed last, also
    // when the view's constructor throws.
    auto db = Database::open(path);
    BookView view(*db, "Add", addressColumnNames(), "LastName");
}

// The classifier is called directly with made-up codes and errno values, so no real failure is
// needed. What must be real is the folder part of each path, because the expected class can depend
// on whether that folder exists.
TEST(EngineFailure, ClassifiesEngineResultsByCodeErrnoAndPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file itself is never created here; what counts is that its folder exists.
    const QString inFolder = dir.filePath("book.qel");
    const QString noFolder = dir.filePath("missing/book.qel");
    writeFile(dir.filePath("plain"), "x");
    const QString fileAsFolder = dir.filePath("plain/book.qel");
    // The rows pin down which input decides. A failed open with ENOENT is InvalidPath when the
    // folder is missing but Other when it exists, and a missing folder is enough even with errno
    // 0. Outside failed opens the path does not matter: SQLITE_FULL stays DiskFull and
    // SQLITE_IOERR_READ stays Other with noFolder. Extended codes must class like their primary
    // code: SQLITE_BUSY_SNAPSHOT is 517, whose low byte is 5, SQLITE_BUSY.
    const struct {
        int code;
        int err;
        QString path;
        EngineFailure expected;
    } cases[] = {
        {SQLITE_CANTOPEN, ENOENT, noFolder, EngineFailure::InvalidPath},
        {SQLITE_CANTOPEN, 0, noFolder, EngineFailure::InvalidPath},
        {SQLITE_CANTOPEN, ENOTDIR, fileAsFolder, EngineFailure::InvalidPath},
        {SQLITE_CANTOPEN, ENAMETOOLONG, inFolder, EngineFailure::InvalidPath},
        {SQLITE_CANTOPEN, 0, QString(), EngineFailure::InvalidPath},
        {SQLITE_CANTOPEN, ENOENT, inFolder, EngineFailure::Other},  // no such file in a real folder
        {SQLITE_CANTOPEN, EACCES, inFolder, EngineFailure::Other},
        {SQLITE_CANTOPEN_ISDIR, EISDIR, inFolder, EngineFailure::Other},
        {SQLITE_CANTOPEN, ENOSPC, inFolder, EngineFailure::DiskFull},
        {SQLITE_CANTOPEN, EEXIST, inFolder, EngineFailure::FileExists},
        {SQLITE_BUSY, 0, inFolder, EngineFailure::InUse},
        {SQLITE_BUSY_SNAPSHOT, 0, inFolder, EngineFailure::InUse},
        {SQLITE_LOCKED, 0, inFolder, EngineFailure::InUse},
        {SQLITE_LOCKED_SHAREDCACHE, 0, inFolder, EngineFailure::InUse},
        {SQLITE_FULL, 0, inFolder, EngineFailure::DiskFull},
        {SQLITE_FULL, ENOSPC, noFolder, EngineFailure::DiskFull},
        {SQLITE_IOERR_WRITE, ENOSPC, inFolder, EngineFailure::DiskFull},
        {SQLITE_IOERR_FSYNC, EDQUOT, inFolder, EngineFailure::DiskFull},
        {SQLITE_IOERR_WRITE, EIO, inFolder, EngineFailure::Other},
        {SQLITE_IOERR_READ, 0, noFolder, EngineFailure::Other},
        {SQLITE_NOTADB, 0, inFolder, EngineFailure::Other},
        {SQLITE_CORRUPT, 0, inFolder, EngineFailure::Other},
        {SQLITE_CONSTRAINT_CHECK, 0, inFolder, EngineFailure::Other},
        {SQLITE_READONLY, EROFS, inFolder, EngineFailure::Other},
        {SQLITE_ERROR, 0, noFolder, EngineFailure::Other},
    };
    for (const auto& c : cases) {
        // The rows have no names, so the trace prints the three inputs to tell which one failed.
        SCOPED_TRACE(testing::Message() << "code " << c.code << " errno " << c.err << " path " << c.path.toStdString());
        EXPECT_EQ(qel::classifySqliteFailure(c.code, c.err, c.path), c.expected);
    }
}

TEST(EngineFailure, InvalidPathWhenTheFolderIsMissingOrTheNameImpossible)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath("plain"), "x");
    const QString missing = dir.filePath("missing/book.qel");
    const QString underFile = dir.filePath("plain/book.qel");
    // The name comes to 304 bytes, above the 255 that common Linux file systems allow for one
    // name, while its folder is real.
    const QString tooLong = dir.filePath(QString(300, 'n') + ".qel");
    // The actions are stored here and run later in the loop. They capture the paths by reference,
    // which is sound because those locals outlive the loop.
    const struct {
        const char* what;
        std::function<void()> action;
        QString message;
    } cases[] = {
        {"create, folder missing", [&] { Database::create(missing); }, "The folder of " + missing + " does not exist."},
        {"open, folder missing", [&] { Database::open(missing); }, "The folder of " + missing + " does not exist."},
        {"create, folder is a file", [&] { Database::create(underFile); },
         "The folder of " + underFile + " does not exist."},
        {"open, folder is a file", [&] { Database::open(underFile); },
         "The folder of " + underFile + " does not exist."},
        {"create, name too long", [&] { Database::create(tooLong); }, "The name " + tooLong + " is too long."},
        {"open, name too long", [&] { Database::open(tooLong); }, "The name " + tooLong + " is too long."},
        {"create, no name", [&] { Database::create(QString()); }, "No file name was given."},
        {"open, no name", [&] { Database::open(QString()); }, "No file name was given."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto e = failureOf(c.action);
        // This must be an ASSERT: the lines after it dereference the optional, which is undefined
        // when nothing was thrown.
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->kind(), EngineFailure::InvalidPath);
        EXPECT_EQ(e->message(), c.message);
    }
    // A refused create must not leave behind the folder it found missing.
    EXPECT_FALSE(QFile::exists(dir.filePath("missing")));
}

// Both kinds of existing file are tried, plain text and a real book with an entry in it, so that a
// replacement by a new empty book would show in either.
TEST(EngineFailure, CreateNeverReplacesAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = dir.filePath("notes.qel");
    writeFile(text, "keep me\n");
    const QString book = dir.filePath("book.qel");
    createBook(book);
    shellLines(book, "INSERT INTO \"Add\" (LastName) VALUES ('Ash');");

    for (const QString& path : {text, book}) {
        SCOPED_TRACE(path.toStdString());
        const auto e = failureOf([&] { Database::create(path); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->kind(), EngineFailure::FileExists);
        // The code here is an errno value, not an SQLite result code.
        EXPECT_EQ(e->code(), EEXIST);
        EXPECT_EQ(e->message(), "A file named " + path + " already exists.");
    }
    EXPECT_EQ(readFile(text), "keep me\n");
    EXPECT_EQ(shellLines(book, "SELECT LastName FROM \"Add\";"), QStringList{"Ash"});
}

TEST(EngineFailure, FilesThatAreNoBooksFailAsOtherWithoutHarm)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath("missing.qel");
    const QString empty = dir.filePath("empty.qel");
    // SQLite takes a file of no bytes for a valid database without tables, so this case fails for
    // want of the table and not as a file of the wrong format.
    writeFile(empty, "");
    const QString text = dir.filePath("text.qel");
    writeFile(text, "FirstName,LastName\nAda,Ash\n");
    const QString otherDb = dir.filePath("other.qel");
    // The table name differs from the wanted one by a single letter, so a match on the beginning
    // of the name would wrongly accept this file.
    shellLines(otherDb, "CREATE TABLE Adds (LastName TEXT);");
    const QString folder = dir.filePath("folder.qel");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.qel"));
    // A book cut short (a copy that stopped half-way): SQLite reads the
    // missing pages as zeros, entries with nothing in them.
    const QString cut = dir.filePath("cut.qel");
    createBook(cut);
    shellLines(cut, "INSERT INTO \"Add\" (LastName, Memo) VALUES ('Ash', 'A memo'), ('Birch', 'Another');");
    ASSERT_EQ(QFileInfo(cut).size(), 2 * 4096);  // the schema's page, the entries' page
    // This leaves 5096 of 8192 bytes: the first page whole, so the schema can still be read, and
    // 1000 bytes of the page that holds the entries.
    ASSERT_TRUE(QFile::resize(cut, 4096 + 1000));

    // A code of 0 stands for a failure that carries no SQLite result, such as a missing table or a
    // folder in place of a file.
    const struct {
        QString path;
        int code;
        QString message;
    } cases[] = {
        {missing, SQLITE_CANTOPEN, "The file " + missing + " does not exist."},
        {empty, 0, "The database " + empty + " has no table \"Add\"."},
        {text, SQLITE_NOTADB, text + " is not a database."},
        {otherDb, 0, "The database " + otherDb + " has no table \"Add\"."},
        {folder, 0, folder + " is a folder, not a file."},
        {cut, SQLITE_CORRUPT, cut + " is damaged: the end of the file is missing."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // For the missing file and the folder this is empty both before and after. The check after
        // the loop covers what that cannot show, namely that opening did not create the missing
        // file.
        const QByteArray before = readFile(c.path);
        const auto e = failureOf([&] { openAsBook(c.path); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->kind(), EngineFailure::Other);
        // The mask drops the extended part of a result code, so the table can list primary codes:
        // an extended 267, for example, becomes 11, SQLITE_CORRUPT.
        EXPECT_EQ(e->code() & 0xff, c.code);
        EXPECT_EQ(e->message(), c.message);
        EXPECT_EQ(readFile(c.path), before);
    }
    EXPECT_FALSE(QFile::exists(missing));
}

// A FIFO would make a reading open() wait until another program writes to it.
// SIGALRM ends the test if anything waits.
TEST(EngineFailure, PathsThatAreNoRegularFilesAreRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("fifo.qel");
    // Mode 0600 lets the owner read and write, so the refusal cannot come from missing
    // permissions.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath("folder.qel");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.qel"));
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {fifo, fifo + " is a device or a pipe, not a file."},
        {"/dev/null", "/dev/null is a device or a pipe, not a file."},
        {folder, folder + " is a folder, not a file."},
    };
    ::alarm(20);
    // One alarm of 20 seconds spans the whole loop. It covers the isInUse calls as well as the
    // opens, since either would hang if it opened the FIFO for reading and waited. SIGALRM is not
    // handled here, so by default it ends the whole test program.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto e = failureOf([&] { openAsBook(c.path); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->kind(), EngineFailure::Other);
        EXPECT_EQ(e->message(), c.message);
        EXPECT_FALSE(Database::isInUse(c.path));
    }
    ::alarm(0);
    // The FIFO must still be there and still be a FIFO, not removed or replaced by a regular file.
    EXPECT_TRUE(QFileInfo(fifo).isSymLink() == false && !QFileInfo(fifo).isFile() && QFileInfo::exists(fifo));
}

// The book's own SQL cannot keep the program busy: a trigger that never ends
// is stopped, the write it came with is undone, and the book works on.
TEST(EngineFailure, ATriggerThatNeverEndsIsStoppedWithAMessage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("spin.qel");
    createBook(path);
    // The recursive query has no end condition, and count(*) gives no row until its input ends, so
    // SQLite would never return to the caller by itself. The trigger is bound to updates of City,
    // which leaves inserts free to succeed later in the test.
    shellLines(path,
               "INSERT INTO \"Add\" (LastName, City) VALUES ('Ash', 'Rome');"
               "CREATE TRIGGER spin AFTER UPDATE OF City ON \"Add\" BEGIN "
               "SELECT count(*) FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n);"
               " END;");
    auto db = Database::open(path);
    BookView view(*db, "Add", addressColumnNames(), "LastName");
    QStringList values = view.currentValues();
    values[columnIndex("City")] = "Albany";
    // Changing City fires the trigger inside this very statement, so stopping the trigger must
    // also undo the update itself.
    const auto e = failureOf([&] { view.update(values); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->kind(), EngineFailure::Other);
    EXPECT_EQ(e->message(),
              "The book " + path
                  + " was stopped after running for more than 5 seconds: its own SQL (a trigger) may "
                    "never end.");
    EXPECT_EQ(view.currentValues()[columnIndex("City")], "Rome");
    view.addNew();  // an insert, which the trigger does not watch
    // The values still hold the City set above, so the new entry is expected as Birch|Albany while
    // the first one keeps Rome.
    values[columnIndex("LastName")] = "Birch";
    view.update(values);
    EXPECT_EQ(shellLines(path, "SELECT LastName, City FROM \"Add\" ORDER BY rowid;"),
              (QStringList{"Ash|Rome", "Birch|Albany"}));
}

// The program's own scans are no runaway, however long they take: a pass
// over a large book counts its rows inside SQLite and hands none back until
// its end, and takes longer than the limit when each row costs some work.
TEST(EngineFailure, AScanLongerThanTheLimitIsNotStopped)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("large.qel");
    createBook(path);
    // The row count also sets the delay per row below, so changing it keeps the total near six
    // seconds as long as the division does not round down much.
    constexpr int kRows = 250000;
    shellLines(path,
               QStringLiteral("INSERT INTO \"Add\" (LastName, City) SELECT 'Ash' || i, 'Rome' FROM (WITH "
                              "RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                              "SELECT i FROM n);")
                   .arg(kRows));
    auto db = Database::openForReading(path);
    BookView view(*db, "Add", addressColumnNames(), "LastName");
    ASSERT_EQ(view.count(), kRows);
    // About six seconds in all, in steps far shorter than a pause.
    const auto perRow = std::chrono::microseconds(6 * 1000 * 1000 / kRows);
    int met = 0;
    const auto e = failureOf([&] {
        // Returning false lets the scan go on to the next row; the count of met rows at the end
        // proves that it reached them all.
        view.scanColumns({"City"}, 1, [&](int, int, const std::string_view* values) {
            // The loop spins instead of sleeping, because a sleep of a few microseconds can last
            // far longer than asked and would stretch the test.
            const auto until = std::chrono::steady_clock::now() + perRow;
            while (std::chrono::steady_clock::now() < until) {
            }
            met += values[0] == "Rome" ? 1 : 0;
            return false;
        });
    });
    // The message is streamed only when the check fails, that is, when there is an error to read;
    // on success the empty optional is not touched.
    EXPECT_FALSE(e.has_value()) << e->message().toStdString();
    EXPECT_EQ(met, kRows);
}

// A book's schema is outside input: SQLite trusts none of it, and no SQL may
// write the schema table behind SQLite's back.
TEST(EngineFailure, BooksAreOpenedWithAnUntrustedSchemaInDefensiveMode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("book.qel");
    createBook(path);
    // Opening and creating are separate ways to get a connection, so both are checked. Each lambda
    // has a type of its own, and wrapping both in the same std::function type lets them share one
    // list.
    for (const auto& open :
         {std::function<std::unique_ptr<Database>()>([&] { return Database::open(path); }),
          std::function<std::unique_ptr<Database>()>([&] { return Database::create(dir.filePath("new.qel")); })}) {
        auto db = open();
        // The variables start at -1, which neither expected value matches, so a call that fails to
        // fill them in is noticed. Passing -1 as the setting asks for the current value without
        // changing it.
        int trusted = -1;
        int defensive = -1;
        sqlite3_db_config(db->handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &trusted);
        sqlite3_db_config(db->handle(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
        EXPECT_EQ(trusted, 0);
        EXPECT_EQ(defensive, 1);
        EXPECT_NE(sqlite3_exec(db->handle(), "PRAGMA writable_schema = ON; DELETE FROM sqlite_master;", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
    }
    // The one entry is table Add itself, so the attempted delete left the book's schema as it was.
    EXPECT_EQ(shellLines(path, "SELECT count(*) FROM sqlite_master;"), QStringList{"1"});
}

TEST(EngineFailure, ABookBoundInThisProcessIsInUse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("book.qel");
    auto created = Database::create(path);
    EXPECT_TRUE(Database::isInUse(path));  // bound from its creation on
    created->createTable("Add", addressColumns());
    created.reset();
    EXPECT_FALSE(Database::isInUse(path));

    auto first = Database::open(path);
    auto second = Database::open(path);
    {
        // The inner block ends the view before its database is closed below.
        BookView view(*first, "Add", addressColumnNames(), "LastName");
        EXPECT_TRUE(Database::isInUse(path));
    }
    first->close();
    EXPECT_TRUE(Database::isInUse(path));  // still bound by the second
    second.reset();
    EXPECT_FALSE(Database::isInUse(path));

    // Files that are no database are never "in use".
    const QString text = dir.filePath("text.qel");
    writeFile(text, "Ash\n");
    // An open descriptor alone takes no lock.
    const int holder = ::open(QFile::encodeName(text).constData(), O_RDONLY);
    EXPECT_FALSE(Database::isInUse(text));
    ::close(holder);
    EXPECT_FALSE(Database::isInUse(dir.filePath("missing.qel")));
}

TEST(EngineFailure, ABookBoundByAnotherProcessIsInUse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("book.qel");
    createBook(path);
    // The child writes one byte to ready once it has the book bound. Nothing is ever written to
    // release: closing its last write end wakes the child's poll. Each process must therefore
    // close the ends it does not use, or the other would not see the pipe close.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    // The fork comes while this process has no book open, since an SQLite connection must not be
    // carried across a fork.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        // The exit status tells the parent what happened: 0 for held and let go, 1 for an
        // exception, 2 for a failed ready signal. Leaving by _exit skips destructors, so the child
        // does not remove the temporary folder the parent is still using.
        int status = 0;
        try {
            auto db = Database::open(path);
            BookView view(*db, "Add", addressColumnNames(), "LastName");
            char c = 1;
            if (::write(ready[1], &c, 1) != 1)
                status = 2;
            // Until the parent lets go (closes its end), or gives up.
            pollfd wait{release[0], POLLIN, 0};
            ::poll(&wait, 1, 30000);
        } catch (...) {
            status = 1;
        }
        ::_exit(status);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char c = 0;
    // This waits until the child holds the book. If the child ends early, the read returns 0
    // instead of hanging, because the parent has closed its own copy of the write end.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_TRUE(Database::isInUse(path));
    ::close(release[1]);
    int status = 0;
    // Waiting for the child to end comes before the last check, so its hold on the book is
    // certainly gone by then.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(ready[0]);
    EXPECT_FALSE(Database::isInUse(path));
}

TEST(EngineFailure, AnExclusiveTransactionOfTheShellMakesTheBookInUse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("book.qel");
    createBook(path);
    KeptShell shell(path);
    // The call returns after the shell has printed its marker, so the lock is already held when
    // the next line asks about it.
    ASSERT_TRUE(shell.run("BEGIN EXCLUSIVE;")) << shell.errors().toStdString();
    EXPECT_TRUE(Database::isInUse(path));
    // Opening waits the busy time out, then gives up.
    const auto e = failureOf([&] { Database::open(path); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->kind(), EngineFailure::InUse);
    EXPECT_EQ(e->code(), SQLITE_BUSY);
    EXPECT_EQ(e->message(), "The database " + path + " is in use.");
    ASSERT_TRUE(shell.run("COMMIT;"));
    EXPECT_FALSE(Database::isInUse(path));  // open in the shell, but idle
    EXPECT_NO_THROW(openAsBook(path));
}

TEST(EngineFailure, AReadTransactionOfTheShellBlocksWritesAsInUse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("book.qel");
    createBook(path);
    shellLines(path, "INSERT INTO \"Add\" (LastName) VALUES ('Ash');");
    KeptShell shell(path);
    // A plain BEGIN takes no lock yet; the SELECT takes the shared lock, and the open transaction
    // keeps it until COMMIT.
    ASSERT_TRUE(shell.run("BEGIN; SELECT count(*) FROM \"Add\";")) << shell.errors().toStdString();
    EXPECT_TRUE(Database::isInUse(path));
    {
        auto db = Database::open(path);  // reading is allowed beside a reader
        BookView view(*db, "Add", addressColumnNames(), "LastName");
        QStringList values = view.currentValues();
        values[columnIndex("City")] = "Albany";
        const auto e = failureOf([&] { view.update(values); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->kind(), EngineFailure::InUse);
        EXPECT_EQ(e->message(), "The database " + path + " is in use.");
    }
    ASSERT_TRUE(shell.run("COMMIT;"));
    EXPECT_FALSE(Database::isInUse(path));
    // City was never set by the insert, so NULL shows that the refused update left nothing behind.
    EXPECT_EQ(shellLines(path, "SELECT City IS NULL FROM \"Add\";"), QStringList{"1"});
}

// Fills a book on a 64 KiB tmpfs until the engine gives up; reports the
// failure class by status and its message through the report.
constexpr int kNeverFull = 4;
// Failure kinds are shifted by 10 so that none can be mistaken for kNeverFull: a kind of value 4
// is reported as 14.
constexpr int kFailureBase = 10;

int fillBook(const QString& folder, int reportFd)
{
    try {
        const QString path = folder + "/full.qel";
        createBook(path);
        auto db = Database::open(path);
        BookView view(*db, "Add", addressColumnNames(), "LastName");
        // Each column is filled to its full width, 562 characters an entry. A disk of 65,536 bytes
        // can hold at most 116 of those, so the 10,000 rounds below are a bound that should never
        // be reached.
        QStringList row;
        for (const auto& c : addressColumns())
            row << QString(c.maxLength, 'x');
        for (int i = 0; i < 10000; ++i) {
            view.addNew();
            view.update(row);
        }
        return kNeverFull;
    } catch (const EngineError& e) {
        // The status has room for the kind alone, so the message travels separately through the
        // descriptor.
        qel::test::report(reportFd, e.message());
        return kFailureBase + static_cast<int>(e.kind());
    }
}

TEST(EngineFailure, AFullDiskIsReportedAsDiskFull)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("tiny");
    // The folder has to exist beforehand, as the place where the small file system is mounted.
    ASSERT_TRUE(QDir(dir.path()).mkdir("tiny"));
    const qel::test::TinyDiskRun run =
        qel::test::runOnTinyDisk(folder, "64k", [&](int fd) { return fillBook(folder, fd); });
    if (!run.isolated)
        GTEST_SKIP() << "no private mount namespace available for a small file system";
    // This case is ruled out first, since subtracting the base from kNeverFull would give -6,
    // which is no failure kind.
    ASSERT_NE(run.status, kNeverFull) << "64 KiB held 10000 entries";
    EXPECT_EQ(run.status - kFailureBase, static_cast<int>(EngineFailure::DiskFull)) << run.report.toStdString();
    EXPECT_EQ(QString::fromUtf8(run.report), "The disk holding " + folder + "/full.qel is full.");
    EXPECT_TRUE(QDir(folder).isEmpty());  // the small disk never showed here
}

}  // namespace

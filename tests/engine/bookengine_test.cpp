// The book engine on real files: schema, limits, order, the keyset's moves,
// writes and search, with the sqlite3 shell reading and writing the same
// files from outside.
#include "booktestsupport.h"

#include "engine/bookengine.h"
#include "engine/patternmatch.h"
#include "engine/runlimit.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <limits>
#include <stdexcept>

using qel::BookView;
using qel::Database;
using qel::EngineError;
using qel::EngineFailure;
using namespace qeltest;

namespace {

const QString kNoCurrent = QStringLiteral("No current record.");

class BookEngine : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("book.qel");
        createBook(path_);
    }

    // Appends rows through the shell; each row names (column, value) pairs,
    // other columns stay NULL as another program would leave them.
    void insertRows(const std::vector<std::vector<std::pair<QString, QString>>>& rows)
    {
        QString sql = "BEGIN;\n";
        for (const auto& row : rows) {
            QStringList cols, vals;
            for (const auto& [c, v] : row) {
                cols << '"' + c + '"';
                vals << sqlText(v);
            }
            sql += QStringLiteral("INSERT INTO \"Add\" (%1) VALUES (%2);\n").arg(cols.join(','), vals.join(','));
        }
        sql += "COMMIT;\n";
        shellLines(path_, sql);
    }

    void insertLastNames(const QStringList& names)
    {
        std::vector<std::vector<std::pair<QString, QString>>> rows;
        int n = 0;
        for (const QString& name : names)
            rows.push_back({{"LastName", name}, {"Memo", QString::number(++n)}});
        insertRows(rows);
    }

    std::unique_ptr<BookView> openView(const QString& sort = "LastName")
    {
        if (!db_)
            db_ = Database::open(path_);
        return std::make_unique<BookView>(*db_, "Add", addressColumnNames(), sort);
    }

    // "LastName/Memo" of every row, walking the view from its first row.
    static QStringList walk(BookView& view, const QString& column = "LastName")
    {
        QStringList seen;
        if (view.count() == 0)
            return seen;
        view.moveFirst();
        while (!view.atEnd()) {
            const QStringList v = view.currentValues();
            seen << v[columnIndex(column)] + '/' + v[columnIndex("Memo")];
            view.moveNext();
        }
        return seen;
    }

    static QStringList rowWith(const QString& column, const QString& value)
    {
        QStringList values;
        for (int i = 0; i < addressColumnNames().size(); ++i)
            values << QString();
        values[columnIndex(column)] = value;
        return values;
    }

    static void expectNoCurrent(const std::function<void()>& action)
    {
        try {
            action();
            ADD_FAILURE() << "no error";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.kind(), EngineFailure::Other);
            EXPECT_EQ(e.message(), kNoCurrent);
        }
    }

    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<Database> db_;
};

TEST_F(BookEngine, NewBookHoldsExactlyTableAddWithTheSixteenColumnsInOrder)
{
    EXPECT_EQ(shellLines(path_, "SELECT type || ' ' || name FROM sqlite_master;"), QStringList{"table Add"});
    QStringList expected;
    for (const auto& c : addressColumns())
        expected << c.name + "|TEXT|0|0";  // no NOT NULL, no primary key
    EXPECT_EQ(shellLines(path_, "SELECT name, type, \"notnull\", pk FROM pragma_table_info('Add');"), expected);
    EXPECT_EQ(shellLines(path_, "SELECT count(*) FROM \"Add\";"), QStringList{"0"});
    const QStringList mark = shellLines(path_, "PRAGMA application_id;");
    ASSERT_EQ(mark.size(), 1);
    EXPECT_NE(mark[0], "0");

    auto db = Database::open(path_);
    EXPECT_EQ(db->tableNames(), QStringList{"Add"});
    EXPECT_EQ(db->columnNames("Add"), addressColumnNames());
    BookView view(*db, "Add", addressColumnNames(), "LastName");
    EXPECT_EQ(view.count(), 0);
}

TEST_F(BookEngine, ValuesUpToTheirColumnLengthAreKeptAndLongerOnesRefused)
{
    auto view = openView();
    for (const auto& c : addressColumns()) {
        SCOPED_TRACE(c.name.toStdString());
        // Lengths count characters, not bytes.
        const QString longest(c.maxLength, QChar(0x00E9));
        view->addNew();
        view->update(rowWith(c.name, longest));
        EXPECT_EQ(view->currentValues()[columnIndex(c.name)], longest);

        view->addNew();
        try {
            view->update(rowWith(c.name, longest + 'x'));
            ADD_FAILURE() << "accepted";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.kind(), EngineFailure::Other);
            EXPECT_EQ(e.code(), SQLITE_CONSTRAINT_CHECK);
            EXPECT_EQ(
                e.message(),
                QStringLiteral("%1 can hold at most %2 characters; the value is longer.").arg(c.name).arg(c.maxLength));
        }
        EXPECT_TRUE(view->isAdding());  // a refused row stays pending, to be corrected
        view->cancelNew();
    }
    EXPECT_EQ(shellLines(path_, "SELECT count(*) FROM \"Add\";"), QStringList{"16"});
    // The limit lives in the file: another program is held to it as well.
    const ShellResult r = runShell(path_, "INSERT INTO \"Add\" (Zip) VALUES ('12345678901');");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("CHECK constraint failed")) << r.err.toStdString();
}

TEST_F(BookEngine, SortsByTheEnglishOrderIgnoringCaseKeepingAccentsAndRowOrderOnTies)
{
    insertLastNames({"Cedarwood", "cedar", "résumé", "Birch", "Resume", "ash", "Cedar", "resume", "Ash"});
    insertRows({{{"Memo", "10"}}});  // LastName NULL, as another program may leave it
    auto view = openView();
    EXPECT_EQ(walk(*view),
              (QStringList{"/10", "ash/6", "Ash/9", "Birch/4", "cedar/2", "Cedar/7", "Cedarwood/1", "Resume/5",
                           "resume/8", "résumé/3"}));
}

TEST_F(BookEngine, TheCollationIsAvailableToSqlOnTheEnginesConnections)
{
    auto db = Database::open(path_);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db->handle(),
                           "SELECT 'cedar' = 'Cedar' COLLATE qel_english, 'resume' < 'résumé' COLLATE qel_english, "
                           "'résumé' < 'resumes' COLLATE qel_english, 'Birch' < 'ash' COLLATE qel_english",
                           -1, &stmt, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(db->handle());
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 1);
    EXPECT_EQ(sqlite3_column_int(stmt, 1), 1);
    EXPECT_EQ(sqlite3_column_int(stmt, 2), 1);
    EXPECT_EQ(sqlite3_column_int(stmt, 3), 0);
    sqlite3_finalize(stmt);
}

TEST_F(BookEngine, TheSearchsMarkingMatchIsTheProgramsOwn)
{
    shellLines(path_, "CREATE VIEW marked AS SELECT qel_match('a', LastName, rowid) FROM \"Add\";");
    auto db = Database::open(path_);
    const struct {
        const char* sql;
        int rc;
    } cases[] = {
        {"SELECT qel_match('*', 'x', 1)", SQLITE_ROW},  // no marks bound: matches nothing
        {"SELECT qel_match('*', 'x')", SQLITE_ROW},  // the form without ids, the same
        {"SELECT * FROM marked", SQLITE_ERROR},  // never from the book's own SQL
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db->handle(), c.sql, -1, &stmt, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(stmt);
        EXPECT_EQ(rc, c.rc) << sqlite3_errmsg(db->handle());
        if (rc == SQLITE_ROW) {
            EXPECT_EQ(sqlite3_column_int(stmt, 0), 0);
        } else {
            EXPECT_EQ(QString::fromUtf8(sqlite3_errmsg(db->handle())), "unsafe use of qel_match()");
        }
        sqlite3_finalize(stmt);
    }
}

TEST_F(BookEngine, SortsByTheChosenColumn)
{
    insertRows({{{"LastName", "Ash"}, {"City", "Zurich"}, {"Memo", "1"}},
                {{"LastName", "Birch"}, {"City", "albany"}, {"Memo", "2"}},
                {{"LastName", "Cedar"}, {"City", "Boston"}, {"Memo", "3"}}});
    auto view = openView("City");
    EXPECT_EQ(walk(*view, "City"), (QStringList{"albany/2", "Boston/3", "Zurich/1"}));
}

TEST_F(BookEngine, ViewRefusesNamesTheTableDoesNotHave)
{
    auto db = Database::open(path_);
    const struct {
        QStringList columns;
        QString sort;
        QString message;
    } cases[] = {
        {{"FirstName", "LastName"}, "City", "The sort column \"City\" is not one of the view's columns."},
        {{"FirstName", "Nickname"}, "FirstName", "The table \"Add\" has no column \"Nickname\"."},
        {{"FirstName", "\"; DROP TABLE \"Add"},
         "FirstName",
         "The table \"Add\" has no column \"\"; DROP TABLE \"Add\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        try {
            BookView view(*db, "Add", c.columns, c.sort);
            ADD_FAILURE() << "accepted";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.kind(), EngineFailure::Other);
            EXPECT_EQ(e.message(), c.message);
        }
    }
    EXPECT_EQ(db->tableNames(), QStringList{"Add"});
}

TEST_F(BookEngine, AddedRowsStayAtTheEndUntilTheBookIsOpenedAgain)
{
    insertLastNames({"Birch", "Cedar"});
    auto view = openView();
    view->addNew();
    EXPECT_FALSE(view->hasCurrent());
    QStringList ash = rowWith("LastName", "Ash");
    ash[columnIndex("Memo")] = "3";
    view->update(ash);
    EXPECT_FALSE(view->isAdding());
    EXPECT_EQ(view->position(), 2);
    EXPECT_EQ(view->currentValues(), ash);
    EXPECT_EQ(walk(*view), (QStringList{"Birch/1", "Cedar/2", "Ash/3"}));

    // Changing a row writes it through to the file, in place.
    view->moveFirst();
    QStringList birch = view->currentValues();
    birch[columnIndex("City")] = "Albany";
    view->update(birch);
    EXPECT_EQ(view->position(), 0);
    EXPECT_EQ(shellLines(path_, "SELECT LastName, City FROM \"Add\" ORDER BY rowid;"),
              (QStringList{"Birch|Albany", "Cedar|", "Ash|"}));

    view.reset();
    EXPECT_EQ(walk(*openView()), (QStringList{"Ash/3", "Birch/1", "Cedar/2"}));
}

TEST_F(BookEngine, DeletedRowsLeaveTheFileAndTheView)
{
    insertLastNames({"Ash", "Birch", "Cedar"});
    auto view = openView();
    view->moveNext();
    view->deleteCurrent();
    EXPECT_FALSE(view->hasCurrent());
    expectNoCurrent([&] { view->currentValues(); });
    EXPECT_EQ(view->count(), 2);
    EXPECT_EQ(shellLines(path_, "SELECT LastName FROM \"Add\" ORDER BY rowid;"), (QStringList{"Ash", "Cedar"}));
    view->moveNext();  // to the row that followed the deleted one
    EXPECT_EQ(view->currentValues()[columnIndex("LastName")], "Cedar");

    view->deleteCurrent();  // the last row: moving on reaches the end
    view->moveNext();
    EXPECT_TRUE(view->atEnd());
    view->moveLast();
    EXPECT_EQ(view->currentValues()[columnIndex("LastName")], "Ash");

    view->deleteCurrent();  // the only row: the view is empty
    EXPECT_TRUE(view->atBeginning());
    EXPECT_TRUE(view->atEnd());
    expectNoCurrent([&] { view->moveLast(); });
    EXPECT_EQ(shellLines(path_, "SELECT count(*) FROM \"Add\";"), QStringList{"0"});
}

TEST_F(BookEngine, AnUpdateOfARowAnotherProgramDeletedIsRefusedAndStoresNothing)
{
    insertLastNames({"Ash", "Birch"});
    auto view = openView();
    view->moveNext();  // Birch
    shellLines(path_, "DELETE FROM \"Add\" WHERE LastName = 'Birch';");
    try {
        view->update(rowWith("LastName", "Beech"));
        ADD_FAILURE() << "no error";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.kind(), EngineFailure::Other);
        EXPECT_EQ(e.message(), "The current record has been deleted by another program.");
    }
    // The entry is neither written back nor stored anew.
    EXPECT_EQ(shellLines(path_, "SELECT LastName FROM \"Add\" ORDER BY rowid;"), QStringList{"Ash"});
    EXPECT_EQ(view->count(), 2);
}

TEST_F(BookEngine, ReadingEveryRowGivesEachWithItsPlaceInTheView)
{
    insertLastNames({"Cedar", "ash", "Birch"});
    auto view = openView();
    view->addNew();
    view->update(rowWith("LastName", "Alder"));  // appended, stays last
    view->moveFirst();
    view->moveNext();
    const auto readAll = [&] {
        QStringList byPlace(view->count());
        view->readAll([&](int index, const QStringList& values) {
            byPlace[index] = values[columnIndex("LastName")] + '/' + values[columnIndex("Memo")];
        });
        return byPlace;
    };
    EXPECT_EQ(readAll(), (QStringList{"ash/2", "Birch/3", "Cedar/1", "Alder/"}));
    EXPECT_EQ(view->position(), 1);  // nothing moved
    EXPECT_EQ(view->valuesAt(3)[columnIndex("LastName")], "Alder");
    expectNoCurrent([&] { view->valuesAt(4); });

    // A row another program added since is not the view's; one it deleted
    // is missed.
    insertLastNames({"Aspen"});
    EXPECT_EQ(readAll(), (QStringList{"ash/2", "Birch/3", "Cedar/1", "Alder/"}));
    shellLines(path_, "DELETE FROM \"Add\" WHERE LastName = 'Birch';");
    view->moveFirst();
    for (const std::function<void()>& read :
         std::vector<std::function<void()>>{[&] { readAll(); }, [&] { view->valuesAt(1); }}) {
        try {
            read();
            ADD_FAILURE() << "no error";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.message(), "A record has been deleted by another program.");
        }
    }
}

// The same rows in the view's order, whether the whole book fits in what
// may be held (one pass) or each row needs a pass of its own; values come
// as the file holds them (NULL as no bytes, invalid UTF-8 as it is, a
// number as its text).
TEST_F(BookEngine, StreamingGivesTheViewsOrderWhateverMayBeHeld)
{
    insertLastNames({"Cedar", "ash", "Birch", "ash", "Alder"});
    shellLines(path_,
               "INSERT INTO \"Add\" (LastName, Memo) VALUES ('Beech', CAST(x'41ff42' AS TEXT)), "
               "(NULL, NULL), ('Elm', 42);");
    auto view = openView();
    view->addNew();
    view->update(rowWith("LastName", "Aardvark"));  // appended, stays last
    // Read as Latin-1 here, so that each byte shows as it is stored.
    const QStringList expected{"/",
                               "Alder/5",
                               "ash/2",
                               "ash/4",
                               QString::fromLatin1("Beech/A\xff"
                                                   "B"),
                               "Birch/3",
                               "Cedar/1",
                               "Elm/42",
                               "Aardvark/"};
    const int last = columnIndex("LastName");
    const int memo = columnIndex("Memo");
    // Kept whole, or through the sorter.
    for (const std::size_t maxBytes : {std::size_t(1) << 20, std::size_t(40), std::size_t(1)}) {
        SCOPED_TRACE(testing::Message() << maxBytes << " bytes");
        QStringList got;
        view->streamInOrder(maxBytes, [&](int index, const std::string_view* values) {
            EXPECT_EQ(index, got.size());
            const std::string_view m = values[memo];
            got << QString::fromLatin1(values[last].data(), qsizetype(values[last].size())) + '/'
                    + QString::fromLatin1(m.data(), qsizetype(m.size()));
            return true;
        });
        EXPECT_EQ(got, expected);
        // Stopped by the taker after three rows, either way.
        int taken = 0;
        view->streamInOrder(maxBytes, [&](int, const std::string_view*) { return ++taken < 3; });
        EXPECT_EQ(taken, 3);
    }

    // A row another program added since is not the view's; one it deleted
    // is missed, either way.
    insertLastNames({"Aspen"});
    for (const std::size_t maxBytes : {std::size_t(1) << 20, std::size_t(1)}) {
        QStringList got;
        view->streamInOrder(maxBytes, [&](int, const std::string_view* values) {
            got << QString::fromLatin1(values[last].data(), qsizetype(values[last].size()));
            return true;
        });
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_FALSE(got.contains("Aspen"));
    }
    shellLines(path_, "DELETE FROM \"Add\" WHERE LastName = 'Birch';");
    for (const std::size_t maxBytes : {std::size_t(1) << 20, std::size_t(1)}) {
        try {
            view->streamInOrder(maxBytes, [](int, const std::string_view*) { return true; });
            ADD_FAILURE() << "no error";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.message(), "A record has been deleted by another program.");
        }
    }
}

// Each pass of a scan meets every row of the view once, with its place in
// the view and its values as the file holds them, from the first row the
// pass before needed; a failure of the taker stops the scan and comes out as
// it was thrown, and the view scans again.
TEST_F(BookEngine, ScanningColumnsGivesEveryRowOncePerPass)
{
    insertLastNames({"Cedar", "ash", "Birch"});
    shellLines(path_, "INSERT INTO \"Add\" (LastName, Memo) VALUES ('Beech', CAST(x'41ff42' AS TEXT)), (NULL, 7);");
    auto view = openView();
    view->addNew();
    view->update(rowWith("LastName", "Alder"));  // appended, stays last
    // By pass, the rows met in the file's order, as last name/memo; the
    // first pass needs again the rows whose last name is given.
    const auto scan = [&](const QStringList& needed) {
        std::vector<QStringList> met(2);
        std::vector<int> places;
        view->scanColumns({"Memo", "lastname"}, 2, [&](int pass, int index, const std::string_view* values) {
            const QString last = QString::fromLatin1(values[1].data(), qsizetype(values[1].size()));
            met[static_cast<std::size_t>(pass)]
                << last + '/' + QString::fromLatin1(values[0].data(), qsizetype(values[0].size()));
            places.push_back(index);
            return needed.contains(last);
        });
        return std::make_pair(met, places);
    };
    const QStringList all{"Cedar/1",
                          "ash/2",
                          "Birch/3",
                          QString::fromLatin1("Beech/A\xff"
                                              "B"),
                          "/7",
                          "Alder/"};
    const QStringList everyone{"Cedar", "ash", "Birch", "Beech", "", "Alder"};
    const auto [twice, places] = scan(everyone);
    EXPECT_EQ(twice, (std::vector<QStringList>{all, all}));
    EXPECT_EQ(places, (std::vector<int>{4, 1, 3, 2, 0, 5, 4, 1, 3, 2, 0, 5}));
    EXPECT_EQ(scan({"Birch"}).first, (std::vector<QStringList>{all, all.mid(2)}));
    EXPECT_EQ(scan({"Alder", "Beech"}).first, (std::vector<QStringList>{all, all.mid(3)}));
    EXPECT_EQ(scan({}).first, (std::vector<QStringList>{all, {}}));

    int taken = 0;
    try {
        view->scanColumns({"LastName"}, 2, [&](int, int, const std::string_view*) {
            if (++taken == 2)
                throw std::runtime_error("given up");
            return true;
        });
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "given up");
    }
    EXPECT_EQ(taken, 2);
    EXPECT_EQ(scan(everyone).first, (std::vector<QStringList>{all, all}));

    // A row another program added since is not the view's; one it deleted
    // is missed, in a later pass too.
    insertLastNames({"Aspen"});
    EXPECT_EQ(scan(everyone).first, (std::vector<QStringList>{all, all}));
    shellLines(path_, "DELETE FROM \"Add\" WHERE LastName = 'Beech';");
    for (const QStringList& needed : {everyone, QStringList{"Birch"}}) {
        try {
            scan(needed);
            ADD_FAILURE() << "no error";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.message(), "A record has been deleted by another program.");
        }
    }
}

TEST_F(BookEngine, MovesAndTheBeginningAndEndTests)
{
    insertLastNames({"Ash", "Birch"});
    auto view = openView();
    // Opens on its first row.
    EXPECT_EQ(view->position(), 0);
    EXPECT_TRUE(view->hasCurrent());
    EXPECT_FALSE(view->atBeginning());
    EXPECT_FALSE(view->atEnd());

    view->movePrevious();
    EXPECT_EQ(view->position(), -1);
    EXPECT_TRUE(view->atBeginning());
    EXPECT_FALSE(view->atEnd());
    EXPECT_FALSE(view->hasCurrent());
    expectNoCurrent([&] { view->movePrevious(); });
    expectNoCurrent([&] { view->currentValues(); });

    view->moveNext();
    EXPECT_EQ(view->currentValues()[columnIndex("LastName")], "Ash");
    view->moveLast();
    EXPECT_EQ(view->position(), 1);
    view->moveNext();  // past the last row
    EXPECT_EQ(view->position(), 2);
    EXPECT_TRUE(view->atEnd());
    EXPECT_FALSE(view->atBeginning());
    expectNoCurrent([&] { view->moveNext(); });
    view->movePrevious();
    EXPECT_EQ(view->currentValues()[columnIndex("LastName")], "Birch");
}

TEST_F(BookEngine, AnEmptyViewIsAtBothEndsAndRefusesEveryMove)
{
    auto view = openView();
    EXPECT_EQ(view->count(), 0);
    EXPECT_TRUE(view->atBeginning());
    EXPECT_TRUE(view->atEnd());
    EXPECT_FALSE(view->hasCurrent());
    expectNoCurrent([&] { view->moveFirst(); });
    expectNoCurrent([&] { view->moveLast(); });
    expectNoCurrent([&] { view->moveNext(); });
    expectNoCurrent([&] { view->movePrevious(); });
    expectNoCurrent([&] { view->deleteCurrent(); });
    expectNoCurrent([&] { view->update(rowWith("LastName", "Ash")); });
    EXPECT_FALSE(view->findNext("LastName", "*"));
}

TEST_F(BookEngine, APendingRowIsDroppedByCancelAndByAnyMove)
{
    insertLastNames({"Ash", "Birch"});
    auto view = openView();
    view->moveLast();
    view->addNew();
    EXPECT_TRUE(view->isAdding());
    EXPECT_FALSE(view->hasCurrent());
    view->cancelNew();
    EXPECT_EQ(view->currentValues()[columnIndex("LastName")], "Birch");

    view->addNew();
    view->moveFirst();
    EXPECT_FALSE(view->isAdding());
    EXPECT_EQ(view->count(), 2);
    EXPECT_EQ(shellLines(path_, "SELECT count(*) FROM \"Add\";"), QStringList{"2"});
}

// The Search button: from the first entry, find next until nothing is found;
// findLast must end on the same row in one call.
QString searchEndsOn(BookView& view, const QString& column, const QString& pattern)
{
    view.moveFirst();
    view.findLast(column, pattern);
    const QString inOnePass = view.currentValues()[columnIndex("LastName")];
    view.moveFirst();
    while (view.findNext(column, pattern)) {
    }
    const QString stepByStep = view.currentValues()[columnIndex("LastName")];
    EXPECT_EQ(inOnePass, stepByStep) << "findLast and repeated findNext part";
    return stepByStep;
}

TEST_F(BookEngine, SearchEndsOnTheLastMatchOrStaysWhereItStarted)
{
    insertRows({{{"LastName", "Cedarwood"}, {"City", "Reno"}},
                {{"LastName", "Ash"}, {"City", "Boston"}},
                {{"LastName", "O'Neil"}, {"City", "Dover"}},
                {{"LastName", "Cedar"}, {"City", "Bangor"}},
                {{"LastName", "Birch"}}});  // City NULL
    auto view = openView();
    const struct {
        QString column, pattern, endsOn;
    } cases[] = {
        {"LastName", "Cedar*", "Cedarwood"},
        {"LastName", "Cedar", "Cedar"},
        {"LastName", "cedar", "Cedar"},
        {"LastName", "Oak", "Ash"},  // no match: the first entry stays
        {"LastName", "Ash", "Ash"},  // a match on the first entry only
        {"LastName", "O'Neil", "O'Neil"},  // a quote is part of the pattern
        {"LastName", "[ab]*", "Birch"},
        {"City", "B*", "Cedar"},
        {"City", "", "Birch"},  // the empty pattern finds NULL, as empty text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.column + " " + c.pattern).toStdString());
        EXPECT_EQ(searchEndsOn(*view, c.column, c.pattern), c.endsOn);
    }
}

TEST_F(BookEngine, FindNextStartsAfterTheCurrentRowAndKeepsThePositionWhenNothingFollows)
{
    insertLastNames({"Ash", "Birch", "Ash"});
    auto view = openView();  // Ash/1, Ash/3, Birch/2
    view->movePrevious();  // at the beginning: the first row counts
    EXPECT_TRUE(view->findNext("LastName", "Ash"));
    EXPECT_EQ(view->position(), 0);
    EXPECT_TRUE(view->findNext("LastName", "Ash"));
    EXPECT_EQ(view->position(), 1);
    EXPECT_FALSE(view->findNext("LastName", "Ash"));
    EXPECT_EQ(view->position(), 1);
    EXPECT_TRUE(view->hasCurrent());
}

TEST_F(BookEngine, FindLastLooksOnlyAfterTheCurrentRow)
{
    insertLastNames({"Ash", "Birch", "Ash", "Cedar", "Ash"});
    auto view = openView();  // Ash/1, Ash/3, Ash/5, Birch/2, Cedar/4
    const struct {
        const char* name;
        std::function<void(BookView&)> placeView;
        QString pattern;
        bool found;
        int endsAt;
    } cases[] = {
        {"from the beginning the first row counts",
         [](BookView& v) {
             v.moveFirst();
             v.movePrevious();
         },
         "Ash", true, 2},
        {"from the first row", [](BookView& v) { v.moveFirst(); }, "Ash", true, 2},
        {"a match only before the current row", [](BookView& v) { v.moveLast(); }, "Ash", false, 4},
        {"the current row itself does not count",
         [](BookView& v) {
             v.moveFirst();
             v.moveNext();
             v.moveNext();
         },
         "Ash", false, 2},
        {"from a row in the middle",
         [](BookView& v) {
             v.moveFirst();
             v.moveNext();
         },
         "[ac]*", true, 4},
        {"from the end",
         [](BookView& v) {
             v.moveLast();
             v.moveNext();
         },
         "*", false, 5},
        // After a delete the row that followed sits at the deleted row's place
        // and counts, as it does for findNext.
        {"after a delete",
         [](BookView& v) {
             v.moveFirst();
             v.moveNext();
             v.deleteCurrent();
         },
         "Ash", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shellLines(path_, "DELETE FROM \"Add\";");
        insertLastNames({"Ash", "Birch", "Ash", "Cedar", "Ash"});
        view = openView();
        c.placeView(*view);
        EXPECT_EQ(view->findLast("LastName", c.pattern), c.found);
        EXPECT_EQ(view->position(), c.endsAt);
    }
}

TEST_F(BookEngine, SearchSeesChangesMadeThroughTheViewAndByOtherPrograms)
{
    insertLastNames({"Ash", "Birch", "Cedar"});
    auto view = openView();
    EXPECT_EQ(searchEndsOn(*view, "LastName", "Birch"), "Birch");

    QStringList values = view->currentValues();
    values[columnIndex("LastName")] = "Elm";
    view->update(values);
    EXPECT_EQ(searchEndsOn(*view, "LastName", "Birch"), "Ash");

    shellLines(path_, "UPDATE \"Add\" SET LastName = 'Birch' WHERE LastName = 'Cedar';");
    EXPECT_EQ(searchEndsOn(*view, "LastName", "Birch"), "Birch");
}

// A column the view is not sorted by has its distinct values learnt by its
// first search; every later search must still see each change, whoever made
// it, and the rows the view holds only.
TEST_F(BookEngine, SearchOfAnotherColumnSeesEveryChange)
{
    insertRows({{{"LastName", "Ash"}, {"City", "Boston"}},
                {{"LastName", "Birch"}, {"City", "Dover"}},
                {{"LastName", "Cedar"}, {"City", "Bangor"}},
                {{"LastName", "Elm"}}});  // City NULL
    auto view = openView();
    EXPECT_EQ(searchEndsOn(*view, "City", "B*"), "Cedar");
    EXPECT_EQ(searchEndsOn(*view, "City", "b*"), "Cedar");  // the learnt values, matched again
    EXPECT_EQ(searchEndsOn(*view, "City", ""), "Elm");

    view->moveFirst();
    view->moveNext();
    view->moveNext();  // Cedar
    QStringList values = view->currentValues();
    values[columnIndex("City")] = "Salem";
    view->update(values);
    EXPECT_EQ(searchEndsOn(*view, "City", "B*"), "Ash");

    shellLines(path_, "UPDATE \"Add\" SET City = 'Bath' WHERE LastName = 'Birch';");
    EXPECT_EQ(searchEndsOn(*view, "City", "B*"), "Birch");
    // A row another program adds is not in the view; one it deletes is gone.
    shellLines(path_, "INSERT INTO \"Add\" (LastName, City) VALUES ('Fir', 'Boston');");
    EXPECT_EQ(searchEndsOn(*view, "City", "B*"), "Birch");
    shellLines(path_, "DELETE FROM \"Add\" WHERE LastName = 'Birch';");
    EXPECT_EQ(searchEndsOn(*view, "City", "Bath"), "Ash");
    EXPECT_EQ(searchEndsOn(*view, "City", "Boston"), "Ash");
}

// A search of the sort column matches the values the view kept when it was
// sorted, and one of another column the values its first search learnt:
// neither scans the table again (no row is seen inside the engine) while
// the book is unchanged, whatever was searched in between.
TEST_F(BookEngine, SearchesKeepWhatTheyLearntUntilTheBookChanges)
{
    insertRows({{{"LastName", "Ash"}, {"City", "Boston"}},
                {{"LastName", "Birch"}, {"City", "Dover"}},
                {{"LastName", "Ash"}, {"City", "Bangor"}},
                {{"LastName", "Cedar"}, {"City", "Bath"}}});
    auto view = openView();  // Ash/Boston, Ash/Bangor, Birch/Dover, Cedar/Bath
    const struct {
        const char* change;  // SQL run by another program first
        const char* column;
        const char* pattern;
        std::uint64_t rowsSeen;
        const char* endsOn;
    } steps[] = {
        {nullptr, "LastName", "B*", 0, "Birch"},
        {nullptr, "City", "B*", 4, "Cedar"},  // the first search of City scans
        {nullptr, "LastName", "A*", 0, "Ash"},
        {nullptr, "City", "D*", 0, "Birch"},
        {"UPDATE \"Add\" SET LastName = 'Beech' WHERE LastName = 'Birch';", "LastName", "B*", 4, "Beech"},
        {nullptr, "LastName", "C*", 0, "Cedar"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(step.column, step.pattern).toStdString());
        if (step.change)
            shellLines(path_, step.change);
        const std::uint64_t before = qel::detail::rowsSeen;
        view->moveFirst();
        view->findLast(step.column, step.pattern);
        EXPECT_EQ(qel::detail::rowsSeen - before, step.rowsSeen);
        EXPECT_EQ(view->currentValues()[columnIndex("LastName")], step.endsOn);
    }
}

// The values learnt are told apart by their bytes, however alike: the same
// first and last eight bytes, the same length, one a prefix of another,
// short ones of every length, an empty one and NULL.
TEST_F(BookEngine, LearntValuesThatDifferOnlyInTheMiddleStayApart)
{
    const char* const addresses[] = {"Springfield Northside",
                                     "Springfield Southside",
                                     "Springfield Nort",
                                     "Springfield Northsid",
                                     "Springfield Northside ",
                                     "Spri",
                                     "Spr",
                                     "Sp",
                                     "S",
                                     "Sprin",
                                     "Springf",
                                     "Springfi",
                                     "Springfie",
                                     "",
                                     "Springfield Xorthside"};
    std::vector<std::vector<std::pair<QString, QString>>> rows;
    int n = 0;
    for (int round = 0; round < 3; ++round)
        for (const char* address : addresses)
            rows.push_back(
                {{"LastName", QStringLiteral("N%1").arg(n++, 2, 10, QLatin1Char('0'))}, {"Address", address}});
    rows.push_back({{"LastName", "Zed"}});  // Address NULL
    insertRows(rows);
    auto view = openView();
    const struct {
        const char* pattern;
        const char* endsOn;
    } cases[] = {
        {"Springfield Northside", "N30"},
        {"Springfield Southside", "N31"},
        {"Springfield Nort", "N32"},
        {"Springfield Northsid", "N33"},
        {"Springfield Northside ", "N34"},
        {"Spri", "N35"},
        {"Spr", "N36"},
        {"Sp", "N37"},
        {"S", "N38"},
        {"Sprin", "N39"},
        {"Springf", "N40"},
        {"Springfi", "N41"},
        {"Springfie", "N42"},
        {"", "Zed"},
        {"Springfield Xorthside", "N44"},
        {"*Northside", "N30"},
        {"*North*", "N34"},
        {"Spring*", "N44"},
    };
    // The first search learns; the rest match the learnt values.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.pattern);
            EXPECT_EQ(searchEndsOn(*view, "Address", c.pattern), c.endsOn);
        }
    }
}

// A first search may take the rows' ids from the view rather than the table
// while the two hold the same rows; a row the view has let go (as if another
// program had deleted it) breaks that, and the search must still give each
// row its own value.
TEST_F(BookEngine, SearchAfterTheViewLetARowGoKeepsEachRowsValue)
{
    insertRows({{{"LastName", "Ash"}, {"City", "Boston"}},
                {{"LastName", "Birch"}, {"City", "Dover"}},
                {{"LastName", "Cedar"}, {"City", "Bangor"}},
                {{"LastName", "Elm"}, {"City", "Bath"}}});
    auto view = openView();
    view->forgetRow(1);  // Birch, still in the file
    EXPECT_EQ(searchEndsOn(*view, "City", "Bangor"), "Cedar");
    EXPECT_EQ(searchEndsOn(*view, "City", "B*"), "Elm");
    EXPECT_EQ(searchEndsOn(*view, "City", "Boston"), "Ash");
    view->moveFirst();
    EXPECT_FALSE(view->findLast("City", "Dover"));
    EXPECT_EQ(view->count(), 3);
}

// A first search that reads no ids tells each row by its place in the scan:
// ids from 1 on, from further on (the first rows deleted) and with gaps
// (rows deleted between) must each give every row its own value, whether
// the column is learnt (City) or turns out mostly distinct (Address): the
// rows found are those the general match finds, by a first search and by
// one after it, stepping with findNext or in one pass with findLast.
TEST_F(BookEngine, FirstSearchGivesEachRowItsValueWhateverTheRowIds)
{
    shellLines(path_,
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9000) "
               "INSERT INTO \"Add\" (LastName, City, Address) SELECT printf('N%05d', i), "
               "CASE i % 7 WHEN 0 THEN 'Zurich' WHEN 1 THEN 'Zürich' WHEN 2 THEN 'salem' WHEN 3 THEN 'Salem' "
               "WHEN 4 THEN '' WHEN 5 THEN 'Boston' ELSE 'Bath' END || CASE WHEN i % 1000 = 999 THEN ' East' ELSE '' "
               "END, printf('%d Oak Street', i) FROM n;");
    const struct {
        const char* ids;
        const char* deleteSql;
    } shapes[] = {
        {"1 to 9000", nullptr},
        {"501 to 9000", "DELETE FROM \"Add\" WHERE rowid <= 500;"},
        {"every third gone", "DELETE FROM \"Add\" WHERE rowid % 3 = 0;"},
        {"the last rows gone", "DELETE FROM \"Add\" WHERE rowid > 8990;"},
    };
    const struct {
        const char* column;
        const char* pattern;
    } searches[] = {
        {"City", "Z*"},
        {"City", "*rich"},
        {"City", "s*"},
        {"City", ""},
        {"City", "* East"},
        {"City", "Nowhere"},
        {"Address", "59?? Oak*"},
        {"Address", "*7 oak street"},
        {"Address", "1 Oak Street"},
        {"Address", "*99 Oak*"},
        {"Address", "Elm*"},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.ids);
        if (shape.deleteSql)
            shellLines(path_, shape.deleteSql);
        std::vector<QStringList> rows;
        auto view = openView();
        view->readAll([&](int index, const QStringList& values) {
            rows.resize(std::max(rows.size(), static_cast<std::size_t>(index + 1)));
            rows[static_cast<std::size_t>(index)] = values;
        });
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(view->count()));
        // The rows findNext steps through from the beginning.
        const auto stepped = [](BookView& v, const char* column, const char* pattern) {
            std::vector<int> found;
            v.moveFirst();
            v.movePrevious();
            while (v.findNext(column, pattern))
                found.push_back(v.position());
            return found;
        };
        for (const auto& c : searches) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.column, c.pattern).toStdString());
            std::vector<int> expected;
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (qel::matchesPattern(rows[i][columnIndex(c.column)], c.pattern))
                    expected.push_back(static_cast<int>(i));
            // From the first row, findLast ends on the last match after it.
            const int last = !expected.empty() && expected.back() > 0 ? expected.back() : 0;
            view = openView();
            view->moveFirst();
            EXPECT_EQ(view->findLast(c.column, c.pattern), last > 0) << "first search";
            EXPECT_EQ(view->position(), last) << "first search";
            EXPECT_EQ(stepped(*view, c.column, c.pattern), expected) << "a search after the first";
            view = openView();
            EXPECT_EQ(stepped(*view, c.column, c.pattern), expected) << "first search";
            view->moveFirst();
            EXPECT_EQ(view->findLast(c.column, c.pattern), last > 0) << "a search after the first";
            EXPECT_EQ(view->position(), last) << "a search after the first";
        }
    }
}

// Mostly distinct values are not worth learning, row ids far apart cannot
// index them: both are searched by a scan, with the same results.
TEST_F(BookEngine, SearchOfManyDistinctValuesOrScatteredRowIds)
{
    shellLines(path_,
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
               "INSERT INTO \"Add\" (LastName, Address) SELECT printf('N%05d', i), printf('%d Oak Street', i) "
               "FROM n;");
    auto view = openView();
    EXPECT_EQ(searchEndsOn(*view, "Address", "59?? Oak*"), "N05999");
    EXPECT_EQ(searchEndsOn(*view, "Address", "*7 oak street"), "N05997");
    shellLines(path_, "UPDATE \"Add\" SET Address = '1 Elm Road' WHERE LastName = 'N05998';");
    EXPECT_EQ(searchEndsOn(*view, "Address", "* Elm *"), "N05998");

    shellLines(path_,
               "DELETE FROM \"Add\"; INSERT INTO \"Add\" (rowid, LastName, City) VALUES "
               "(3, 'Ash', 'Boston'), (4000000000, 'Birch', 'Bangor'), (-7, 'Cedar', 'Dover');");
    view = openView();
    EXPECT_EQ(searchEndsOn(*view, "City", "B*"), "Birch");
    EXPECT_EQ(searchEndsOn(*view, "City", "Dover"), "Cedar");

    // An empty value first: the values learnt start with nothing at all.
    shellLines(path_,
               "DELETE FROM \"Add\"; INSERT INTO \"Add\" (LastName, City) VALUES ('Ash', ''), ('Birch', ''), "
               "('Cedar', 'Bath');");
    view = openView();
    EXPECT_EQ(searchEndsOn(*view, "City", ""), "Birch");
    EXPECT_EQ(searchEndsOn(*view, "City", "Bath"), "Cedar");
}

TEST_F(BookEngine, FindNextRefusesABadPatternOrColumnAndStaysPut)
{
    insertLastNames({"Ash", "Birch"});
    auto view = openView();
    view->moveLast();
    const struct {
        QString column, pattern, message;
    } cases[] = {
        {"LastName", "[abc", "The search pattern has a '[' without a closing ']'."},
        {"Nickname", "*", "The view has no column \"Nickname\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        for (auto find : {&BookView::findNext, &BookView::findLast}) {
            try {
                ((*view).*find)(c.column, c.pattern);
                ADD_FAILURE() << "accepted";
            } catch (const EngineError& e) {
                EXPECT_EQ(e.kind(), EngineFailure::Other);
                EXPECT_EQ(e.message(), c.message);
            }
            EXPECT_EQ(view->position(), 1);
        }
    }
}

}  // namespace

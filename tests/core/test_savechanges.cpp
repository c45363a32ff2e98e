// What a save writes: only the values the user changed, so that whatever the
// book holds elsewhere stays as it is; and how it says that it cannot write.
#include "core/book/bookschema.h"
#include "core/book/booksession.h"
#include "support/books.h"
#include "support/readonly.h"
#include "support/sessionfixture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace qel;

namespace {

class SaveChangesTest : public test::SessionFixture {
protected:
    // What a save of the entry as typed now reports; empty when it saved.
    QString saveFailure()
    {
        try {
            session.update();
        } catch (const EngineError& e) {
            return e.message();
        }
        return {};
    }
};

TEST_F(SaveChangesTest, UntouchedColumnsKeepTheirStoredBytes)
{
    test::makeBook(path, {{{"LastName", "Ash"}, {"City", "Rome"}}});
    // Written by another program: invalid UTF-8, a BLOB, a NULL, CR LF.
    shell("UPDATE \"Add\" SET FirstName = CAST(X'41FF42' AS TEXT), Address = X'0102', Memo = NULL, "
          "Email = 'a' || char(13, 10) || 'b';");
    session.open(path, "LastName");
    form.entry.city = "Utica";
    EXPECT_EQ(saveFailure(), "");
    EXPECT_EQ(shell("SELECT hex(FirstName), typeof(Address), hex(Address), Memo IS NULL, hex(Email), City "
                    "FROM \"Add\";"),
              "41FF42|blob|0102|1|610D0A62|Utica\n");
}

// A book made by another program may give a column another type, so that a
// text written there is stored as a number: saving the entry again is still
// no change by another program.
TEST_F(SaveChangesTest, SavingAgainAfterTheEngineConvertedAValueIsNoConflict)
{
    QStringList columns;
    for (const QString& c : bookColumnNames())
        columns << (c == "Zip" ? "Zip INTEGER" : c + " TEXT");
    shell("CREATE TABLE \"Add\" (" + columns.join(", ") + "); INSERT INTO \"Add\" (LastName) VALUES ('Ash');");
    session.open(path, "LastName");
    for (const char* zip : {"12207", "14201"}) {
        form.entry.zip = zip;
        EXPECT_EQ(saveFailure(), "") << zip;
        EXPECT_EQ(shell("SELECT typeof(Zip), Zip FROM \"Add\";"), QStringLiteral("integer|%1\n").arg(zip));
    }
}

// A value stored longer than its column (by another program) does not stop
// the save of another field; the value the user changed is the one named.
TEST_F(SaveChangesTest, ARefusedValueIsNamedByTheFieldTheUserChanged)
{
    test::makeBook(path, {{{"LastName", "Ash"}}});
    shell("PRAGMA ignore_check_constraints = ON; UPDATE \"Add\" SET FirstName = 'Bartholomew Alexander Jr';");
    session.open(path, "LastName");
    form.entry.city = "Utica";
    EXPECT_EQ(saveFailure(), "");
    form.entry.zip = "12345678901";
    EXPECT_EQ(saveFailure(), "Zip can hold at most 10 characters; the value is longer.");
    form.entry.zip = "12207";
    form.entry.firstName = "Bartholomew Alexander";
    EXPECT_EQ(saveFailure(), "FirstName can hold at most 20 characters; the value is longer.");
    EXPECT_EQ(shell("SELECT FirstName, City, Zip FROM \"Add\";"), "Bartholomew Alexander Jr|Utica|\n");
}

TEST_F(SaveChangesTest, ABookThatCannotBeWrittenIsNamedReadOnly)
{
    test::makeBook(path, {{{"LastName", "Ash"}}});
    test::makeBook(dir.filePath("writable.qel"), {});
    session.open(dir.filePath("writable.qel"), "LastName");
    EXPECT_FALSE(session.database()->isReadOnly());
    session.close();
    if (!test::makeFolderReadOnly(dir.path()))
        GTEST_SKIP() << "the folder cannot be made read-only here";
    session.open(path, "LastName");
    EXPECT_TRUE(session.database()->isReadOnly());
    form.entry.city = "Utica";
    EXPECT_EQ(saveFailure(), "The book " + path + " is read-only: changes to it cannot be saved.");
    EXPECT_EQ(form.entry.city, "Utica");
    session.close();
    test::makeFolderWritable(dir.path());
}

TEST_F(SaveChangesTest, ABookWhoseFileVanishedIsNamedAsGone)
{
    test::makeBook(path, {{{"LastName", "Ash"}}});
    session.open(path, "LastName");
    ASSERT_TRUE(QFile::remove(path));
    form.entry.city = "Utica";
    EXPECT_EQ(saveFailure(), "The book " + path + " is gone: its file was moved or deleted while it was open.");
    EXPECT_EQ(form.entry.city, "Utica");
}

}  // namespace

// Two programs on one book: this one's session and another real process
// saving into the same entry.
#include "core/book/booksession.h"
#include "support/books.h"
#include "support/sessionfixture.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace qel;

namespace {

class TwoProgramsTest : public test::SessionFixture {
protected:
    // The other program, started; it runs on while the caller waits.
    void startWriter(QProcess& writer, const QString& column, const QString& value, int count)
    {
        writer.start(QStringLiteral(QEL_BOOK_WRITER), {path, "Ash", column, value, QString::number(count)});
        ASSERT_TRUE(writer.waitForStarted(10000));
    }
    void expectSaved(QProcess& writer, int count)
    {
        ASSERT_TRUE(writer.waitForFinished(120000));
        EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
        EXPECT_EQ(writer.readAllStandardOutput(), QByteArray("saved ") + QByteArray::number(count) + "\n");
    }
    // Saving throws ChangedElsewhere naming these columns.
    void expectSaveRefused(const QStringList& columns, const QString& message)
    {
        try {
            session.update();
            ADD_FAILURE() << "the save went through";
        } catch (const ChangedElsewhere& e) {
            EXPECT_EQ(e.columns(), columns);
            EXPECT_EQ(e.message(), message);
        }
    }
};

TEST_F(TwoProgramsTest, ASaveNeverUndoesAnotherProgramsSave)
{
    test::makeBook(path, {{{"LastName", "Ash"}, {"City", "Rome"}, {"Zip", "00100"}}});
    session.open(path, "LastName");
    ASSERT_EQ(form.entry.city, "Rome");

    // The other program changes City; this one then changes Zip only. The
    // entry is no longer what was shown: nothing is saved, the other
    // program's City is shown beside what was typed, and saving again keeps
    // both.
    QProcess writer;
    startWriter(writer, "City", "Albany", 1);
    expectSaved(writer, 1);
    form.entry.zip = "12207";
    const QString cityChanged =
        QStringLiteral("Another program has changed City of this entry since it was shown, so nothing was saved.");
    expectSaveRefused(QStringList{"City"}, cityChanged);
    EXPECT_EQ(shell("SELECT City, Zip FROM \"Add\";"), "Albany|00100\n");
    EXPECT_EQ(form.entry.city, "Albany");
    EXPECT_EQ(form.entry.zip, "12207");
    session.update();
    EXPECT_EQ(shell("SELECT City, Zip FROM \"Add\";"), "Albany|12207\n");

    // Both change City: nothing is saved, and what was typed stays.
    QProcess paris;
    startWriter(paris, "City", "Paris", 1);
    expectSaved(paris, 1);
    form.entry.city = "Utica";
    expectSaveRefused(QStringList{"City"}, cityChanged);
    EXPECT_EQ(shell("SELECT City, Zip FROM \"Add\";"), "Paris|12207\n");
    EXPECT_EQ(form.entry.city, "Utica");
    // Saving again is the user's word: it writes what was typed.
    session.update();
    EXPECT_EQ(shell("SELECT City, Zip FROM \"Add\";"), "Utica|12207\n");

    // Or the user asks for the other program's values instead.
    QProcess again;
    startWriter(again, "City", "Troy", 1);
    expectSaved(again, 1);
    form.entry.city = "Oslo";
    EXPECT_THROW(session.update(), ChangedElsewhere);
    session.showCurrent();
    EXPECT_EQ(form.entry.city, "Troy");
    EXPECT_EQ(form.entry.zip, "12207");
    EXPECT_FALSE(session.isChanged());
}

// Two programs saving as fast as they can: each waits for the other's short
// transactions and never gives up with "in use".
TEST_F(TwoProgramsTest, TwoBusyWritersBothSaveEverything)
{
    test::makeBook(path, {{{"LastName", "Ash"}}});
    const int count = 500;
    QProcess cities;
    QProcess zips;
    startWriter(cities, "City", "c", count);
    startWriter(zips, "Zip", "z", count);
    expectSaved(cities, count);
    expectSaved(zips, count);
    EXPECT_EQ(shell("SELECT City, Zip FROM \"Add\";"), "c499|z499\n");
}

// The other program deletes the entry shown, the one added last, and adds
// another, which SQLite gives the same row id: neither a save nor a delete of
// what was shown touches the new entry, and nothing typed is lost.
TEST_F(TwoProgramsTest, AnEntryUnderTheRowIdOfADeletedOneIsNeitherSavedIntoNorDeleted)
{
    const QString rows = "SELECT rowid, LastName, FirstName, City, Memo FROM \"Add\" ORDER BY rowid;";
    const QString replaced = "1|Ash|||\n2|Cedar|||\n";
    const QStringList differ = {"FirstName", "LastName", "City"};
    enum class Act {
        Save,
        Delete,
        DeleteTyped
    };
    for (const Act act : {Act::Save, Act::Delete, Act::DeleteTyped}) {
        SCOPED_TRACE(static_cast<int>(act));
        const QString book = dir.filePath(QStringLiteral("book%1.qel").arg(static_cast<int>(act)));
        test::makeBook(book, {{{"LastName", "Ash"}}, {{"LastName", "Birch"}, {"FirstName", "Bea"}, {"City", "Utica"}}});
        session.open(book, "LastName");
        session.moveLast();
        ASSERT_EQ(form.entry.lastName, "Birch");
        QProcess other;
        other.start(QStringLiteral(QEL_BOOK_WRITER), {book, "Birch", "--replace", "Cedar"});
        ASSERT_TRUE(other.waitForFinished(20000));
        ASSERT_EQ(other.readAllStandardOutput(), "replaced\n") << other.readAllStandardError().toStdString();
        ASSERT_EQ(test::sqliteShell(book, rows), replaced);  // the same row id, another entry

        if (act != Act::Delete)
            form.entry.memo = "call back";
        try {
            if (act == Act::Save)
                session.update();
            else
                session.deleteCurrent();
            ADD_FAILURE() << "the new entry was written to";
        } catch (const ChangedElsewhere& e) {
            EXPECT_EQ(act, Act::Save);
            EXPECT_EQ(e.columns(), differ);
            EXPECT_EQ(e.message(),
                      "Another program has changed FirstName, LastName, City of this entry since it was shown, so "
                      "nothing was saved.");
        } catch (const DeleteRefused& e) {
            EXPECT_NE(act, Act::Save);
            EXPECT_EQ(e.columns(), differ);
            EXPECT_EQ(e.message(),
                      "Another program has changed FirstName, LastName, City of this entry since it was shown, so "
                      "it was not deleted.");
        }
        EXPECT_EQ(test::sqliteShell(book, rows), replaced);
        // What was typed stays; the other boxes show the entry as it is now,
        // except while a delete would drop what was typed.
        const bool typed = act != Act::Delete;
        EXPECT_EQ(form.entry.memo, typed ? "call back" : "");
        EXPECT_EQ(form.entry.lastName, act == Act::DeleteTyped ? "Birch" : "Cedar");
        EXPECT_EQ(session.isChanged(), typed);
        if (act == Act::Delete) {
            // Seen, it may be deleted.
            session.deleteCurrent();
            EXPECT_EQ(test::sqliteShell(book, rows), "1|Ash|||\n");
        }
        session.close();
    }
}

}  // namespace

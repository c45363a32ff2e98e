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
};

TEST_F(TwoProgramsTest, ASaveNeverUndoesAnotherProgramsSave)
{
    test::makeBook(path, {{{"LastName", "Ash"}, {"City", "Rome"}, {"Zip", "00100"}}});
    session.open(path, "LastName");
    ASSERT_EQ(form.entry.city, "Rome");

    // The other program changes City; this one then changes Zip only.
    QProcess writer;
    startWriter(writer, "City", "Albany", 1);
    expectSaved(writer, 1);
    form.entry.zip = "12207";
    session.update();
    EXPECT_EQ(shell("SELECT City, Zip FROM \"Add\";"), "Albany|12207\n");

    // Both change City: nothing is saved, and what was typed stays.
    form.entry.city = "Utica";
    try {
        session.update();
        ADD_FAILURE() << "the save went through";
    } catch (const ChangedElsewhere& e) {
        EXPECT_EQ(e.columns(), QStringList{"City"});
        EXPECT_EQ(e.message(),
                  "Another program has changed City of this entry since it was shown, so nothing was "
                  "saved.");
    }
    EXPECT_EQ(shell("SELECT City, Zip FROM \"Add\";"), "Albany|12207\n");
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

}  // namespace

// Another real program changes the entry shown in the main window: a save
// never undoes what it wrote, and the user decides what becomes of the
// values both changed.
#include "support/mainfixture.h"

#include <QProcess>

using namespace qel;
using namespace qel::test;

namespace {

class ChangedElsewhereTest : public MainFixture {
protected:
    // The other program sets a column of Ash's entry and ends.
    void otherProgramSets(const QString& column, const QString& value)
    {
        QProcess writer;
        writer.start(QStringLiteral(QEL_BOOK_WRITER), {bookPath(), "Ash", column, value, "1"});
        ASSERT_TRUE(writer.waitForFinished(20000));
        ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    }
    // The question of a save that found the entry changed in these columns.
    static ShownBox asked(const QString& columns)
    {
        return question("Update Entry",
                        "Another program has changed " + columns
                            + " of this entry since it was shown, so nothing was saved.\n\nKeep what you typed? Yes "
                              "keeps it in the boxes, and saving again writes it over the other program's values. No "
                              "shows the other program's values.");
    }
};

TEST_F(ChangedElsewhereTest, UpdateEntryAsksAndKeepsOrShowsTheOtherProgramsValues)
{
    openEntries({{{"LastName", "Ash"}, {"City", "Rome"}, {"Zip", "00100"}}});
    ASSERT_EQ(ui.FldCity->text(), "Rome");

    // Different fields: the entry is not what was shown, so the user is
    // asked all the same. Yes shows the other program's City beside what was
    // typed, and saving again keeps both.
    otherProgramSets("City", "Albany");
    ui.FldZip->setText("12207");
    dialogs.answers = {BoxAnswer::Yes};
    ui.menu12->trigger();
    EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{asked("City")});
    EXPECT_EQ(ui.FldCity->text(), "Albany");
    EXPECT_EQ(ui.FldZip->text(), "12207");
    EXPECT_EQ(shell("SELECT City, Zip FROM \"Add\";"), "Albany|00100\n");
    dialogs.boxes.clear();
    ui.menu12->trigger();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(shell("SELECT City, Zip FROM \"Add\";"), "Albany|12207\n");

    // The same field, Yes: what was typed stays, and the next save writes it.
    otherProgramSets("City", "Paris");
    ui.FldCity->setText("Utica");
    dialogs.answers = {BoxAnswer::Yes};
    dialogs.boxes.clear();
    ui.menu12->trigger();
    EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{asked("City")});
    EXPECT_EQ(ui.FldCity->text(), "Utica");
    EXPECT_EQ(shell("SELECT City FROM \"Add\";"), "Paris\n");
    dialogs.boxes.clear();
    ui.menu12->trigger();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(shell("SELECT City FROM \"Add\";"), "Utica\n");

    // No: the other program's values are shown, and nothing is written.
    otherProgramSets("City", "Troy");
    otherProgramSets("Zip", "12208");
    ui.FldCity->setText("Oslo");
    dialogs.answers = {BoxAnswer::No};
    dialogs.boxes.clear();
    ui.menu12->trigger();
    EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{asked("City, Zip")});
    EXPECT_EQ(ui.FldCity->text(), "Troy");
    EXPECT_EQ(ui.FldZip->text(), "12208");
    EXPECT_EQ(shell("SELECT City FROM \"Add\";"), "Troy\n");
}

// The boxes showing the other program's values set off no save of their own:
// a phone type shown is saved at once in a book without a path, and would
// write what was typed before the user is asked.
TEST_F(ChangedElsewhereTest, ShowingTheOtherProgramsValuesSavesNothing)
{
    openEntries({{{"LastName", "Ash"}, {"City", "Rome"}, {"HPPC1", "0"}}});
    ui.FileNm->setText("File: ");
    otherProgramSets("HPPC1", "2");
    ui.FldCity->setText("Utica");
    dialogs.answers = {BoxAnswer::Yes};
    ui.menu12->trigger();
    EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{asked("HPPC1")});
    EXPECT_EQ(shell("SELECT City, HPPC1 FROM \"Add\";"), "Rome|2\n");
    EXPECT_EQ(ui.OptBox1->text(), "2");
    EXPECT_TRUE(ui.RadioPhone1_1->isChecked());
    EXPECT_EQ(ui.FldCity->text(), "Utica");
}

}  // namespace

namespace {

// Another program deletes the entry the user is changing: every move would
// try the same save again, so the user may keep what was typed as a new
// entry, and nothing typed is lost either way.
TEST_F(ChangedElsewhereTest, WhatWasTypedIntoAnEntryAnotherProgramDeletedCanBeAddedAsANewEntry)
{
    openEntries({{{"LastName", "Ash"}, {"City", "Rome"}}, {{"LastName", "Birch"}, {"City", "Utica"}}});
    ASSERT_EQ(ui.FldLastName->text(), "Ash");
    shell("DELETE FROM \"Add\" WHERE LastName = 'Ash';");
    const QString deleted = QStringLiteral(
        "Another program has deleted this entry, so what you typed was not saved.\n\nAdd it to the book as a new "
        "entry? No keeps it in the boxes.");
    const QString tooLong(21, QLatin1Char('c'));
    const struct {
        QString city;
        BoxAnswer answer;
        std::vector<ShownBox> boxes;
        QString stored;
    } cases[] = {
        {"Troy", BoxAnswer::No, {question("Find/Search", deleted)}, "Birch|Utica\n"},
        {tooLong,
         BoxAnswer::Yes,
         {question("Find/Search", deleted),
          notice("Find/Search",
                 "The search could not be done: City can hold at most 20 characters; the value is "
                 "longer.")},
         "Birch|Utica\n"},
        {"Troy", BoxAnswer::Yes, {question("Find/Search", deleted)}, "Birch|Utica\nAsh|Troy\n"},
    };
    for (const auto& c : cases) {
        ui.FldCity->setText(c.city);
        dialogs.boxes.clear();
        dialogs.answers = {c.answer};
        ui.SearchBut->click();
        EXPECT_EQ(dialogs.boxes, c.boxes) << c.city.toStdString();
        EXPECT_EQ(ui.FldLastName->text(), "Ash");
        EXPECT_EQ(ui.FldCity->text(), c.city);
        EXPECT_EQ(shell("SELECT LastName, City FROM \"Add\" ORDER BY rowid;"), c.stored);
    }
    // The entry is the book's again: the search runs, and what is shown from
    // now on is saved into the new entry.
    dialogs.boxes.clear();
    ui.FldCity->setText("Oslo");
    ui.SearchBut->click();
    EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{notice("Find/Search", "Entire Address Book Searched")});
    EXPECT_EQ(shell("SELECT LastName, City FROM \"Add\" ORDER BY rowid;"), "Birch|Utica\nAsh|Oslo\n");
}

}  // namespace

namespace {

// Another real program deletes the entry shown, the one added last, and adds
// another, which SQLite gives the same row id. Neither Update Entry nor Delete
// touches the new entry: the one asks, the other refuses, naming what differs.
class ReusedRowIdTest : public ChangedElsewhereTest {
protected:
    void SetUp() override
    {
        openEntries({{{"LastName", "Birch"}}, {{"LastName", "Ash"}, {"FirstName", "Anna"}, {"Zip", "00100"}}});
        ASSERT_EQ(ui.FldLastName->text(), "Ash");
        QProcess other;
        other.start(QStringLiteral(QEL_BOOK_WRITER), {bookPath(), "Ash", "--replace", "Cedar"});
        ASSERT_TRUE(other.waitForFinished(20000));
        ASSERT_EQ(other.readAllStandardOutput(), "replaced\n") << other.readAllStandardError().toStdString();
        ASSERT_EQ(shell(rows), replaced);
    }
    const QString rows = "SELECT rowid, FirstName, LastName, Zip, Memo FROM \"Add\" ORDER BY rowid;";
    const QString replaced = "1||Birch||\n2||Cedar||\n";
};

TEST_F(ReusedRowIdTest, UpdateEntryAsksAndNoShowsTheNewEntryUntouched)
{
    ui.FldNotes->setPlainText("call back");
    dialogs.answers = {BoxAnswer::No};
    ui.menu12->trigger();
    EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{asked("FirstName, LastName, Zip")});
    EXPECT_EQ(shell(rows), replaced);
    EXPECT_EQ(ui.FldLastName->text(), "Cedar");
    EXPECT_EQ(ui.FldZip->text(), "");
    EXPECT_EQ(ui.FldNotes->toPlainText(), "");
}

TEST_F(ReusedRowIdTest, DeleteIsRefusedAndShowsTheNewEntry)
{
    dialogs.answers = {BoxAnswer::Yes};
    ui.menu14->trigger();
    EXPECT_EQ(
        dialogs.boxes,
        (std::vector<ShownBox>{question("Delete", "Are You Sure You Want to Delete This Entry?"),
                               notice("Delete",
                                      "Another program has changed FirstName, LastName, Zip of this entry since it was "
                                      "shown, so it was not deleted.")}));
    EXPECT_EQ(shell(rows), replaced);
    EXPECT_EQ(ui.FldLastName->text(), "Cedar");
    EXPECT_TRUE(entryMenusOn());
    // Seen, it may be deleted.
    dialogs.boxes.clear();
    dialogs.answers = {BoxAnswer::Yes};
    ui.menu14->trigger();
    EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{question("Delete", "Are You Sure You Want to Delete This Entry?")});
    EXPECT_EQ(shell(rows), "1||Birch||\n");
    EXPECT_EQ(ui.FldLastName->text(), "Birch");
}

}  // namespace

// "Add New Entry", "Update Entry", "Delete Current Entry".
#include "gui/windows/deffillwindow.h"
#include "support/mainfixture.h"
#include "support/windowui.h"

#include <QToolButton>

using namespace qel;
using namespace qel::test;

namespace {

// Checks how entries are begun, saved and deleted: menu11 starts a new entry, menu12 saves the one
// shown and menu14 deletes it. The tests act through the menu, then compare the shown fields, the
// message boxes collected in dialogs and the rows read by shell(). An answer to a question has to
// be placed in dialogs.answers before the command that asks it. The program walks the entries by
// last name while the table keeps them in the order they were stored, so the two orders differ.
class EntryEditingTest : public MainFixture {
protected:
    // Filling in the values does not switch them on. That is done by menu18, and a new entry
    // ignores them while it is off.
    void fillDefaults()
    {
        DefFillControls d(app.defFillWindow());
        d.DefFillCity->setText("Buffalo");
        d.DefFillState->setText("NY");
        d.DefFillZip->setText("14222");
        d.DefFillArea1->setText("716");
        d.DefFillArea2->setText("585");
        d.DefFillEmail->setText("me@example.com");
    }
    // Gives one text per field in the order of entryFields(), which the expected lists have to
    // follow.
    QStringList shownValues()
    {
        QStringList values;
        for (QWidget* f : w.entryFields())
            values << fieldText(f);
        return values;
    }
    bool noTypeChosen(int n)
    {
        return !w.radioPhone(n, 0)->isChecked() && !w.radioPhone(n, 1)->isChecked() && !w.radioPhone(n, 2)->isChecked();
    }
    // Without an ORDER BY the names come as the table is scanned, here in the order of storing:
    // "Cedar,Ash,Birch" for kTrees.
    QString names() { return shell("SELECT group_concat(LastName, ',') FROM \"Add\";"); }
};

// Stored as Cedar, Ash, Birch but shown as Ash, Birch, Cedar, so a book opens on Ash and its last
// entry is Cedar.
const std::vector<test::Row> kTrees = {
    {{"LastName", "Cedar"}}, {{"LastName", "Ash"}}, {{"LastName", "Birch"}, {"HPPC1", "2"}}};

TEST_F(EntryEditingTest, AddNewEntryStartsABlankEntryWithDefaults)
{
    openEntries(kTrees);
    showActive();
    fillDefaults();
    ui.menu18->trigger();
    ui.menu50->trigger();  // browsing
    // The focus starts in another field so that the check below proves the command moved it to the
    // last name.
    ui.FldCity->setFocus();
    ui.menu11->trigger();
    // Fields in display order: first, last, address, city, state, zip, area1,
    // pre1, lata1, area2, pre2, lata2, e-mail, memo.
    EXPECT_EQ(shownValues(),
              QStringList({"", "", "", "Buffalo", "NY", "14222", "716", "", "", "585", "", "", "me@example.com", ""}));
    // Both type codes start at 1 although no radio button is checked; an entry saved like this
    // stores 1 for both phones.
    EXPECT_EQ(ui.OptBox1->text(), "1");
    EXPECT_EQ(ui.OptBox2->text(), "1");
    EXPECT_TRUE(noTypeChosen(1));
    EXPECT_TRUE(noTypeChosen(2));
    EXPECT_EQ(QApplication::focusWidget(), ui.FldLastName);
    EXPECT_EQ(ui.FocusLocBox->text(), "2");
    EXPECT_TRUE(fieldsShown());
    // While an entry is being added, Update Entry is the only one of the entry commands left on,
    // and a second Add is off until the first is finished.
    EXPECT_FALSE(ui.menu11->isEnabled());
    EXPECT_TRUE(ui.menu12->isEnabled());
    for (QAction* a : w.entryMenus()) {
        if (a != ui.menu12) {
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        }
    }
    // Browsing was switched on above, but the bar stays hidden while an entry is being added.
    EXPECT_TRUE(ui.Data1->isHidden());
    EXPECT_FALSE(app.defFillWindow().isVisible());
}

TEST_F(EntryEditingTest, DefaultsOnlyWhenEnabled)
{
    openEntries(kTrees);
    ui.menu11->trigger();  // never opened, switched off
    // A null QString equals an empty one, so this asks for 14 empty fields.
    EXPECT_EQ(shownValues(), QStringList(14, QString()));
    EXPECT_FALSE(app.hasDefFillWindow());
    // Saving ends the adding mode. Without it menu11 would still be disabled and the next trigger
    // would do nothing.
    ui.menu12->trigger();

    ui.menu18->trigger();  // on, window never opened: empty values, made hidden
    ui.menu11->trigger();
    EXPECT_EQ(shownValues(), QStringList(14, QString()));
    ASSERT_TRUE(app.hasDefFillWindow());
    EXPECT_FALSE(app.defFillWindow().isVisible());
    ui.menu12->trigger();

    fillDefaults();
    ui.menu18->trigger();  // off again: the values are ignored
    ui.menu11->trigger();
    EXPECT_EQ(shownValues(), QStringList(14, QString()));
    EXPECT_EQ(ui.OptBox1->text(), "1");
}

TEST_F(EntryEditingTest, NewEntryStaysAtTheEndUntilReopened)
{
    openEntries(kTrees);
    showActive();
    ui.menu50->trigger();
    ui.menu11->trigger();
    ui.FldLastName->setText("Aaron");
    ui.FldCity->setFocus();
    ui.menu12->trigger();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(ui.FldLastName->text(), "Aaron");
    // Positions count from 0, so this is the last of four entries. By name "Aaron" belongs at
    // position 0, but the view is not sorted again until the book is reopened below.
    EXPECT_EQ(app.session().view()->position(), 3);
    EXPECT_TRUE(entryMenusOn());
    EXPECT_TRUE(ui.menu11->isEnabled());
    EXPECT_FALSE(ui.Data1->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), ui.FldLastName);
    EXPECT_EQ(shell("SELECT LastName || '|' || HPPC1 || '|' || HPPC2 FROM \"Add\" WHERE rowid = 4;"), "Aaron|1|1\n");

    w.bookFiles().OpenBook(bookPath(), "LastName");
    EXPECT_EQ(ui.FldLastName->text(), "Aaron");
}

TEST_F(EntryEditingTest, UpdatingAnEarlierEntryShowsTheLastOne)
{
    openEntries(kTrees);  // Ash, Birch, Cedar
    ui.FldFirstName->setText("Anna");
    ui.menu12->trigger();
    EXPECT_EQ(ui.FldLastName->text(), "Cedar");
    EXPECT_EQ(shell("SELECT FirstName FROM \"Add\" WHERE LastName = 'Ash';"), "Anna\n");
}

TEST_F(EntryEditingTest, EmailWithSpacesIsQuestionedOnce)
{
    const QString title = QStringLiteral("E-Mail Address");
    const ShownBox ask =
        question(title, "Most E-Mail Addresses Don't Have Spaces, Would You Like to Edit The E-Mail Address?");
    const ShownBox remind = notice(title, "Don't Forget to Update Again!");
    // A space anywhere in the address brings the question, a trailing one included, and "a b c d"
    // with its three spaces still brings it once. Yes means going back to edit: nothing is saved
    // and the reminder follows. No saves the text as typed.
    const struct {
        const char* email;
        BoxAnswer answer;
        bool asked;
        bool saved;
    } cases[] = {
        {"me at example", BoxAnswer::Yes, true, false},  {"me at example", BoxAnswer::No, true, true},
        {"a b c d", BoxAnswer::Yes, true, false},        {"me@example.com ", BoxAnswer::Yes, true, false},
        {"me@example.com", BoxAnswer::Yes, false, true}, {"", BoxAnswer::Yes, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.email);
        openEntries({{{"LastName", "Ash"}, {"Email", "old@example.com"}}});
        ui.FldEmail->setText(c.email);
        dialogs.boxes.clear();
        // In the cases without a question this answer goes unused, and the next round replaces it.
        dialogs.answers = {c.answer};
        ui.menu12->trigger();
        std::vector<ShownBox> expected;
        if (c.asked)
            expected.push_back(ask);
        if (c.asked && c.answer == BoxAnswer::Yes)
            expected.push_back(remind);
        EXPECT_EQ(dialogs.boxes, expected);
        EXPECT_EQ(shell("SELECT Email FROM \"Add\";"), QString(c.saved ? c.email : "old@example.com") + "\n");
        // Each case builds its book anew at the same path, so the session has to let go of the
        // file before it is removed.
        app.session().close();
        QFile::remove(bookPath());
    }
}

TEST_F(EntryEditingTest, YesToTheEmailQuestionKeepsTheAddingMode)
{
    openEntries(kTrees);
    ui.menu11->trigger();
    ui.FldLastName->setText("Elm");
    ui.FldEmail->setText("elm at example");
    dialogs.answers = {BoxAnswer::Yes};
    ui.menu12->trigger();
    // The question comes before anything is stored, so after Yes the entry is still a new one and
    // the table keeps its three rows.
    EXPECT_FALSE(ui.menu11->isEnabled());
    EXPECT_TRUE(app.session().view()->isAdding());
    EXPECT_EQ(shell("SELECT count(*) FROM \"Add\";"), "3\n");
    ui.FldEmail->setText("elm@example.com");
    // This finishes the same new entry, so there is one Elm and not two.
    ui.menu12->trigger();
    EXPECT_EQ(shell("SELECT count(*) FROM \"Add\" WHERE LastName = 'Elm';"), "1\n");
}

TEST_F(EntryEditingTest, DeleteAsksAndShowsTheLastEntry)
{
    const ShownBox ask = question("Delete", "Are You Sure You Want to Delete This Entry?");
    openEntries(kTrees);
    dialogs.answers = {BoxAnswer::No};
    ui.menu14->trigger();
    EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{ask});
    EXPECT_EQ(names(), "Cedar,Ash,Birch\n");
    EXPECT_EQ(ui.FldLastName->text(), "Ash");

    dialogs.answers = {BoxAnswer::Yes};
    ui.menu14->trigger();
    EXPECT_EQ(names(), "Cedar,Birch\n");
    // The view goes to the last entry by name, not to Birch, the neighbour of the deleted Ash.
    EXPECT_EQ(ui.FldLastName->text(), "Cedar");
    EXPECT_TRUE(fieldsShown());
    EXPECT_TRUE(entryMenusOn());
    EXPECT_TRUE(editMenusOn());
}

TEST_F(EntryEditingTest, DeletingTheOnlyEntryEmptiesTheBook)
{
    openEntries({{{"LastName", "Ash"}}});
    dialogs.answers = {BoxAnswer::Yes};
    ui.menu14->trigger();
    // The notice comes after the deletion and takes no answer. The book stays open without
    // entries, with Add as the way to go on.
    EXPECT_EQ(dialogs.boxes,
              (std::vector<ShownBox>{question("Delete", "Are You Sure You Want to Delete This Entry?"),
                                     notice("Delete", "No More Entries to Delete.")}));
    EXPECT_EQ(shell("SELECT count(*) FROM \"Add\";"), "0\n");
    EXPECT_TRUE(fieldsHidden());
    EXPECT_TRUE(entryMenusOff());
    EXPECT_TRUE(ui.menu11->isEnabled());
}

TEST_F(EntryEditingTest, AddingToAnEmptyBookAndLeavingItUntouchedStoresNothing)
{
    openEntries({});
    ui.menu11->trigger();
    EXPECT_TRUE(fieldsShown());
    EXPECT_TRUE(dialogs.boxes.empty());
    ui.FldLastName->setText("Ash");
    ui.menu12->trigger();
    EXPECT_EQ(names(), "Ash\n");

    ui.menu11->trigger();  // untouched, then searched away from
    ui.SearchBut->click();
    EXPECT_EQ(names(), "Ash\n");
}

TEST_F(EntryEditingTest, RefusedSaveKeepsTheEntryAsTyped)
{
    openEntries(kTrees);
    // A value longer than its column can only come from elsewhere; the engine
    // refuses it and the command says so.
    ui.FldEmail->setText(QString(101, QLatin1Char('e')));
    ui.menu12->trigger();
    EXPECT_EQ(dialogs.boxes,
              std::vector<ShownBox>{notice("Update Entry",
                                           "The entry could not be saved: Email can hold at most 100 characters; the "
                                           "value is longer.")});
    EXPECT_EQ(ui.FldEmail->text().size(), 101);
    // A successful save would have moved on to Cedar; a refused one stays on Ash.
    EXPECT_EQ(ui.FldLastName->text(), "Ash");

    // The navigation bar says so too, and stays on the entry.
    dialogs.boxes.clear();
    ui.menu50->trigger();
    // Stepping on has to save the pending change first, so the refusal also stops the move. The
    // bar shows the engine's message as it is, without the command's "could not be saved" in
    // front.
    QTest::mouseClick(ui.Data1->findChild<QToolButton*>("DataNext"), Qt::LeftButton);
    EXPECT_EQ(
        dialogs.boxes,
        std::vector<ShownBox>{notice("QelAddress 2.0", "Email can hold at most 100 characters; the value is longer.")});
    EXPECT_EQ(ui.FldLastName->text(), "Ash");
    EXPECT_EQ(ui.FldEmail->text().size(), 101);
}

}  // namespace

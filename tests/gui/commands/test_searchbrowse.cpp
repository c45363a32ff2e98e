// The Search frame, "Find/Search Entry" and "Browse Entries".
#include "support/mainfixture.h"

using namespace qel;
using namespace qel::test;

namespace {

// Checks the search, which begins at the first entry, goes through the whole book and ends on the
// last match, or on the first entry if there is none. It looks in the column chosen in Combo1 and
// saves a changed entry before leaving it. Also checks the browse command, whose check mark is
// kept apart from whether the bar Data1 can be seen at the moment.
class SearchTest : public MainFixture {
protected:
    const ShownBox searched = notice("Find/Search", "Entire Address Book Searched");
    // Returns the last name shown after the search. A completed search brings the same single
    // notice whether or not it found anything, so the shown entry is what tells the outcome.
    QString searchFor(const QString& pattern)
    {
        dialogs.boxes.clear();
        ui.fldSearchBox->setText(pattern);
        QTest::mouseClick(ui.SearchBut, Qt::LeftButton);
        EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{searched}) << pattern.toStdString();
        return ui.FldLastName->text();
    }
};

TEST_F(SearchTest, EndsOnTheLastMatchOrTheFirstEntry)
{
    openEntries({{{"LastName", "Cedarwood"}},
                 {{"LastName", "Birch"}},
                 {{"LastName", "Cedar"}},
                 {{"LastName", "Ash"}},
                 {{"LastName", "O'Brien"}}});
    w.show();
    // The walk goes Ash, Birch, Cedar, Cedarwood, O'Brien. "Cedar*" fits two of them and ends on
    // the later, Cedarwood; "[AB]*" fits Ash and Birch and ends on Birch. Case does not matter,
    // and a pattern without wildcards has to fit the whole name. "Oak" and the empty pattern fit
    // none, which leaves Ash.
    const struct {
        const char* pattern;
        const char* endsOn;
    } cases[] = {
        {"Cedar*", "Cedarwood"}, {"Cedar", "Cedar"}, {"Oak", "Ash"},         {"cedar", "Cedar"}, {"Ash", "Ash"},
        {"C?dar", "Cedar"},      {"[AB]*", "Birch"}, {"O'Brien", "O'Brien"}, {"*'*", "O'Brien"}, {"", "Ash"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(searchFor(c.pattern), c.endsOn) << c.pattern;
}

TEST_F(SearchTest, SearchesTheChosenColumnWithoutReordering)
{
    openEntries({{{"LastName", "Ash"}, {"City", "Utica"}},
                 {{"LastName", "Birch"}, {"City", ""}},
                 {{"LastName", "Cedar"}, {"City", "Albany"}}});
    ui.Combo1->setCurrentIndex(3);
    EXPECT_EQ(searchFor("Albany"), "Cedar");
    EXPECT_EQ(searchFor(""), "Birch");  // an empty pattern finds an empty city
    // Sorted by city, Birch with its empty city would come first; Ash shows that the order by last
    // name still holds.
    app.session().moveFirst();
    EXPECT_EQ(ui.FldLastName->text(), "Ash");
}

TEST_F(SearchTest, AMalformedPatternIsToldAndEndsOnTheFirstEntry)
{
    openEntries({{{"LastName", "Ash"}}, {{"LastName", "Birch"}}});
    // Starting from Birch makes the return to Ash visible.
    app.session().moveLast();
    ui.fldSearchBox->setText("[ab");
    ui.SearchBut->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Find/Search");
    EXPECT_EQ(dialogs.boxes[0].icon, BoxIcon::Exclamation);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith("The search could not be done: "))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_EQ(ui.FldLastName->text(), "Ash");  // the search had begun at the first entry
}

TEST_F(SearchTest, SearchSavesTheChangedEntryItLeaves)
{
    openEntries({{{"LastName", "Ash"}}, {{"LastName", "Birch"}}});
    app.session().moveLast();
    ui.FldCity->setText("Ithaca");
    // No name fits, so the search goes from Birch to the first entry and has to store the city on
    // the way.
    searchFor("Nobody");
    EXPECT_EQ(shell("SELECT City FROM \"Add\" WHERE LastName = 'Birch';"), "Ithaca\n");
}

TEST_F(SearchTest, SearchFromAnUntouchedNewEntryInAnEmptyBook)
{
    openEntries({});
    ui.menu11->trigger();
    ui.SearchBut->click();
    EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{searched});
    // Back to the empty book: the next entry can be added.
    EXPECT_TRUE(fieldsHidden());
    EXPECT_TRUE(ui.menu11->isEnabled());
    ui.menu11->trigger();
    ui.FldLastName->setText("Ash");
    ui.menu12->trigger();
    // A single row: the new entry left by the search was dropped, not stored blank.
    EXPECT_EQ(shell("SELECT LastName FROM \"Add\";"), "Ash\n");
}

TEST_F(SearchTest, FindSearchEntryGoesToTheCriteriaList)
{
    openEntries({{{"LastName", "Ash"}}});
    showActive();
    ui.FldCity->setFocus();
    ui.Menu13->trigger();
    EXPECT_EQ(QApplication::focusWidget(), ui.Combo1);
    // The criteria list is not an entry field, so the code changes from the city's to 0.
    EXPECT_EQ(ui.FocusLocBox->text(), "0");
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(SearchTest, BrowseEntriesShowsTheBarOutsideAddingMode)
{
    openEntries({{{"LastName", "Ash"}}, {{"LastName", "Birch"}}});
    EXPECT_TRUE(ui.Data1->isHidden());
    ui.menu50->trigger();
    EXPECT_TRUE(ui.menu50->isChecked());
    EXPECT_FALSE(ui.Data1->isHidden());
    ui.menu50->trigger();
    EXPECT_FALSE(ui.menu50->isChecked());
    EXPECT_TRUE(ui.Data1->isHidden());

    ui.menu50->trigger();
    // Adding hides the bar but leaves the check mark, which is how the save below knows to bring
    // the bar back.
    ui.menu11->trigger();
    EXPECT_TRUE(ui.Data1->isHidden());
    EXPECT_TRUE(ui.menu50->isChecked());
    ui.FldLastName->setText("Cedar");
    ui.menu12->trigger();
    EXPECT_FALSE(ui.Data1->isHidden());

    // The check mark survives another book, and an empty one hides the bar.
    const QString empty = bookPath("empty.qel");
    makeBook(empty, {});
    w.bookFiles().OpenBook(empty, "LastName");
    EXPECT_TRUE(ui.Data1->isHidden());
    EXPECT_TRUE(ui.menu50->isChecked());
    EXPECT_FALSE(ui.menu50->isEnabled());
    // The mark was kept through the empty book, so the bar returns without another trigger.
    w.bookFiles().OpenBook(bookPath(), "LastName");
    EXPECT_FALSE(ui.Data1->isHidden());
}

}  // namespace

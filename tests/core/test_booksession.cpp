// The book session without a window: its state, the save of a changed entry,
// the Search command's one pass and the walk over every entry, on real book
// files.
#include "core/book/booksession.h"
#include "support/books.h"
#include "support/sessionfixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qel;
using State = BookSession::State;

namespace {

// Two lists record what the session signals: the last name of an entry as it becomes current, and
// a state as it is entered. Tests compare whole lists, so an extra signal fails them just as a
// missing one does.
class BookSessionTest : public test::SessionFixture {
protected:
    std::vector<QString> shown;  // last names, as each entry became current
    std::vector<State> states;

    BookSessionTest()
    {
        QObject::connect(&session, &BookSession::currentChanged,
                         [this](const Entry& e) { shown.push_back(e.lastName); });
        QObject::connect(&session, &BookSession::stateChanged, [this](State s) { states.push_back(s); });
    }
    void open(const std::vector<test::Row>& rows, const QString& sort = "LastName")
    {
        test::makeBook(path, rows);
        session.open(path, sort);
        // Opening a book signals too. Clearing after it leaves the lists to what the test itself
        // does.
        shown.clear();
        states.clear();
    }
};

// File order differs from view order on purpose: sorted by LastName the view is Ash, Birch, Cedar,
// Cedarwood. Ash is the one entry outside Albany.
const std::vector<test::Row> kTrees = {
    {{"LastName", "Cedar"}, {"City", "Albany"}},
    {{"LastName", "Ash"}, {"City", "Buffalo"}},
    {{"LastName", "Cedarwood"}, {"City", "Albany"}},
    {{"LastName", "Birch"}, {"City", "Albany"}},
};

TEST_F(BookSessionTest, StateFollowsTheBookAndTheAddingOfAnEntry)
{
    EXPECT_EQ(session.state(), State::NoBook);
    EXPECT_FALSE(session.searchLast("LastName", "*"));  // nothing to find, nothing fails
    open({});
    EXPECT_EQ(session.state(), State::Empty);
    // An untouched new entry that a move drops leaves nothing to show: the
    // adding ends with it.
    session.addNew();
    // Without a book the same search returned false; with a book that has no entries it throws,
    // but the untouched new entry is dropped first.
    EXPECT_THROW(session.searchLast("LastName", "*"), EngineError);
    EXPECT_EQ(session.state(), State::Empty);
    session.addNew();
    EXPECT_EQ(session.state(), State::Adding);
    form.entry.lastName = "Ash";
    session.update();
    EXPECT_EQ(session.state(), State::Browsing);
    // The Empty here comes from the dropped entry, as open() cleared the one from opening.
    EXPECT_EQ(states, (std::vector<State>{State::Adding, State::Empty, State::Adding, State::Browsing}));
    session.close();
    EXPECT_EQ(session.state(), State::NoBook);
}

TEST_F(BookSessionTest, AMoveSavesTheChangedEntryAndOnlyThat)
{
    open(kTrees);
    EXPECT_EQ(session.shownAtStart().lastName, "Ash");
    session.moveNext();
    session.moveFirst();
    // The two moves met no change, so the rows still stand in the order of kTrees.
    EXPECT_EQ(shell("SELECT group_concat(LastName) FROM \"Add\";"), "Cedar,Ash,Cedarwood,Birch\n");
    form.entry.city = "Rochester";
    EXPECT_TRUE(session.isChanged());
    EXPECT_EQ(session.current().city, "Buffalo");  // as the book holds it
    session.update();
    EXPECT_EQ(session.current().city, "Rochester");
    form.entry.city = "Syracuse";
    // The move writes Syracuse to Ash's row before it leaves for Cedarwood, without a call to
    // update().
    session.moveLast();
    EXPECT_EQ(shell("SELECT City FROM \"Add\" WHERE LastName = 'Ash';"), "Syracuse\n");
    EXPECT_FALSE(session.isChanged());
    EXPECT_EQ(session.current().lastName, "Cedarwood");
}

TEST_F(BookSessionTest, AnUntouchedNewEntryIsDroppedAndATypedOneAppended)
{
    open(kTrees);
    session.addNew();
    form.entry.hppc1 = kNoPhoneType;  // the program's own fill
    // Makes the filled form the one to compare with. Otherwise the fill would count as typing and
    // the move would append a fifth row.
    session.takeBaseline();
    session.moveFirst();
    EXPECT_EQ(shell("SELECT count(*) FROM \"Add\";"), "4\n");
    session.addNew();
    form.entry.lastName = "Alder";
    session.moveFirst();  // a move keeps what was typed
    EXPECT_EQ(shell("SELECT count(*) FROM \"Add\" WHERE LastName = 'Alder';"), "1\n");
    session.moveLast();  // at the end of the view although it sorts first
    EXPECT_EQ(form.entry.lastName, "Alder");
}

TEST_F(BookSessionTest, SearchLastEndsOnTheLastMatchShowingOnlyIt)
{
    open(kTrees);
    const struct {
        const char* column;
        const char* pattern;
        bool found;
        const char* endsOn;
    } cases[] = {
        {"LastName", "Cedar*", true, "Cedarwood"}, {"LastName", "Cedar", true, "Cedar"},
        {"LastName", "cedar", true, "Cedar"},      {"LastName", "Oak", false, "Ash"},
        {"LastName", "Ash", false, "Ash"},  // the first entry is where it starts
        {"City", "Albany", true, "Cedarwood"},     {"City", "", false, "Ash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        // Starting from the far end shows that the search itself goes back to the first entry,
        // even when it finds nothing.
        session.moveLast();
        shown.clear();
        EXPECT_EQ(session.searchLast(c.column, c.pattern), c.found);
        // One name in the list means that matches on the way are not signalled: "Cedar*" passes
        // Cedar and reports Cedarwood alone.
        EXPECT_EQ(shown, std::vector<QString>{c.endsOn});
    }
    EXPECT_THROW(session.searchLast("LastName", "[a-"), EngineError);
    EXPECT_EQ(form.entry.lastName, "Ash");
}

TEST_F(BookSessionTest, SearchSavesTheChangedEntryBeforeItMoves)
{
    open(kTrees);
    session.moveLast();  // Cedarwood
    form.entry.lastName = "Cedarberg";
    // The pattern is matched against the book, so the new name must be saved first; otherwise the
    // search would end on Cedarwood as stored.
    session.searchLast("LastName", "Cedar*");
    EXPECT_EQ(form.entry.lastName, "Cedarberg");  // the last match now
    EXPECT_EQ(shell("SELECT count(*) FROM \"Add\" WHERE LastName = 'Cedarberg';"), "1\n");
}

TEST_F(BookSessionTest, TheWalkGivesEveryEntryWithItsPlaceInTheView)
{
    open(kTrees);
    session.addNew();
    form.entry.lastName = "Alder";
    session.update();
    QStringList byPlace(4 + 1);
    // Names are stored by the index given, so this checks the places and not the order of the
    // calls. The walk below gets no index, and there the order is checked.
    session.forEachEntry([&](int index, const Entry& e) { byPlace[index] = e.lastName; });
    EXPECT_EQ(byPlace, (QStringList{"Ash", "Birch", "Cedar", "Cedarwood", "Alder"}));
    QStringList inOrder;
    session.walk([&](const Entry& e) { inOrder << e.lastName + '/' + e.city; });
    EXPECT_EQ(inOrder, (QStringList{"Ash/Buffalo", "Birch/Albany", "Cedar/Albany", "Cedarwood/Albany", "Alder/"}));
    EXPECT_EQ(form.entry.lastName, "Alder");  // nothing moved

    // A row another program deleted meanwhile stops either walk.
    shell("DELETE FROM \"Add\" WHERE LastName = 'Birch';");
    for (const auto& read : std::vector<std::function<void()>>{[&] { session.forEachEntry([](int, const Entry&) {}); },
                                                               [&] { session.walk([](const Entry&) {}); }}) {
        try {
            read();
            // Records the failure without throwing, so the second walk is still tried.
            ADD_FAILURE() << "no error";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.message(), "A record has been deleted by another program.");
        }
    }
    // The walk's transaction is over: the book can be written again.
    form.entry.city = "Utica";
    // The form is still on Alder, whose row was not deleted, so this update has a row to write to.
    EXPECT_NO_THROW(session.update());
}

TEST_F(BookSessionTest, EveryActionIsReportedBeforeItIsDone)
{
    open(kTrees);
    std::vector<DataAction> actions;
    QString shownWhenReported;
    // Connected after open(), so the reports of the first opening are not in the list.
    QObject::connect(&session, &BookSession::validate, [&](DataAction a) {
        actions.push_back(a);
        shownWhenReported = form.entry.lastName;
    });
    session.moveLast();
    // Ash, not Cedarwood: the report came while the form still held the entry being left.
    EXPECT_EQ(shownWhenReported, "Ash");
    session.searchLast("LastName", "B*");
    session.addNew();
    session.update();
    session.deleteCurrent();
    session.unload();
    session.open(path, "City");
    // The search gives two reports, MoveFirst and Find, while update() adds none between AddNew
    // and Delete.
    EXPECT_EQ(actions,
              (std::vector<DataAction>{DataAction::MoveLast, DataAction::MoveFirst, DataAction::Find,
                                       DataAction::AddNew, DataAction::Delete, DataAction::Unload, DataAction::Close}));
}

TEST_F(BookSessionTest, AFailedOpenLeavesTheBoundBookAsItWas)
{
    open(kTrees);
    // Moves off the first entry, so that a book bound afresh, which would show Ash, can be told
    // from one left alone.
    session.moveNext();
    EXPECT_THROW(session.open(dir.filePath("missing.qel"), "LastName"), EngineError);
    EXPECT_EQ(session.path(), path);
    EXPECT_EQ(form.entry.lastName, "Birch");
    EXPECT_EQ(session.state(), State::Browsing);
}

}  // namespace

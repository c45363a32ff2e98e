// The data control over real book files.
#include "gui/widgets/boundfields.h"
#include "gui/widgets/datacontrol.h"
#include "support/books.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace qel;
using test::Row;

namespace {

// A small window with four bound boxes and the bar.
class DataControlTest : public ::testing::Test {
protected:
    // Declaration order matters here: path is built from dir, and field() hands window to each box
    // as its parent, so both must be declared ahead of what uses them. The boxes and the bar
    // belong to window, which deletes them, so they are held as plain pointers.
    QTemporaryDir dir;
    QString path = dir.filePath("friends.qel");
    QWidget window;
    FieldEdit* last = field("LastName", 20);
    FieldEdit* first = field("FirstName", 20);
    FieldEdit* type = field("HPPC1", 0);
    MemoEdit* memo = new MemoEdit(&window);
    // Has no dataField property, so it must stay out of the bound widgets and stay empty when a
    // row is shown.
    FieldEdit* unbound = new FieldEdit(&window);
    DataControl* data = new DataControl(&window);
    BookSession session;
    // Each action the session reported, oldest first. Tests that look at one step clear it just
    // before that step.
    std::vector<DataAction> actions;

    DataControlTest()
    {
        // The memo gets its dataField only after this call, so the binding cannot be settled by
        // setSession alone; the boxes made by field() already carry theirs.
        data->setSession(&session);
        memo->setProperty("dataField", "Memo");
        memo->setTypingLimit(150);
        data->setObjectName("Data1");
        QObject::connect(&session, &BookSession::validate, [this](DataAction a) { actions.push_back(a); });
    }
    // Runs from the member initialisers above, before the constructor's body, so it may use only
    // window.
    FieldEdit* field(const char* column, int limit)
    {
        auto* f = new FieldEdit(&window);
        f->setProperty("dataField", QString::fromLatin1(column));
        f->setTypingLimit(limit);
        return f;
    }
    // The order of entries becomes the rowid order in the file, while the session walks the rows
    // by LastName.
    void open(const std::vector<Row>& entries)
    {
        test::makeBook(path, entries);
        session.open(path, "LastName");
    }
    // Reads the book file itself rather than asking the session, so a test sees what was really
    // stored and not what is held in memory.
    QString shell(const QString& sql) { return test::sqliteShell(path, sql); }
    void click(const char* button) { QTest::mouseClick(data->findChild<QToolButton*>(button), Qt::LeftButton); }
};

// Stored as Cedar, ash, Birch and shown as ash, Birch, Cedar. The small "a" is deliberate: a plain
// byte order would put "ash" after both others, so the tests also prove that case is ignored.
const std::vector<Row> kTrees = {
    {{"LastName", "Cedar"}, {"FirstName", "Carl"}, {"HPPC1", "2"}},
    {{"LastName", "ash"}, {"FirstName", "Anna"}, {"Memo", "line one\nline two"}},
    {{"LastName", "Birch"}, {"FirstName", "Bea"}},
};

TEST_F(DataControlTest, BindsByDataFieldAndShowsTheFirstRowInOrder)
{
    open(kTrees);
    EXPECT_EQ(data->boundWidgets().size(), 4u);
    EXPECT_EQ(last->text(), "ash");
    EXPECT_EQ(first->text(), "Anna");
    EXPECT_EQ(memo->toPlainText(), "line one\nline two");
    EXPECT_EQ(unbound->text(), "");
    EXPECT_FALSE(session.isEmpty());
    EXPECT_EQ(session.view()->position(), 0);
    // Opening a book shows its first row without reporting a move.
    EXPECT_TRUE(actions.empty());
}

TEST_F(DataControlTest, BarStepsAndStaysAtEitherEnd)
{
    open(kTrees);
    // Each step starts where the one before it ended: ash, ash, Birch, Cedar, Cedar, ash, Cedar,
    // Birch. A step that cannot go further still reports its action and leaves the row as it is.
    const struct {
        const char* button;
        DataAction action;
        const char* shown;
    } steps[] = {
        {"DataPrevious", DataAction::MovePrevious, "ash"},   {"DataNext", DataAction::MoveNext, "Birch"},
        {"DataNext", DataAction::MoveNext, "Cedar"},         {"DataNext", DataAction::MoveNext, "Cedar"},
        {"DataFirst", DataAction::MoveFirst, "ash"},         {"DataLast", DataAction::MoveLast, "Cedar"},
        {"DataPrevious", DataAction::MovePrevious, "Birch"},
    };
    for (const auto& s : steps) {
        actions.clear();
        click(s.button);
        EXPECT_EQ(last->text(), s.shown) << s.button;
        EXPECT_EQ(actions, std::vector<DataAction>{s.action}) << s.button;
    }
    // The loop ends on Birch, which has no HPPC1, so an empty box here shows that Cedar's "2" did
    // not linger from the step before.
    EXPECT_EQ(type->text(), "");
    click("DataLast");
    EXPECT_EQ(type->text(), "2");
}

TEST_F(DataControlTest, EveryActionIsReportedBeforeItIsDone)
{
    open(kTrees);
    BookSession* d = &session;
    QString shownWhenReported;
    // Reads the box while the signal is being delivered: during moveLast it must still hold "ash",
    // the row being left.
    QObject::connect(d, &BookSession::validate, [&] { shownWhenReported = last->text(); });
    d->moveLast();
    EXPECT_EQ(shownWhenReported, "ash");
    d->movePrevious();
    d->moveFirst();
    d->moveNext();
    d->findNext("LastName", "Cedar");
    d->addNew();
    d->update();  // reports nothing
    d->deleteCurrent();
    d->unload();
    // Nine calls give eight actions, because update() adds none.
    EXPECT_EQ(actions,
              (std::vector<DataAction>{DataAction::MoveLast, DataAction::MovePrevious, DataAction::MoveFirst,
                                       DataAction::MoveNext, DataAction::Find, DataAction::AddNew, DataAction::Delete,
                                       DataAction::Unload}));
}

TEST_F(DataControlTest, LeavingAChangedRowSavesIt)
{
    open(kTrees);
    // Typed by the user.
    last->setFocus();
    // End puts the cursor behind "ash", so the letters make "ashwood" instead of landing in front
    // of it or replacing a selection.
    QTest::keyClick(last, Qt::Key_End);
    QTest::keyClicks(last, "wood");
    click("DataNext");
    // Put there by the program: changed all the same.
    type->setText("3");
    // The click moved on to Birch, so the "3" belongs to Birch, and this move is what saves it.
    session.moveLast();
    // Add is an SQL keyword, so the table's name needs the quotes. Rowid order shows that the rows
    // were changed in place: ashwood is still second.
    EXPECT_EQ(shell("SELECT LastName, HPPC1 FROM \"Add\" ORDER BY rowid;"), "Cedar|2\nashwood|\nBirch|3\n");
    // Values kept whole: the memo with its line break came back unchanged.
    EXPECT_EQ(shell("SELECT Memo FROM \"Add\" WHERE LastName = 'ashwood';"), "line one\nline two\n");
}

TEST_F(DataControlTest, AnUnchangedRowIsNotWritten)
{
    open(kTrees);
    const QString before = shell("PRAGMA data_version; SELECT total_changes();");
    const QString mtime = QFileInfo(path).lastModified().toString(Qt::ISODateWithMs);
    click("DataNext");
    click("DataLast");
    click("DataFirst");
    EXPECT_FALSE(session.isChanged());
    // Writing the same values back would leave the rows equal but would move the file's
    // modification time.
    EXPECT_EQ(QFileInfo(path).lastModified().toString(Qt::ISODateWithMs), mtime);
    EXPECT_EQ(shell("SELECT group_concat(LastName, ',') FROM \"Add\";"), "Cedar,ash,Birch\n");
}

TEST_F(DataControlTest, NewRowIsAppendedAtTheEndAndAnUntouchedOneDropped)
{
    open(kTrees);
    session.addNew();
    EXPECT_EQ(last->text(), "");
    EXPECT_EQ(memo->toPlainText(), "");
    EXPECT_TRUE(session.view()->isAdding());
    session.moveFirst();  // nothing typed: nothing stored
    EXPECT_EQ(shell("SELECT count(*) FROM \"Add\";"), "3\n");

    session.addNew();
    last->setText("Aaron");
    type->setText("1");
    session.update();
    // The three trees hold rowids 1 to 3, so the appended row is 4.
    EXPECT_EQ(shell("SELECT count(*), max(rowid) FROM \"Add\" WHERE LastName = 'Aaron' AND HPPC1 = '1';"), "1|4\n");
    // At the end of the view although it sorts first.
    session.moveLast();
    EXPECT_EQ(last->text(), "Aaron");
    session.moveFirst();
    EXPECT_EQ(last->text(), "ash");

    // A baseline taken after the program's own fill: only the user's typing
    // makes the new row worth keeping.
    session.addNew();
    type->setText("1");
    session.takeBaseline();
    session.moveFirst();
    // Three trees and Aaron: the row holding only the "1" set before the baseline was dropped.
    EXPECT_EQ(shell("SELECT count(*) FROM \"Add\";"), "4\n");
}

TEST_F(DataControlTest, DeleteRemovesTheRowFromTheFile)
{
    open(kTrees);
    session.moveNext();  // Birch
    session.deleteCurrent();
    // After a delete the boxes are blank and no neighbour is shown until the next move.
    EXPECT_EQ(last->text(), "");
    session.moveLast();
    EXPECT_EQ(last->text(), "Cedar");
    EXPECT_EQ(shell("SELECT group_concat(LastName, ',') FROM \"Add\";"), "Cedar,ash\n");
}

TEST_F(DataControlTest, EmptyBookShowsNothingAndCannotMoveToTheLast)
{
    open({});
    EXPECT_TRUE(session.isEmpty());
    EXPECT_EQ(last->text(), "");
    EXPECT_THROW(session.moveLast(), EngineError);
    // The session throws, but the bar must catch the same error and pass it on as a signal, since
    // an exception may not travel out through Qt's event handling.
    std::vector<QString> failures;
    QObject::connect(data, &DataControl::navigationFailed,
                     [&](DataAction, const EngineError& error) { failures.push_back(error.message()); });
    click("DataLast");
    EXPECT_EQ(failures, std::vector<QString>{"No current record."});
}

TEST_F(DataControlTest, ReplacingTheBookReleasesTheOldOne)
{
    open(kTrees);
    EXPECT_TRUE(Database::isInUse(path));
    actions.clear();
    session.close();
    EXPECT_EQ(actions, std::vector<DataAction>{DataAction::Close});
    EXPECT_FALSE(Database::isInUse(path));
    EXPECT_EQ(session.view(), nullptr);
    // isEmpty() speaks of an open book without rows. With no book at all it is false and view() is
    // null, so it cannot serve as a test for an open book.
    EXPECT_FALSE(session.isEmpty());
}

TEST_F(DataControlTest, TypingStopsAtTheLimitButLongValuesStayWhole)
{
    // Longer than the memo's typing limit of 150, as a value already in a book may be.
    const QString longMemo(200, QLatin1Char('m'));
    open({{{"LastName", "Ash"}, {"Memo", longMemo}}});
    EXPECT_EQ(memo->toPlainText(), longMemo);
    window.show();
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, "xyz");
    EXPECT_EQ(memo->toPlainText(), longMemo);
    // Deleting must work above the limit: 200 becomes 199, though that is still more than 150.
    QTest::keyClick(memo, Qt::Key_Backspace);
    EXPECT_EQ(memo->toPlainText().size(), 199);
    session.moveLast();  // changed: saved, one shorter, never cut to 150
    EXPECT_EQ(shell("SELECT length(Memo) FROM \"Add\";"), "199\n");

    last->setFocus();
    last->setText(QString(18, QLatin1Char('a')));
    // Moves the cursor without selecting, so the keys add to the text. With 18 of 20 places taken,
    // only "b" and "c" of the five letters fit.
    last->end(false);
    QTest::keyClicks(last, "bcdef");
    EXPECT_EQ(last->text(), QString(18, QLatin1Char('a')) + "bc");
    last->setText(QString(25, QLatin1Char('z')));  // the program's own value: whole
    EXPECT_EQ(last->text().size(), 25);
    last->end(false);
    // 25 becomes 24, still above 20, so the "q" that follows is refused.
    QTest::keyClick(last, Qt::Key_Backspace);
    EXPECT_EQ(last->text().size(), 24);
    QTest::keyClicks(last, "q");
    EXPECT_EQ(last->text().size(), 24);
}

}  // namespace

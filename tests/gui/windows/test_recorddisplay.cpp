// Switching the entry display, the focus codes, phone types and help.
#include "app/app.h"
#include "gui/windows/mainwindow.h"
#include "support/books.h"
#include "support/fakes.h"
#include "support/mainui.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace qel;

namespace {

class RecordDisplayTest : public ::testing::Test {
protected:
    test::FakeDialogs dialogs;
    test::FakeHelpViewer help;
    App app{{&dialogs, &help, QStringLiteral(QEL_PROGRAM_DIR)}};
    MainWindow& w = app.mainWindow();
    test::MainControls ui{w};

    void showActive()
    {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    QTemporaryDir dir;
    QString path = dir.filePath("b.qel");
    // Binds a book of one entry, its fields shown.
    void bindBook()
    {
        test::makeBook(path, {{{"LastName", "Ash"}}});
        app.session().open(path, "LastName");
        w.ShowAllFields();
    }
    std::array<bool, 3> checked(int number)
    {
        return {w.radioPhone(number, 0)->isChecked(), w.radioPhone(number, 1)->isChecked(),
                w.radioPhone(number, 2)->isChecked()};
    }
};

TEST_F(RecordDisplayTest, FieldsComeBackWithTheirText)
{
    w.ShowAllFields();
    ui.FldCity->setText("Buffalo");
    ui.FldNotes->setPlainText("call after six");
    w.ShowNoFields();
    for (QWidget* f : w.entryFields())
        EXPECT_TRUE(f->isHidden());
    EXPECT_FALSE(ui.RadioPhone2_2->isEnabled());
    w.ShowAllFields();
    for (QWidget* f : w.entryFields())
        EXPECT_FALSE(f->isHidden()) << f->objectName().toStdString();
    for (int n = 1; n <= 2; ++n)
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(w.radioPhone(n, i)->isEnabled());
    EXPECT_FALSE(ui.fldSearchBox->isHidden());
    EXPECT_TRUE(ui.SearchBut->isEnabled());
    EXPECT_EQ(ui.FldCity->text(), "Buffalo");
    EXPECT_EQ(ui.FldNotes->toPlainText(), "call after six");
}

TEST_F(RecordDisplayTest, GotrecordShowsTheBarOnlyWhileBrowsing)
{
    // gotrecord leaves the Dial buttons to the phone types.
    w.gotrecord();
    for (QAction* a : w.entryMenus())
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_FALSE(ui.Ringie1->isEnabled());
    EXPECT_TRUE(ui.Data1->isHidden());

    ui.menu50->setChecked(true);
    w.Norecord();
    EXPECT_TRUE(ui.Data1->isHidden());
    EXPECT_FALSE(ui.menu50->isEnabled());
    EXPECT_TRUE(ui.menu50->isChecked());
    w.gotrecord();
    EXPECT_FALSE(ui.Data1->isHidden());
    EXPECT_TRUE(ui.menu50->isChecked());
    // Add New Entry is not theirs to switch.
    ui.menu11->setEnabled(false);
    w.gotrecord();
    EXPECT_FALSE(ui.menu11->isEnabled());
    ui.menu11->setEnabled(true);
    w.Norecord();
    EXPECT_TRUE(ui.menu11->isEnabled());
}

// The window watches the session: what the session does, by whatever way,
// sets the display, with no command in between.
TEST_F(RecordDisplayTest, TheDisplayFollowsTheSessionByItself)
{
    const auto expectDisplay = [&](bool fields, bool entryMenus, bool adding, bool updating) {
        for (QWidget* f : w.entryFields())
            EXPECT_EQ(f->isHidden(), !fields) << f->objectName().toStdString();
        EXPECT_EQ(ui.SearchBut->isEnabled(), fields);
        for (QAction* a : w.entryMenus()) {
            if (a != ui.menu12) {
                EXPECT_EQ(a->isEnabled(), entryMenus) << a->text().toStdString();
            }
        }
        EXPECT_EQ(ui.menu11->isEnabled(), adding);
        EXPECT_EQ(ui.menu12->isEnabled(), updating);
    };
    ui.menu50->setChecked(true);
    test::makeBook(path, {{{"LastName", "Ash"}}, {{"LastName", "Birch"}}});
    const QString empty = dir.filePath("empty.qel");
    test::makeBook(empty, {});
    BookSession& session = app.session();

    session.open(path, "LastName");
    expectDisplay(true, true, true, true);
    EXPECT_FALSE(ui.Data1->isHidden());
    // Each entry made current is shown with the display of the state, even
    // where the state stays as it was.
    w.ShowNoFields();
    w.Norecord();
    session.moveNext();
    expectDisplay(true, true, true, true);
    session.addNew();
    expectDisplay(true, false, false, true);
    EXPECT_TRUE(ui.Data1->isHidden());
    ui.FldLastName->setText("Cedar");
    session.update();
    expectDisplay(true, true, true, true);
    EXPECT_FALSE(ui.Data1->isHidden());
    session.open(empty, "LastName");
    expectDisplay(false, false, true, false);
    session.addNew();
    expectDisplay(true, false, false, true);
    session.saveChanged();  // the untouched new entry is dropped: the book is empty again
    expectDisplay(false, false, true, false);
    session.close();
    expectDisplay(false, false, true, false);
}

TEST_F(RecordDisplayTest, FocusCodeNamesTheFieldLastEntered)
{
    w.ShowAllFields();
    showActive();
    const std::pair<QWidget*, const char*> codes[] = {
        {ui.FldFirstName, "1"},  {ui.FldLastName, "2"}, {ui.FldAddress, "3"},    {ui.FldCity, "4"},
        {ui.FldState, "5"},      {ui.FldZip, "6"},      {ui.FldArea1, "7"},      {ui.FldPre1, "8"},
        {ui.FldLata1, "9"},      {ui.FldArea2, "10"},   {ui.FldPre2, "11"},      {ui.FldLata2, "12"},
        {ui.FldNotes, "13"},     {ui.FldEmail, "14"},   {ui.fldSearchBox, "15"}, {ui.FldCity, "4"},
        {ui.RadioPhone1_0, "0"}, {ui.FldCity, "4"},     {ui.RadioPhone2_2, "0"}, {ui.FldCity, "4"},
        {ui.SearchBut, "0"},     {ui.FldCity, "4"},     {ui.Combo1, "0"},
    };
    for (const auto& [control, code] : codes) {
        control->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(ui.FocusLocBox->text(), code) << control->objectName().toStdString();
    }
    // Tab from the last name to the first name.
    ui.FldLastName->setFocus();
    QTest::keyClick(ui.FldLastName, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), ui.FldFirstName);
    EXPECT_EQ(ui.FocusLocBox->text(), "1");
    // Dial buttons and the file line leave the code alone, and so does hiding.
    ui.Ringie1->setEnabled(true);
    QTest::mouseClick(ui.Ringie1, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), ui.Ringie1);
    EXPECT_EQ(ui.FocusLocBox->text(), "1");
    w.ShowNoFields();
    EXPECT_EQ(ui.FocusLocBox->text(), "1");
}

// A value longer than its box shows its start ("West Yorkshire", not "est
// Yorkshire"), whether the entry comes with the book or with a move, and in
// the box with the focus too.
TEST_F(RecordDisplayTest, EveryBoxShowsTheStartOfItsValue)
{
    std::vector<test::Row> entries;
    for (const QString name : {"Ash", "Birch"}) {
        test::Row row;
        for (const FieldInfo& f : entryFields())
            row[f.column] = (name.toUpper() + " WEST YORKSHIRE AND THE HUMBER, ENGLAND ").repeated(4).left(f.maxLength);
        entries.push_back(row);
    }
    test::makeBook(path, entries);
    showActive();
    app.session().open(path, "LastName");
    w.ShowAllFields();
    ui.FldCity->setFocus();
    for (const QString name : {"Ash", "Birch"}) {
        ASSERT_TRUE(ui.FldLastName->text().startsWith(name.toUpper()));
        w.grab();  // laid out and painted as the user sees it
        QStringList longer;
        for (QWidget* field : w.entryFields()) {
            auto* box = qobject_cast<FieldEdit*>(field);
            if (box == nullptr)
                continue;
            EXPECT_EQ(box->cursorPosition(), 0) << box->objectName().toStdString();
            if (box->fontMetrics().horizontalAdvance(box->text()) <= box->width())
                continue;
            longer << box->objectName();
            // The view starts where the text does.
            EXPECT_LT(box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), box->width() / 4)
                << box->objectName().toStdString();
        }
        EXPECT_EQ(longer, QStringList({"FldFirstName", "FldLastName", "FldCity", "FldState", "FldEmail"}));
        app.session().moveNext();
    }
}

TEST_F(RecordDisplayTest, StoredPhoneTypeSelectsItsOption)
{
    const struct {
        const char* code;
        std::array<bool, 3> selected;
    } cases[] = {
        {"0", {true, false, false}},   {"2", {false, true, false}}, {"3", {false, false, true}},
        {"1", {false, false, false}},  {"", {false, false, false}}, {"7", {false, false, false}},
        {"02", {false, false, false}}, {"3", {false, false, true}},
    };
    for (int n = 1; n <= 2; ++n) {
        QLineEdit* box = n == 1 ? ui.OptBox1 : ui.OptBox2;
        for (const auto& c : cases) {
            box->setText(c.code);
            EXPECT_EQ(checked(n), c.selected) << "number " << n << " code '" << c.code << "'";
            EXPECT_EQ(box->text(), c.code);
        }
    }
}

TEST_F(RecordDisplayTest, SelectingATypeRunsTheClickOnceAndStops)
{
    QSignalSpy changes(ui.OptBox1, &QLineEdit::textChanged);
    QSignalSpy chosen(&w, &MainWindow::phoneTypeChosen);
    ui.OptBox1->setText("2");
    EXPECT_EQ(changes.count(), 1);  // the click wrote "2" again: no second change
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_TRUE(ui.Ringie1->isEnabled());
    EXPECT_FALSE(ui.Ringie2->isEnabled());
    ui.OptBox1->setText("3");
    EXPECT_EQ(checked(1), (std::array<bool, 3>{false, false, true}));
    EXPECT_EQ(ui.OptBox1->text(), "3");
    EXPECT_EQ(changes.count(), 2);

    // Clearing runs no click: the Dial button keeps its state.
    ui.OptBox1->setText("1");
    EXPECT_EQ(chosen.count(), 2);
    EXPECT_TRUE(ui.Ringie1->isEnabled());

    // The user's click writes the option's code, and runs its handling once.
    w.ShowAllFields();
    chosen.clear();
    QTest::mouseClick(ui.RadioPhone2_0, Qt::LeftButton);
    EXPECT_EQ(ui.OptBox2->text(), "0");
    EXPECT_TRUE(ui.Ringie2->isEnabled());
    EXPECT_EQ(chosen.count(), 1);
}

TEST_F(RecordDisplayTest, NewRowPutsTheFocusIntoTheLastName)
{
    bindBook();
    showActive();
    ui.FldCity->setFocus();
    app.session().addNew();
    EXPECT_EQ(QApplication::focusWidget(), ui.FldLastName);
    EXPECT_EQ(ui.FocusLocBox->text(), "2");
    EXPECT_EQ(ui.FldLastName->text(), "");
    // Moves leave the focus where it is.
    ui.FldCity->setFocus();
    app.session().moveLast();
    EXPECT_EQ(QApplication::focusWidget(), ui.FldCity);
}

TEST_F(RecordDisplayTest, ABookWithoutAPathSavesTheEntryAsATypeIsChosen)
{
    bindBook();
    ui.FldCity->setText("Utica");
    ui.FileNm->setText("File: x");  // an ordinary file line: nothing saved yet
    QTest::mouseClick(ui.RadioPhone1_1, Qt::LeftButton);
    EXPECT_EQ(test::sqliteShell(path, "SELECT City || '|' || HPPC1 FROM \"Add\";"), "|\n");
    ui.FileNm->setText("File: ");
    QTest::mouseClick(ui.RadioPhone1_0, Qt::LeftButton);
    // Saved with what was shown then, before the new code was written.
    EXPECT_EQ(test::sqliteShell(path, "SELECT City || '|' || HPPC1 FROM \"Add\";"), "Utica|2\n");
    EXPECT_EQ(ui.OptBox1->text(), "0");
}

TEST_F(RecordDisplayTest, HelpShowsTheFileThenTheTopicUnderTheHourglass)
{
    showActive();
    w.Help(42);
    ASSERT_EQ(help.requests.size(), 2u);
    const QString file = QStringLiteral(QEL_PROGRAM_DIR "/qelhelp.html");
    EXPECT_EQ(help.requests[0].command, 9);
    EXPECT_EQ(help.requests[1].command, 1);
    EXPECT_EQ(help.requests[1].data, 0);
    for (const auto& r : help.requests) {
        EXPECT_EQ(r.helpFile, file);
        EXPECT_TRUE(r.hourglass);
        EXPECT_TRUE(r.hadActiveWindow);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A failing viewer reaches the caller, and the pointer still comes back.
    help.fail = true;
    EXPECT_THROW(w.HelpGet(1, 0), HelpError);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace

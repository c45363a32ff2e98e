// The keyboard in every window: Enter and the keypad's Enter press the command
// button that has the focus, as Space does; tabbing through text boxes leaves
// a selection in each, painted only in the one with the focus. Real key
// events, offscreen.
#include "app/app.h"
#include "gui/commands/bookfiles.h"
#include "gui/commands/dialer.h"
#include "gui/windows/aboutwindow.h"
#include "gui/windows/deffillwindow.h"
#include "gui/windows/dialerwindow.h"
#include "gui/windows/mainwindow.h"
#include "gui/windows/prefswindow.h"
#include "gui/windows/startupwindow.h"
#include "support/books.h"
#include "support/fakes.h"
#include "support/mainui.h"
#include "support/qtprint.h"
#include "support/windowui.h"

#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <tuple>

using namespace qel;
using namespace qel::test;

namespace {

class KeyboardTest : public ::testing::Test {
protected:
    QTemporaryDir programDir;  // the preferences window may save here
    QTemporaryDir dir;
    FakeDialogs dialogs;
    FakeHelpViewer help;
    App app{{&dialogs, &help, programDir.path()}};
    MainWindow& w = app.mainWindow();
    std::unique_ptr<PersonalizeWindow> personalize = std::make_unique<PersonalizeWindow>();

    void SetUp() override
    {
        // A book with an entry, so that the main window's buttons do their work.
        const QString book = dir.filePath(QStringLiteral("friends.qel"));
        makeBook(book, {{{"LastName", "Ash"}, {"Area1", "716"}, {"Phone1", "555"}, {"Lata1", "0001"}}});
        w.bookFiles().OpenBook(book, QStringLiteral("LastName"));
    }

    // Shows the window, puts the focus on the button and presses the key as
    // the window system delivers it; how many times the button was clicked.
    int clicksOnKey(QWidget* window, QPushButton* button, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        button->setEnabled(true);
        button->show();
        window->show();
        // The window the last click showed or restored may take the
        // activation back a moment later.
        const bool focused = QTest::qWaitFor([&] {
            window->activateWindow();
            button->setFocus(Qt::TabFocusReason);
            return button->hasFocus();
        });
        if (!focused)
            return -1;
        QSignalSpy clicked(button, &QPushButton::clicked);
        QTest::keyClick(window->windowHandle(), key, modifiers);
        return int(clicked.count());
    }
};

// Each button of each window, with a fresh program: a click may hide its
// window.
struct Button {
    const char* window;
    const char* name;
};
struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};
void PrintTo(const Button& b, std::ostream* os)
{
    *os << b.window << "." << b.name;
}
void PrintTo(const Key& k, std::ostream* os)
{
    *os << k.name;
}
const Button kButtons[] = {
    {"About", "AllRightyThen"}, {"DefFill", "AutoFillButton"}, {"Prefs", "SetDefBut"},      {"Prefs", "CustBut"},
    {"Prefs", "MakeDefBut"},    {"StartUp", "StartBut2"},      {"Personalize", "PersonOK"}, {"QelAddress", "SearchBut"},
    {"QelAddress", "Ringie1"},  {"QelAddress", "Ringie2"},     {"Dialer", "DialDial"},      {"Dialer", "DialQuit"},
};
const Key kKeys[] = {
    {"Enter", Qt::Key_Return, Qt::NoModifier},
    {"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier},
    {"Space", Qt::Key_Space, Qt::NoModifier},
};

class EnterOnButtonTest : public KeyboardTest, public ::testing::WithParamInterface<std::tuple<Button, Key>> {
protected:
    QWidget* window(const QString& name)
    {
        if (name == "About")
            return &app.aboutWindow();
        if (name == "DefFill")
            return &app.defFillWindow();
        if (name == "Prefs")
            return &app.prefsWindow();
        if (name == "StartUp")
            return &app.startUpWindow();
        if (name == "Personalize")
            return personalize.get();
        if (name == "Dialer")
            return &app.dialerWindow();
        return &w;
    }
};

TEST_P(EnterOnButtonTest, PressesTheFocusedButton)
{
    const auto& [b, k] = GetParam();
    QWidget* shown = window(b.window);
    ASSERT_EQ(shown->objectName(), b.window);
    auto* button = shown->findChild<QPushButton*>(QLatin1String(b.name));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(clicksOnKey(shown, button, k.key, k.modifiers), 1);
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, EnterOnButtonTest,
                         ::testing::Combine(::testing::ValuesIn(kButtons), ::testing::ValuesIn(kKeys)),
                         [](const auto& p) {
                             return std::string(std::get<0>(p.param).name) + "_" + std::get<1>(p.param).name;
                         });

// Only Enter itself: with Ctrl or Alt held, and in a text box, it presses no
// button.
TEST_F(KeyboardTest, OnlyAPlainEnterOnAButtonPressesIt)
{
    DefFillWindow& window = app.defFillWindow();
    QPushButton* done = window.findChild<QPushButton*>(QStringLiteral("AutoFillButton"));
    ASSERT_NE(done, nullptr);
    for (Qt::KeyboardModifiers modifiers : {Qt::ControlModifier, Qt::AltModifier})
        EXPECT_EQ(clicksOnKey(&window, done, Qt::Key_Return, modifiers), 0);

    QSignalSpy clicked(done, &QPushButton::clicked);
    FieldEdit* city = DefFillControls(window).DefFillCity;
    city->setFocus();
    ASSERT_TRUE(city->hasFocus());
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_TRUE(window.isVisible());
}

// The selection's colour among the box's pixels, as drawn now.
bool paintsHighlight(QWidget* box)
{
    const QColor highlight = QApplication::palette(box).color(QPalette::Active, QPalette::Highlight);
    const QImage image = box->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == highlight)
                return true;
    return false;
}

bool hasSelection(QWidget* box)
{
    if (auto* line = qobject_cast<QLineEdit*>(box))
        return line->hasSelectedText();
    auto* memo = qobject_cast<QPlainTextEdit*>(box);
    return memo && memo->textCursor().hasSelection();
}

class SelectionPaintTest : public KeyboardTest {
protected:
    // Tabs through the window's boxes, each of which selects its text as it
    // takes the focus; then every box is checked: the selection kept, and
    // painted only in the box with the focus.
    void tabAndCheck(QWidget* window, QLineEdit* first, int tabs)
    {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        first->setFocus(Qt::TabFocusReason);
        first->selectAll();
        // At a user's pace: a box selects its text a moment after the focus
        // has come.
        QTest::qWait(20);
        for (int i = 0; i < tabs; ++i) {
            QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
            QTest::qWait(20);
        }
        int kept = 0;
        for (QWidget* box : window->findChildren<QWidget*>()) {
            if (!box->isVisible() || !hasSelection(box))
                continue;
            SCOPED_TRACE(box->objectName().toStdString());
            if (box->hasFocus()) {
                EXPECT_TRUE(paintsHighlight(box));
            } else {
                ++kept;
                EXPECT_FALSE(paintsHighlight(box));
            }
        }
        EXPECT_GE(kept, tabs) << "the boxes left keep their selections";
    }
};

TEST_F(SelectionPaintTest, OnlyTheFocusedBoxOfTheMainWindowPaintsItsSelection)
{
    MainControls ui{w};
    ui.FldFirstName->setText("Al");
    ui.FldCity->setText("Buffalo");
    ui.FldState->setText("NY");
    ui.FldZip->setText("14222");
    // A memo selection is the user's own; it too stays when the focus goes.
    ui.FldAddress->setPlainText("1 Elm St");
    ui.FldAddress->setFocus();
    ui.FldAddress->selectAll();
    tabAndCheck(&w, ui.FldLastName, 5);
    EXPECT_TRUE(ui.FldAddress->textCursor().hasSelection());
    ASSERT_TRUE(ui.FldZip->hasFocus());

    // Back in a box, its selection shows again.
    ui.FldCity->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(ui.FldCity->hasSelectedText());
    EXPECT_TRUE(paintsHighlight(ui.FldCity));
    EXPECT_FALSE(paintsHighlight(ui.FldZip));
}

TEST_F(SelectionPaintTest, OnlyTheFocusedBoxOfThePreferencesPaintsItsSelection)
{
    PrefsWindow& prefs = app.prefsWindow();
    int n = 0;
    for (QLineEdit* box : prefs.findChildren<QLineEdit*>())
        box->setText(QString::number(++n));
    tabAndCheck(&prefs, PrefsControls(prefs).FArea, 4);
}

}  // namespace

namespace {

// A box that has lost the focus draws what a box that never had it draws:
// no text cursor, whatever selection it keeps.
QImage drawnWithoutFocus(FieldEdit* box)
{
    FieldEdit twin(box->parentWidget());
    twin.setFocusPolicy(Qt::NoFocus);
    twin.setGeometry(box->geometry());
    twin.setFont(box->font());
    twin.setPalette(box->palette());
    twin.setFrame(box->hasFrame());
    twin.setAlignment(box->alignment());
    twin.setText(box->text());
    if (box->hasSelectedText())
        twin.setSelection(box->selectionStart(), box->selectedText().size());
    twin.show();
    return twin.grab().toImage();
}

TEST_F(SelectionPaintTest, ABoxLeftBehindDrawsNoCursor)
{
    MainControls ui{w};
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    struct Case {
        const char* name;
        bool selectFirst;
        Qt::FocusReason leaving;
    };
    for (const Case& c : {Case{"tab, text selected", true, Qt::TabFocusReason},
                          Case{"click, text selected", true, Qt::MouseFocusReason},
                          Case{"tab, no selection", false, Qt::TabFocusReason},
                          Case{"click, no selection", false, Qt::MouseFocusReason}}) {
        SCOPED_TRACE(c.name);
        ui.FldCity->setText("Buffalo");
        ui.FldCity->setFocus(Qt::MouseFocusReason);
        ui.FldCity->end(false);
        if (c.selectFirst)
            ui.FldCity->selectAll();
        QTest::qWait(20);
        ui.FldState->setFocus(c.leaving);
        QTest::qWait(20);
        ASSERT_FALSE(ui.FldCity->hasFocus());
        EXPECT_EQ(ui.FldCity->grab().toImage(), drawnWithoutFocus(ui.FldCity));
    }
}

}  // namespace

namespace {

// The navigation bar from the keyboard and the phone-type groups, on a book
// of four entries.
class EntryKeysTest : public KeyboardTest {
protected:
    QString book = dir.filePath(QStringLiteral("trees.qel"));
    MainControls ui{w};
    std::vector<DataAction> reported;

    void SetUp() override
    {
        makeBook(book,
                 {{{"LastName", "Ash"}, {"HPPC1", "2"}, {"HPPC2", "1"}},
                  {{"LastName", "Birch"}, {"HPPC1", "1"}, {"HPPC2", "0"}},
                  {{"LastName", "Cedar"}},
                  {{"LastName", "Dogwood"}, {"HPPC1", "3"}}});
        w.bookFiles().OpenBook(book, QStringLiteral("LastName"));
        QObject::connect(&app.session(), &BookSession::validate, &w, [this](DataAction a) { reported.push_back(a); });
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(w.windowHandle(), k, modifiers);
    }
    QString focused() const
    {
        QWidget* f = QApplication::focusWidget();
        return f ? f->objectName() : QStringLiteral("<none>");
    }
};

// Each key as its button: the same move, reported the same way, also from a
// text box that has a use of its own for the key (the memo's Ctrl+Home).
TEST_F(EntryKeysTest, CtrlHomePageUpPageDownEndMoveAsTheBarsButtons)
{
    struct Step {
        Qt::Key key;
        const char* button;
        DataAction action;
        const char* shown;
    };
    const Step kSteps[] = {
        {Qt::Key_End, "DataLast", DataAction::MoveLast, "Dogwood"},
        {Qt::Key_PageUp, "DataPrevious", DataAction::MovePrevious, "Cedar"},
        {Qt::Key_Home, "DataFirst", DataAction::MoveFirst, "Ash"},
        {Qt::Key_PageUp, "DataPrevious", DataAction::MovePrevious, "Ash"},
        {Qt::Key_PageDown, "DataNext", DataAction::MoveNext, "Birch"},
        {Qt::Key_End, "DataLast", DataAction::MoveLast, "Dogwood"},
        {Qt::Key_PageDown, "DataNext", DataAction::MoveNext, "Dogwood"},
    };
    auto button = [this](const char* name) { return ui.Data1->findChild<QToolButton*>(QLatin1String(name)); };
    // The same walk by the buttons and by the keys, from a line box and
    // from the memo.
    for (QWidget* box : {static_cast<QWidget*>(ui.FldCity), static_cast<QWidget*>(ui.FldNotes)}) {
        for (bool byKey : {false, true}) {
            SCOPED_TRACE(box->objectName().toStdString() + (byKey ? " by key" : " by button"));
            button("DataFirst")->click();
            box->setFocus();
            ASSERT_TRUE(box->hasFocus());
            for (const Step& s : kSteps) {
                SCOPED_TRACE(s.button);
                reported.clear();
                if (byKey)
                    key(s.key, Qt::ControlModifier);
                else
                    button(s.button)->click();
                EXPECT_EQ(ui.FldLastName->text().toStdString(), s.shown);
                EXPECT_EQ(reported, (std::vector<DataAction>{s.action}));
            }
            EXPECT_TRUE(box->hasFocus());
        }
    }
    // The bar is neither shown nor moved for it: the layout stays.
    EXPECT_TRUE(ui.Data1->isHidden());
}

TEST_F(EntryKeysTest, AKeyMoveSavesTheChangedEntryFirst)
{
    ui.FldCity->setFocus();
    QTest::keyClicks(ui.FldCity, "Buffalo");
    key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(ui.FldLastName->text().toStdString(), "Birch");
    EXPECT_EQ(sqliteShell(book, "SELECT LastName, City FROM \"Add\" WHERE City <> '';").toStdString(), "Ash|Buffalo\n");
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(ui.FldCity->text().toStdString(), "Buffalo");
}

// Only while the bar could be used: not for a new entry being typed, not in
// an empty book, not without a book; there the keys are the text boxes' own.
TEST_F(EntryKeysTest, TheKeysRestWhereTheBarCannotBeUsed)
{
    ui.menu11->trigger();  // Add New Entry
    ASSERT_EQ(app.session().state(), BookSession::State::Adding);
    QTest::keyClicks(ui.FldLastName, "Elm");
    reported.clear();
    for (Qt::Key k : {Qt::Key_Home, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_End})
        key(k, Qt::ControlModifier);
    EXPECT_EQ(reported, std::vector<DataAction>{});
    EXPECT_EQ(app.session().state(), BookSession::State::Adding);
    EXPECT_EQ(ui.FldLastName->text().toStdString(), "Elm");
    // Ctrl+Home went to the box: its cursor is at the start.
    EXPECT_EQ(ui.FldLastName->cursorPosition(), 3);

    const QString empty = dir.filePath(QStringLiteral("empty.qel"));
    makeBook(empty, {});
    app.session().unload();
    w.bookFiles().OpenBook(empty, QStringLiteral("LastName"));
    for (QAction* k : w.navigationKeys())
        EXPECT_FALSE(k->isEnabled()) << k->objectName().toStdString();
    // Browsing again, with or without the bar shown.
    w.bookFiles().OpenBook(book, QStringLiteral("LastName"));
    for (QAction* k : w.navigationKeys())
        EXPECT_TRUE(k->isEnabled()) << k->objectName().toStdString();
}

// Tab enters a phone-type group on its selected option (the first when none
// is), whichever option had the focus before; the arrows go round the group
// and choose as a click does.
TEST_F(EntryKeysTest, TabEntersAPhoneGroupOnItsSelectionAndArrowsChoose)
{
    QSignalSpy chosen(&w, &MainWindow::phoneTypeChosen);
    ui.FldZip->setFocus();
    key(Qt::Key_Tab);
    EXPECT_EQ(focused().toStdString(), "RadioPhone1_1");  // Ash: Work
    EXPECT_EQ(ui.FocusLocBox->text().toStdString(), "0");

    chosen.clear();
    key(Qt::Key_Right);
    EXPECT_EQ(focused().toStdString(), "RadioPhone1_2");
    EXPECT_TRUE(ui.RadioPhone1_2->isChecked());
    EXPECT_FALSE(ui.RadioPhone1_1->isChecked());
    EXPECT_EQ(ui.OptBox1->text().toStdString(), "3");
    EXPECT_TRUE(ui.Ringie1->isEnabled());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0], (QList<QVariant>{1, 2}));
    key(Qt::Key_Down);  // round the group
    EXPECT_EQ(focused().toStdString(), "RadioPhone1_0");
    EXPECT_EQ(ui.OptBox1->text().toStdString(), "0");
    key(Qt::Key_Up);
    EXPECT_EQ(focused().toStdString(), "RadioPhone1_2");
    EXPECT_EQ(ui.OptBox1->text().toStdString(), "3");

    // The next entry has no type for number 1: Tab comes in on Home, not on
    // the option that had the focus.
    key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(ui.FldLastName->text().toStdString(), "Birch");
    EXPECT_EQ(sqliteShell(book, "SELECT HPPC1 FROM \"Add\" WHERE LastName = 'Ash';").toStdString(), "3\n");
    ui.FldZip->setFocus();
    key(Qt::Key_Tab);
    EXPECT_EQ(focused().toStdString(), "RadioPhone1_0");
    EXPECT_FALSE(ui.RadioPhone1_0->isChecked());
    key(Qt::Key_Left);
    EXPECT_EQ(focused().toStdString(), "RadioPhone1_2");
    EXPECT_EQ(ui.OptBox1->text().toStdString(), "3");

    // Shift+Tab comes back in on the selection too; Tab leaves the group.
    ui.FldArea2->setFocus();
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused().toStdString(), "RadioPhone2_0");  // Birch: Home
    key(Qt::Key_Tab);
    EXPECT_EQ(focused().toStdString(), "FldArea2");

    // A double-click clears the type: Tab then comes in on the first option.
    QTest::mouseDClick(ui.RadioPhone2_2, Qt::LeftButton);
    ASSERT_EQ(ui.OptBox2->text().toStdString(), "1");
    ui.FldLata1->setFocus();
    key(Qt::Key_Tab);
    EXPECT_EQ(focused().toStdString(), "RadioPhone2_0");
}

// Tab through each window, from its first control round to it again, in the
// order of the window's table of controls; an option group is one stop, on
// its selection.
class TabOrderTest : public EntryKeysTest {
protected:
    QStringList walk(QWidget* window, QWidget* first, int tabs)
    {
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return {"<not active>"};
        first->setFocus(Qt::TabFocusReason);
        QStringList order{focused()};
        for (int i = 0; i < tabs; ++i) {
            QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
            order << focused();
        }
        return order;
    }
};

TEST_F(TabOrderTest, EveryWindowInTheOrderOfItsTable)
{
    // Ash: number 1 Work, number 2 without a type.
    const QStringList main = {"FldLastName",   "FldFirstName",  "FldAddress",   "FldCity",  "FldState",
                              "FldZip",        "RadioPhone1_1", "FldArea1",     "FldPre1",  "FldLata1",
                              "RadioPhone2_0", "FldArea2",      "FldPre2",      "FldLata2", "FldNotes",
                              "FldEmail",      "Combo1",        "fldSearchBox", "SearchBut"};
    EXPECT_EQ(walk(&w, ui.FldLastName, int(main.size())), main + QStringList({"FldLastName"}));

    PrefsWindow& prefs = app.prefsWindow();
    PrefsControls p(prefs);
    const QStringList head = {"FArea", "FLine", "FComm", "FInit", "FHang"};
    const QStringList tail = {"FPerson", "FBaud", "FProgram", "FPat", "CustBut", "FArea"};
    p.FStart->setText("2");
    EXPECT_EQ(walk(&prefs, p.FArea, 14),
              head + QStringList({"SetDefBut", "FFile", "MakeDefBut", "OptUseDef_1"}) + tail);
    p.FStart->setText("1");
    EXPECT_EQ(walk(&prefs, p.FArea, 14),
              head + QStringList({"OptUseDef_0", "SetDefBut", "FFile", "MakeDefBut"}) + tail);
    // The arrows choose there too, with the start mode following.
    p.OptUseDef_0->setFocus();
    QTest::keyClick(prefs.windowHandle(), Qt::Key_Right);
    EXPECT_EQ(focused().toStdString(), "OptUseDef_1");
    EXPECT_EQ(p.FStart->text().toStdString(), "2");
    prefs.hide();

    DefFillWindow& fill = app.defFillWindow();
    const QStringList defFill = {"DefFillCity",  "DefFillState", "DefFillZip",     "DefFillArea1",
                                 "DefFillArea2", "DefFillEmail", "AutoFillButton", "DefFillCity"};
    EXPECT_EQ(walk(&fill, DefFillControls(fill).DefFillCity, 7), defFill);
    fill.hide();

    DialerWindow& dialer = app.dialerWindow();
    EXPECT_EQ(walk(&dialer, dialer.findChild<QWidget*>("DialDial"), 2),
              (QStringList{"DialDial", "DialQuit", "DialDial"}));
    dialer.hide();
    AboutWindow& about = app.aboutWindow();
    EXPECT_EQ(walk(&about, about.findChild<QWidget*>("AllRightyThen"), 1),
              (QStringList{"AllRightyThen", "AllRightyThen"}));
    about.hide();
    StartUpWindow& startUp = app.startUpWindow();
    EXPECT_EQ(walk(&startUp, startUp.findChild<QWidget*>("StartBut2"), 1), (QStringList{"StartBut2", "StartBut2"}));
    startUp.hide();
    EXPECT_EQ(walk(personalize.get(), personalize->findChild<QWidget*>("PersonName"), 2),
              (QStringList{"PersonName", "PersonOK", "PersonName"}));
}

}  // namespace

// The main window as built: controls, menus, the load, quitting, About.
#include "app/app.h"
#include "gui/windows/aboutwindow.h"
#include "gui/windows/mainwindow.h"
#include "support/fakes.h"
#include "support/mainui.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace qel;

namespace {

// Builds the whole program on fake dialogs and a fake help viewer and checks its main window from
// the outside. Tests reach controls, menus and actions by object name through child(), so a
// renamed object fails here even if it still looks right. The two large tables list positions and
// menu items, and their tests walk them row by row; positions are in twips and are divided by 15
// to get pixels. googletest makes a new fixture for each test, so every test begins with a freshly
// loaded window. Tests that need fields or entry commands in use first call ShowAllFields() and
// gotrecord(), and those about ending the program run the event loop through endsProgram().
class MainWindowTest : public ::testing::Test {
protected:
    // The fakes stand before app because app is given their addresses. Members are built in this
    // order and destroyed in reverse, so both fakes outlive the program that points to them.
    test::FakeDialogs dialogs;
    test::FakeHelpViewer help;
    App app{{&dialogs, &help, QStringLiteral(QEL_PROGRAM_DIR)}};
    MainWindow& w = app.mainWindow();

    // Looks at any depth under the window and matches both the object name and the type, where a
    // base type such as QLineEdit also finds its subclasses. A miss records a failure but does not
    // stop the test, and null comes back, so loops that go on to use the pointer guard it with
    // ASSERT_NE.
    template <class T = QWidget> T* child(const char* name)
    {
        T* c = w.findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Keyboard tests need the window to be active. ASSERT_TRUE leaves only this helper when
    // activation times out; the failure is recorded, but the calling test carries on.
    void showActive(QWidget* window)
    {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // Runs the event loop until the program asks to end; false if it never does.
    bool endsProgram(const std::function<void()>& act)
    {
        bool timedOut = false;
        // The action is queued with no delay so that it runs once exec() has started. Asking Qt to
        // quit before the loop runs has no effect, and a direct call here would leave exec()
        // waiting for the time limit.
        QTimer::singleShot(0, act);
        QTimer::singleShot(5000, [&] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        // The exit code tells the endings apart: the five second limit leaves with 1, an ordinary
        // quit with 0. Any other code counts as a failure too.
        const int rc = QCoreApplication::exec();
        return rc == 0 && !timedOut;
    }
};

// One expected control per row, with its position measured from the inside of its parent, not from
// the window.
struct Placed {
    const char* name;
    const char* parent;  // frame it sits in, or the window's inside
    // Compared with the exact class name from the meta-object, namespace included, so a base class
    // or a subclass does not match.
    const char* kind;
    const char* caption;
    int left, top, width, height;  // twips
};

// Captions are window texts, frame titles or button texts.
const Placed kPlaced[] = {
    {"Frame6", "centralwidget", "QGroupBox", "Name", 120, 150, 5055, 795},
    {"FldLastName", "Frame6", "qel::FieldEdit", "", 120, 240, 2535, 420},
    {"FldFirstName", "Frame6", "qel::FieldEdit", "", 2760, 240, 2175, 420},
    {"Frame4", "centralwidget", "QGroupBox", "Address", 120, 990, 5055, 1455},
    {"FldAddress", "Frame4", "qel::MemoEdit", "", 120, 270, 4815, 615},
    {"FldCity", "Frame4", "qel::FieldEdit", "", 120, 960, 2115, 375},
    {"FldState", "Frame4", "qel::FieldEdit", "", 2340, 960, 1155, 375},
    {"FldZip", "Frame4", "qel::FieldEdit", "", 3600, 960, 1335, 375},
    {"Frame1", "centralwidget", "QGroupBox", "Number", 120, 2490, 3255, 1035},
    {"RadioPhone1_0", "Frame1", "QRadioButton", "&Home", 120, 180, 735, 375},
    {"RadioPhone1_1", "Frame1", "QRadioButton", "&Work", 960, 180, 795, 375},
    {"RadioPhone1_2", "Frame1", "QRadioButton", "&Pager/Cellular", 1740, 180, 1395, 375},
    {"Ringie1", "Frame1", "QPushButton", "&Dial", 120, 540, 435, 375},
    {"FldArea1", "Frame1", "qel::FieldEdit", "", 780, 540, 555, 375},
    {"FldPre1", "Frame1", "qel::FieldEdit", "", 1500, 540, 555, 375},
    {"FldLata1", "Frame1", "qel::FieldEdit", "", 2340, 540, 675, 375},
    {"Frame2", "centralwidget", "QGroupBox", "Number", 120, 3570, 3255, 1035},
    {"RadioPhone2_0", "Frame2", "QRadioButton", "H&ome", 120, 180, 795, 375},
    {"RadioPhone2_1", "Frame2", "QRadioButton", "Wo&rk", 960, 180, 735, 375},
    {"RadioPhone2_2", "Frame2", "QRadioButton", "Pa&ger/Cellular", 1740, 180, 1395, 375},
    {"Ringie2", "Frame2", "QPushButton", "D&ial", 120, 540, 435, 375},
    {"FldArea2", "Frame2", "qel::FieldEdit", "", 780, 540, 555, 375},
    {"FldPre2", "Frame2", "qel::FieldEdit", "", 1500, 540, 555, 375},
    {"FldLata2", "Frame2", "qel::FieldEdit", "", 2340, 540, 675, 375},
    {"Frame5", "centralwidget", "QGroupBox", "Memos", 3480, 2490, 3495, 2115},
    {"FldNotes", "Frame5", "qel::MemoEdit", "", 120, 240, 3255, 1755},
    {"Frame3", "centralwidget", "QGroupBox", "E-Mail Address", 120, 4650, 6855, 795},
    {"FldEmail", "Frame3", "qel::FieldEdit", "", 120, 300, 6615, 360},
    {"Frame7", "centralwidget", "QGroupBox", "Search", 5280, 720, 1695, 1725},
    {"Combo1", "Frame7", "QComboBox", "", 120, 270, 1425, 300},
    {"Label7", "Frame7", "QLabel", "Criteria", 120, 600, 480, 195},
    {"fldSearchBox", "Frame7", "qel::FieldEdit", "", 120, 840, 1425, 315},
    {"SearchBut", "Frame7", "QPushButton", "Search", 120, 1230, 1455, 375},
    {"Data1", "centralwidget", "qel::DataControl", "", 5280, 270, 1695, 375},
    {"FileNm", "centralwidget", "qel::FieldEdit", "", 120, 5550, 6855, 285},
};

// Gives the visible caption whatever the control's kind; the QAbstractButton branch serves push
// buttons and option buttons alike. Edits, the combo box and the data control fall through to a
// null string, which compares equal to the empty caption in their rows.
QString captionOf(QWidget* w)
{
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    return {};
}

TEST_F(MainWindowTest, ControlsStandWhereTheLayoutPutsThem)
{
    EXPECT_EQ(w.objectName(), "QelAddress");
    EXPECT_EQ(w.windowTitle(), "QelAddress 2.0");
    // 7140 by 5880 twips make 476 by 392 pixels for the area inside the menu bar and frame. The
    // next line expects the window itself at 16, 55.
    EXPECT_EQ(w.centralWidget()->size(), QSize(7140 / 15, 5880 / 15));
    EXPECT_EQ(w.pos(), QPoint(240 / 15, 825 / 15));
    for (const Placed& p : kPlaced) {
        SCOPED_TRACE(p.name);
        QWidget* c = child(p.name);
        // Ends the test here, since the lines below use the pointer.
        ASSERT_NE(c, nullptr);
        EXPECT_STREQ(c->metaObject()->className(), p.kind);
        EXPECT_EQ(c->parentWidget()->objectName(), p.parent);
        // FldLastName, for example, is listed at 120, 240 with size 2535 by 420, which becomes 8,
        // 16 and 169 by 28 pixels. The table's figures are multiples of 15, so the integer
        // division loses nothing.
        const QRect placed(p.left / 15, p.top / 15, p.width / 15, p.height / 15);
        if (auto* label = qobject_cast<QLabel*>(c)) {
            // A label's caption is seen whole: it may run on to the right.
            EXPECT_EQ(label->geometry().topLeft(), placed.topLeft());
            EXPECT_EQ(label->height(), placed.height());
            // Label7 is listed as 480 twips, 32 pixels. If the font needs more than that for
            // "Criteria", the size hint wins; a font that needs less leaves the label at 32.
            EXPECT_EQ(label->width(), std::max(placed.width(), label->sizeHint().width()));
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
        } else {
            EXPECT_EQ(c->geometry(), placed);
        }
        EXPECT_EQ(captionOf(c), QLatin1String(p.caption));
        // Every control is seen whole inside its frame and the window.
        EXPECT_TRUE(c->parentWidget()->rect().contains(c->geometry()));
    }
    // The parenthesis and dash labels sit at their place, sized to their text.
    const struct {
        // No width or height is listed here, because these labels must take exactly their size
        // hint. Both sets of three repeat the same offsets.
        const char* name;
        const char* text;
        int left, top;
    } labels[] = {{"Label6", "(", 660, 570}, {"Label5", ")", 1350, 570}, {"Label4", "-", 2160, 540},
                  {"Label3", "(", 660, 570}, {"Label2", ")", 1350, 570}, {"Label1", "-", 2160, 540}};
    for (const auto& l : labels) {
        auto* label = child<QLabel>(l.name);
        EXPECT_EQ(label->text(), l.text);
        EXPECT_EQ(label->pos(), QPoint(l.left / 15, l.top / 15)) << l.name;
        EXPECT_EQ(label->size(), label->sizeHint()) << l.name;
    }
}

// The layout binds the controls that the entry's table names, each to its
// column and with its typing limit, and nothing else.
TEST_F(MainWindowTest, FieldsAreBoundWithTheirLimits)
{
    // Collected from the widgets themselves, so a control bound without a row in the table shows
    // up as an extra name. An unset property gives an invalid QVariant, which is how unbound
    // widgets are passed over.
    QStringList bound;
    for (QWidget* c : w.findChildren<QWidget*>())
        if (c->property("dataField").isValid())
            bound << c->objectName();
    QStringList named;
    for (const FieldInfo& f : entryFields()) {
        SCOPED_TRACE(f.control);
        named << QLatin1String(f.control);
        QWidget* c = child(f.control);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->property("dataField").toString(), f.column);
        EXPECT_EQ(c->property("typingLimit").toInt(), f.typingLimit);
    }
    // One list is in widget tree order and the other in table order, so both are sorted before
    // comparing. Duplicates stay in a QStringList, so a name found twice on one side also fails.
    bound.sort();
    named.sort();
    EXPECT_EQ(bound, named);
    EXPECT_EQ(bound.size(), kFieldCount);
}

TEST_F(MainWindowTest, FontsAndColoursFollowTheLayout)
{
    const struct {
        const char* name;
        qreal points;
        bool bold;
        // False means just "not pure red"; the exact colour is left open for those rows.
        bool red;
    } looks[] = {
        {"FldLastName", 12, true, true},  {"FldFirstName", 12, true, true}, {"FldAddress", 9.75, false, false},
        {"FldZip", 9.75, false, false},   {"FldArea1", 9.75, true, true},   {"FldLata2", 9.75, true, true},
        {"FldNotes", 9.75, false, false}, {"FldEmail", 9.75, false, false}, {"Label4", 13.5, true, false},
        {"Label6", 12, true, false},      {"Label7", 8, false, false},      {"Combo1", 8, false, false},
    };
    for (const auto& l : looks) {
        QWidget* c = child(l.name);
        EXPECT_EQ(c->font().family(), "Liberation Sans") << l.name;
        // The size is read as a real number because 9.75 and 13.5 do not fit the integer
        // pointSize().
        EXPECT_DOUBLE_EQ(c->font().pointSizeF(), l.points) << l.name;
        EXPECT_EQ(c->font().bold(), l.bold) << l.name;
        EXPECT_EQ(c->palette().color(QPalette::Text) == QColor(Qt::red), l.red) << l.name;
    }
    auto* search = child<QGroupBox>("Frame7");
    EXPECT_EQ(search->palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_EQ(search->palette().color(QPalette::WindowText), QColor(Qt::red));
    // Label7 sits inside Frame7, whose title is red. Child widgets take over their parent's
    // palette unless they set their own, so the label's black has to be checked separately.
    EXPECT_EQ(child("Label7")->palette().color(QPalette::WindowText), QColor(Qt::black));
    auto* file = child<QLineEdit>("FileNm");
    EXPECT_TRUE(file->isReadOnly());
    EXPECT_FALSE(file->hasFrame());
    EXPECT_EQ(file->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(file->palette().color(QPalette::Base), QColor(192, 192, 192));
    EXPECT_EQ(child<QPlainTextEdit>("FldNotes")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // Click focus lets the mouse reach the Dial buttons while Tab passes them by; the tab order
    // test relies on the same policy.
    EXPECT_EQ(child("Ringie1")->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(child("Ringie2")->focusPolicy(), Qt::ClickFocus);
}

TEST_F(MainWindowTest, HiddenTextBoxesLieBelowTheWindowUnseen)
{
    for (const char* name : {"FileNameBox", "FocusLocBox", "Crit", "OptBox1", "OptBox2"}) {
        QWidget* c = child(name);
        // isHidden() reads the widget's own hidden state. The window is not shown in this test, so
        // isVisible() would be false for every control and prove nothing.
        EXPECT_TRUE(c->isHidden()) << name;
        EXPECT_EQ(c->focusPolicy(), Qt::NoFocus) << name;
        // 392 is the height of the window's inside in pixels, 5880 / 15, so a box with this y or
        // more starts below the visible area.
        EXPECT_GE(c->y(), 392) << name;
    }
}

TEST_F(MainWindowTest, TabGoesThroughTheFieldsInOrder)
{
    w.ShowAllFields();
    showActive(&w);
    // 23 names, left to right and frame by frame, with the option buttons of each phone ahead of
    // its number fields.
    const char* order[] = {"FldLastName",   "FldFirstName",  "FldAddress",    "FldCity",      "FldState", "FldZip",
                           "RadioPhone1_0", "RadioPhone1_1", "RadioPhone1_2", "FldArea1",     "FldPre1",  "FldLata1",
                           "RadioPhone2_0", "RadioPhone2_1", "RadioPhone2_2", "FldArea2",     "FldPre2",  "FldLata2",
                           "FldNotes",      "FldEmail",      "Combo1",        "fldSearchBox", "SearchBut"};
    // The focus chain, keeping what Tab stops at; each option button is in
    // it, though Tab stops at one of each group (the keyboard test's part).
    QStringList chain;
    QWidget* c = child("FldLastName");
    // The focus chain is a ring through the window's widgets, including those that Tab skips. The
    // walk starts at the last name and ends once 23 stops are collected; the limit of 200 steps
    // ends it when too few match. The condition leaves out the menu bar, the window itself, which
    // has no parent, and the combo box's internal popup container.
    for (int i = 0; i < 200 && chain.size() < int(std::size(order)); ++i, c = c->nextInFocusChain())
        if (((c->focusPolicy() & Qt::TabFocus) == Qt::TabFocus || qobject_cast<QRadioButton*>(c)) && c->window() == &w
            && !qobject_cast<QMenuBar*>(c) && c->parentWidget() && !c->inherits("QComboBoxPrivateContainer"))
            chain << c->objectName();
    QStringList expected;
    for (const char* name : order)
        expected << name;
    EXPECT_EQ(chain, expected);
    EXPECT_FALSE(child("Ringie1")->focusPolicy() & Qt::TabFocus);
}

// One expected menu entry, which may be a command, a separator or a submenu. An empty shortcut
// means that the item has none.
struct Item {
    const char* name;
    const char* menu;  // the menu holding it
    const char* caption;
    const char* shortcut;
    bool checkable;
};

// Rows for one menu must stand in the order in which that menu shows them, because the test builds
// its expected lists from them. A submenu such as menu99 appears twice over: as an item of Menu0
// and as the menu of its own rows.
const Item kItems[] = {
    {"menu1", "Menu0", "Create New Book", "", false},
    {"menu2", "Menu0", "Open/Reopen Book", "", false},
    {"spcer2", "Menu0", "", "", false},
    {"menu99", "Menu0", "Bring Up...", "", false},
    {"menu3", "menu99", "Program Manager", "", false},
    {"menu52", "menu99", "File Manager", "", false},
    {"menu54", "menu99", "", "", false},
    {"spacer2", "Menu0", "", "", false},
    {"menu5", "Menu0", "Quit QelAddress", "Ctrl+Q", false},
    {"Menu7", "menu6", "Copy", "Ctrl+C", false},
    {"menu8", "menu6", "Cut", "Ctrl+X", false},
    {"menu9", "menu6", "Paste", "Ctrl+V", false},
    {"menu11", "Menu10", "Add New Entry", "F2", false},
    {"menu12", "Menu10", "Update Entry", "F3", false},
    {"Menu13", "Menu10", "Find/Search Entry", "F4", false},
    {"menu14", "Menu10", "Delete Current Entry", "Shift+Del", false},
    {"menu15", "Menu10", "", "", false},
    {"menu50", "Menu10", "Browse Entries", "", true},
    {"menu18", "menu17", "Enable Default Fill", "", true},
    {"Menu19", "menu17", "Default Fill Preferences", "", false},
    {"menu20", "menu17", "", "", false},
    {"menu21", "menu17", "Copy Single Record to Clipboard", "", false},
    {"Menu22", "menu17", "Copy All Records To...", "", false},
    {"menu24", "Menu22", "Clipboard", "", false},
    {"Menu25", "Menu22", "MSWrite", "", false},
    {"menu26", "Menu22", "Notepad", "", false},
    {"spacer1", "menu17", "", "", false},
    {"menu28", "menu17", "QelAddress Preferences", "", false},
    {"menu29", "menu17", "", "", false},
    {"menu30", "menu17", "Help...", "F1", false},
    {"menu32", "menu31", "About QelAddress", "", false},
};

// A submenu's name belongs to the QMenu and not to the action that opens it, so both are tried.
// Only the menu's direct actions are searched, which proves that the item sits in that very menu
// and not deeper; null means it does not.
QAction* actionNamed(QMenu* menu, const QString& name)
{
    for (QAction* a : menu->actions()) {
        if (a->objectName() == name || (a->menu() && a->menu()->objectName() == name))
            return a;
    }
    return nullptr;
}

TEST_F(MainWindowTest, MenuBarHoldsEveryItemInOrder)
{
    QStringList bar;
    for (QAction* a : w.menuBar()->actions())
        bar << a->menu()->objectName() + "=" + a->text();
    EXPECT_EQ(bar, QStringList({"Menu0=&File", "menu6=&Edit", "Menu10=&Book", "menu17=He&lpers", "menu31=&About"}));

    // Keyed by menu name, so the map's own sorting does not matter: each list inside it keeps the
    // order of the table.
    std::map<QString, QStringList> order;
    for (const Item& item : kItems) {
        SCOPED_TRACE(item.name);
        auto* menu = child<QMenu>(item.menu);
        ASSERT_NE(menu, nullptr);
        QAction* a = actionNamed(menu, QLatin1String(item.name));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QLatin1String(item.caption));
        EXPECT_EQ(a->shortcut(), QKeySequence(QLatin1String(item.shortcut)));
        EXPECT_EQ(a->isCheckable(), item.checkable);
        EXPECT_FALSE(a->isChecked());
        // An item without a caption must be a separator, except menu54. That one is a real command
        // whose text is still empty here; saving the preferences gives it the program name.
        EXPECT_EQ(a->isSeparator(), !*item.caption && QLatin1String(item.name) != "menu54");
        order[item.menu] << item.name;
    }
    // Nothing else in the menus, and in this order.
    for (const auto& [menuName, names] : order) {
        // Missing items have already failed above. Comparing whole lists now catches an extra
        // item, or two that changed places.
        QStringList actual;
        for (QAction* a : child<QMenu>(menuName.toLatin1().constData())->actions())
            actual << (a->menu() ? a->menu()->objectName() : a->objectName());
        EXPECT_EQ(actual, names) << menuName.toStdString();
    }
}

TEST_F(MainWindowTest, LoadLeavesNoEntryShownAndLastNameChosen)
{
    // The window has not been shown, so these checks read each control's own hidden or enabled
    // state as the load left it.
    for (QWidget* f : w.entryFields())
        EXPECT_TRUE(f->isHidden()) << f->objectName().toStdString();
    EXPECT_TRUE(child("fldSearchBox")->isHidden());
    EXPECT_FALSE(child("SearchBut")->isEnabled());
    // Two phones with three option buttons each, counted from 1 and from 0: six buttons in total.
    for (int n = 1; n <= 2; ++n)
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(w.radioPhone(n, i)->isEnabled());
    EXPECT_TRUE(child("Data1")->isHidden());
    EXPECT_FALSE(child("Ringie1")->isEnabled());
    EXPECT_FALSE(child("Ringie2")->isEnabled());
    for (QAction* a : w.entryMenus())
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    // Commands that need no entry stay usable.
    for (const char* name : {"menu1", "menu2", "menu3", "menu52", "menu54", "menu5", "menu11", "menu18", "Menu19",
                             "menu28", "menu30", "menu32"})
        EXPECT_TRUE(child<QAction>(name)->isEnabled()) << name;
    // Frames, labels and the Dial buttons show.
    for (const char* name : {"Frame1", "Frame2", "Frame3", "Frame4", "Frame5", "Frame6", "Frame7", "Ringie1", "Ringie2",
                             "Label7", "Combo1", "FileNm"})
        EXPECT_FALSE(child(name)->isHidden()) << name;

    auto* combo = child<QComboBox>("Combo1");
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    EXPECT_EQ(items, QStringList({"First Name", "Last Name", "Address", "City", "State", "Zip", "Memo"}));
    // Index 1 is "Last Name", the second item, since the combo box counts from zero. The hidden
    // Crit box must agree with it, spelled without the space.
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(child<QLineEdit>("Crit")->text(), "LastName");
    EXPECT_EQ(child<QLineEdit>("FocusLocBox")->text(), "");
    // The help file is expected in the folder that the fixture passes to App as the program
    // folder.
    EXPECT_EQ(w.helpFile(), QStringLiteral(QEL_PROGRAM_DIR "/qelhelp.html"));
}

// The first run closes the window, so it is shown again before the Quit command gets its turn.
TEST_F(MainWindowTest, ClosingOrQuitEndsTheProgram)
{
    w.show();
    EXPECT_TRUE(endsProgram([&] { w.close(); }));
    w.show();
    EXPECT_TRUE(endsProgram([&] { child<QAction>("menu5")->trigger(); }));
}

TEST_F(MainWindowTest, MenuShortcutsWinOverTextFields)
{
    // The load leaves the fields hidden and the entry commands disabled. A hidden field cannot
    // take the keyboard focus and a disabled action does not answer its shortcut, so both calls
    // come before the keys are sent.
    w.ShowAllFields();
    w.gotrecord();
    showActive(&w);
    auto* field = child<QLineEdit>("FldLastName");
    field->setFocus();
    field->setText("Birch");
    // With the whole text selected, a Cut or Shift+Del handled by the field would empty it. That
    // makes the unchanged "Birch" at the end meaningful.
    field->selectAll();
    const struct {
        const char* action;
        int key;
        Qt::KeyboardModifiers mods;
    } keys[] = {{"Menu7", Qt::Key_C, Qt::ControlModifier},
                {"menu8", Qt::Key_X, Qt::ControlModifier},
                {"menu9", Qt::Key_V, Qt::ControlModifier},
                {"menu14", Qt::Key_Delete, Qt::ShiftModifier},
                {"menu11", Qt::Key_F2, {}},
                {"menu12", Qt::Key_F3, {}},
                {"Menu13", Qt::Key_F4, {}},
                {"menu30", Qt::Key_F1, {}}};
    for (const auto& k : keys) {
        QSignalSpy spy(child<QAction>(k.action), &QAction::triggered);
        // The key goes to the field and not to the window, because a Qt line edit normally claims
        // the copy, cut and paste keys for itself. One signal per key shows that the menu got it,
        // and got it once.
        QTest::keyClick(field, Qt::Key(k.key), k.mods);
        EXPECT_EQ(spy.count(), 1) << k.action;
    }
    // The field kept its text: Cut and Shift+Del went to the menu, not to it.
    EXPECT_EQ(field->text(), "Birch");

    // Ctrl+Q would end a loop that is not yet running, so the key is queued first and
    // endsProgram() is given nothing more to do.
    QTimer::singleShot(0, [&] { QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier); });
    EXPECT_TRUE(endsProgram([] {}));
}

TEST_F(MainWindowTest, AboutMinimisesTheMainWindowUntilLeft)
{
    showActive(&w);
    child<QAction>("menu32")->trigger();
    // Asked before aboutWindow() is called, so the menu command alone must have made the window.
    ASSERT_TRUE(app.hasAboutWindow());
    AboutWindow& about = app.aboutWindow();
    EXPECT_TRUE(w.isMinimized());
    EXPECT_TRUE(about.isVisible());
    EXPECT_EQ(about.windowTitle(), "About QelAddress 2.0");
    // 426 by 236 pixels, placed at 41, 122 on the next line.
    EXPECT_EQ(about.size(), QSize(6390 / 15, 3540 / 15));
    EXPECT_EQ(about.pos(), QPoint(615 / 15, 1830 / 15));
    EXPECT_EQ(about.palette().color(QPalette::Window), QColor(Qt::white));
    // The three hints are tested together: a single one left set makes the result non-zero and
    // fails.
    EXPECT_FALSE(about.windowFlags()
                 & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint));
    auto* button = about.findChild<QPushButton*>("AllRightyThen");
    EXPECT_EQ(button->text(), "All-Righty-Then!");
    EXPECT_EQ(button->geometry(), QRect(510 / 15, 3030 / 15, 1905 / 15, 375 / 15));
    EXPECT_TRUE(button->font().bold());
    EXPECT_DOUBLE_EQ(button->font().pointSizeF(), 9.75);
    auto* text = about.findChild<QLabel*>("Label4");
    EXPECT_TRUE(text->text().startsWith("Thank you for using QelAddress."));
    EXPECT_EQ(text->geometry(), QRect(3120 / 15, 150 / 15, 3105 / 15, 2745 / 15));
    auto* picture = about.findChild<QLabel*>("Picture1");
    // The picture is checked directly in pixels. It is 207 wide from the left edge, and the text
    // label starts at 3120 / 15 = 208, just clear of it.
    EXPECT_EQ(picture->pixmap().size(), QSize(207, 199));
    EXPECT_EQ(picture->geometry(), QRect(0, 0, 207, 199));

    // Restoring by hand keeps the one About window; About again minimises again.
    w.showNormal();
    child<QAction>("menu32")->trigger();
    EXPECT_TRUE(w.isMinimized());
    // Comparing addresses shows that the second command brought back the same object and did not
    // build another.
    EXPECT_EQ(&app.aboutWindow(), &about);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWindowTest, AboutClosedByTheWindowManagerRestoresAndIsMadeAnew)
{
    showActive(&w);
    child<QAction>("menu32")->trigger();
    // A QPointer turns null when its object is destroyed, so the deletion can be seen without
    // touching freed memory.
    QPointer<AboutWindow> first = &app.aboutWindow();
    first->close();
    EXPECT_FALSE(w.isMinimized());
    // Deferred deletions wait for an event loop, and none runs in this test, so they are delivered
    // by hand. The main window must already be restored before this point.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(app.hasAboutWindow());
    // With the old window gone, the same command has to build a new one and minimise the main
    // window again.
    child<QAction>("menu32")->trigger();
    EXPECT_TRUE(app.hasAboutWindow());
    EXPECT_TRUE(app.aboutWindow().isVisible());
    EXPECT_TRUE(w.isMinimized());
}

}  // namespace

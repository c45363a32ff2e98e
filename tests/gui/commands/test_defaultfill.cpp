// The default-fill window and its two menu items.
#include "gui/windows/deffillwindow.h"
#include "support/layout.h"
#include "support/mainfixture.h"
#include "support/windowui.h"

using namespace qel;
using namespace qel::test;

namespace {

using DefaultFillTest = MainFixture;

TEST_F(DefaultFillTest, WindowIsLaidOutWithItsLimits)
{
    DefFillWindow& fill = app.defFillWindow();
    EXPECT_EQ(fill.windowTitle(), "AutoFill Preferences");
    EXPECT_TRUE(fill.windowFlags() & Qt::FramelessWindowHint);
    // Sizes are written in layout units, 15 to a pixel, so the integer divisions give x 112, y
    // 152, width 271 and height 204.
    EXPECT_EQ(fill.geometry(), QRect(1680 / 15, 2280 / 15, 4065 / 15, 3060 / 15));
    expectLayout(fill,
                 {
                     {"Shape1", "", 15, 15, 4020, 3030, 0},
                     {"Frame1", "Fields Available", 180, 120, 3675, 2385, 0},
                     {"Label10", "City", 180, 300, 375, 195, 0},
                     {"DefFillCity", "", 180, 540, 1665, 285, 20},
                     {"Label1", "State", 1950, 300, 525, 195, 0},
                     {"DefFillState", "", 1950, 540, 1515, 285, 20},
                     {"Label2", "Zip", 210, 930, 405, 195, 0},
                     {"DefFillZip", "", 180, 1170, 1665, 285, 10},
                     {"Label3", "Area1", 1950, 930, 540, 195, 0},
                     {"DefFillArea1", "", 1950, 1170, 705, 285, 3},
                     {"Label4", "Area2", 2760, 930, 615, 195, 0},
                     {"DefFillArea2", "", 2760, 1170, 705, 285, 3},
                     {"Label5", "E-Mail", 210, 1590, 705, 195, 0},
                     {"DefFillEmail", "", 180, 1830, 3315, 285, 60},
                     {"AutoFillButton", "Done", 1260, 2640, 1515, 315, 0},
                 });
    for (FieldEdit* f : fill.findChildren<FieldEdit*>())
        EXPECT_EQ(f->text(), "") << f->objectName().toStdString();
    // The walk starts at the city field and must end on the button, so a user can fill in the
    // window and leave it from the keyboard.
    expectTabOrder(DefFillControls(fill).DefFillCity,
                   {"DefFillCity", "DefFillState", "DefFillZip", "DefFillArea1", "DefFillArea2", "DefFillEmail",
                    "AutoFillButton"});
}

TEST_F(DefaultFillTest, PreferencesDisableTheMainWindowUntilDone)
{
    w.show();
    EXPECT_FALSE(ui.menu18->isChecked());
    // The menu item acts as a modal opening without a nested event loop: trigger() returns with
    // the window up and the main window disabled.
    ui.Menu19->trigger();
    DefFillWindow& fill = app.defFillWindow();
    DefFillControls d(fill);
    EXPECT_FALSE(w.isEnabled());
    EXPECT_TRUE(fill.isVisible());

    d.DefFillCity->setFocus();
    QTest::keyClicks(d.DefFillCity, "Buffalo");
    d.DefFillEmail->setFocus();
    // Typed keys pass through the field's own length limit, so of 70 characters the first 60 stay.
    QTest::keyClicks(d.DefFillEmail, QString(70, QLatin1Char('e')));
    EXPECT_EQ(d.DefFillEmail->text().size(), 60);
    QTest::mouseClick(d.AutoFillButton, Qt::LeftButton);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(fill.isVisible());

    // Done hid the window without destroying it. The second opening must bring back the same
    // object, which also keeps the pointers in d valid and the typed city in place.
    ui.Menu19->trigger();
    EXPECT_EQ(&app.defFillWindow(), &fill);
    EXPECT_EQ(d.DefFillCity->text(), "Buffalo");
    EXPECT_FALSE(w.isEnabled());
}

TEST_F(DefaultFillTest, ClosedFromOutsideItLeavesAsDoneDoes)
{
    w.show();
    ui.Menu19->trigger();
    DefFillWindow& fill = app.defFillWindow();
    DefFillControls d(fill);
    d.DefFillZip->setText("14222");
    // close() takes the path of the close event instead of the Done button. It too has to enable
    // the main window, which would otherwise stay unusable with nothing left on screen to release
    // it.
    fill.close();
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(fill.isVisible());
    EXPECT_EQ(DefFillControls(app.defFillWindow()).DefFillZip->text(), "14222");
}

TEST_F(DefaultFillTest, EnableDefaultFillFlipsItsCheckMark)
{
    ui.menu18->trigger();
    EXPECT_TRUE(ui.menu18->isChecked());
    ui.menu18->trigger();
    EXPECT_FALSE(ui.menu18->isChecked());
    // hasDefFillWindow() asks without creating the window, so this shows that flipping the check
    // mark does not build it.
    EXPECT_FALSE(app.hasDefFillWindow());
}

}  // namespace

// Every control that a user reaches, in every window, tells a screen reader
// through Qt's accessibility interface what it holds, and shows a tooltip;
// every window carries the program's icon.
#include "gui/commands/dialer.h"
#include "gui/windows/aboutwindow.h"
#include "gui/windows/deffillwindow.h"
#include "gui/windows/dialerwindow.h"
#include "gui/windows/prefswindow.h"
#include "gui/windows/startupwindow.h"
#include "support/mainfixture.h"
#include "support/qtprint.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextEdit>

using namespace qel;
using namespace qel::test;

namespace {

// Text boxes that are never shown: the window's named variables.
const QSet<QString> kNeverShown = {"FileNameBox", "FocusLocBox", "Crit", "OptBox1", "OptBox2", "FStart"};

QString accessibleName(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

bool isControl(QWidget* w)
{
    // Qt's own parts: a drop-down list's list, the menu bar's overflow button.
    if (w->objectName().startsWith(QLatin1String("qt_")) || qobject_cast<QComboBox*>(w->parentWidget())
        || (w->parentWidget() && w->parentWidget()->inherits("QComboBoxPrivateContainer")))
        return false;
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)
        || qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w);
}

class Accessibility : public MainFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(firstRunDir.isValid());
        firstRun.start();
        ASSERT_NE(firstRun.startUpWindow().personalize(), nullptr);
        auto* dialer = w.findChild<Dialer*>();
        ASSERT_NE(dialer, nullptr);
        windows = {{"main window", &w},
                   {"start-up", &firstRun.startUpWindow()},
                   {"first run", firstRun.startUpWindow().personalize()},
                   {"preferences", &app.prefsWindow()},
                   {"default fill", &app.defFillWindow()},
                   {"dialer", &app.dialerWindow()},
                   {"about", &app.aboutWindow()}};
    }

    QTemporaryDir firstRunDir;
    App firstRun{{&dialogs, &help, firstRunDir.path()}};
    std::vector<std::pair<const char*, QWidget*>> windows;
};

TEST_F(Accessibility, EveryControlHasADistinctNameAndATooltip)
{
    int controls = 0;
    for (const auto& [what, window] : windows) {
        SCOPED_TRACE(what);
        QMap<QString, QString> names;  // name -> object
        for (QWidget* c : window->findChildren<QWidget*>()) {
            if (!isControl(c) || kNeverShown.contains(c->objectName()))
                continue;
            ++controls;
            SCOPED_TRACE(c->objectName().toStdString());
            const QString name = accessibleName(c);
            EXPECT_FALSE(name.isEmpty());
            EXPECT_FALSE(c->toolTip().isEmpty());
            EXPECT_FALSE(names.contains(name)) << name.toStdString() << " also names " << names[name].toStdString();
            names[name] = c->objectName();
        }
    }
    // 30 on the main window (with the navigation bar's four buttons), 1 and
    // 2 on the start-up and first-run windows, 15 preferences, 7 default
    // fill, 3 in the dialer, 1 in the About window.
    EXPECT_EQ(controls, 59);
}

TEST_F(Accessibility, NamesSayWhatEachBoxHolds)
{
    struct Named {
        const char* window;
        const char* object;
        const char* name;
    };
    const Named kNamed[] = {
        {"main window", "FldLastName", "Last name"},
        {"main window", "FldFirstName", "First name"},
        {"main window", "FldAddress", "Street address"},
        {"main window", "FldState", "State"},
        {"main window", "FldZip", "ZIP code"},
        {"main window", "RadioPhone1_0", "First number: Home"},
        {"main window", "RadioPhone2_1", "Second number: Work"},
        {"main window", "RadioPhone2_2", "Second number: Pager/Cellular"},
        {"main window", "FldArea2", "Second number: area code"},
        {"main window", "FldLata1", "First number: last four digits"},
        {"main window", "Ringie2", "Dial the second number"},
        {"main window", "DataFirst", "First entry"},
        {"main window", "DataLast", "Last entry"},
        {"first run", "PersonName", "Your first and last name"},
        {"preferences", "FComm", "Modem port"},
        {"preferences", "OptUseDef_1", "Use default file"},
        {"default fill", "DefFillZip", "Default ZIP code"},
        {"default fill", "DefFillArea2", "Default area code of the second number"},
        {"dialer", "DialStatus", "Dial string"},
        {"about", "AllRightyThen", "All-Righty-Then!"},
    };
    for (const Named& n : kNamed) {
        SCOPED_TRACE(n.object);
        QWidget* window = nullptr;
        for (const auto& [what, wnd] : windows)
            if (QLatin1String(what) == QLatin1String(n.window))
                window = wnd;
        ASSERT_NE(window, nullptr);
        auto* c = window->findChild<QWidget*>(QLatin1String(n.object));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(accessibleName(c).toStdString(), n.name);
    }
    // On Linux a drop-down list is named by its choice, as screen readers
    // expect, and labelled by its frame.
    QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(ui.Combo1);
    EXPECT_EQ(combo->text(QAccessible::Name).toStdString(), "Last Name");
    const auto labels = combo->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0].first->text(QAccessible::Name).toStdString(), "Search");
    EXPECT_EQ(ui.Combo1->accessibleName().toStdString(), "Search field");
    // The radio buttons' frame tells the two numbers apart.
    const auto frame = QAccessible::queryAccessibleInterface(ui.RadioPhone2_0)->relations(QAccessible::Label);
    ASSERT_EQ(frame.size(), 1);
    EXPECT_EQ(frame[0].first->text(QAccessible::Name).toStdString(), "Second number");

    // The captions stay as they were.
    EXPECT_EQ(ui.RadioPhone2_1->text().toStdString(), "Wo&rk");
    EXPECT_EQ(ui.Frame1->title().toStdString(), "Number");
}

TEST_F(Accessibility, EveryWindowCarriesTheProgramIcon)
{
    const QImage own = QImage(":/pictures/qel.png").convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (const auto& [what, window] : windows) {
        SCOPED_TRACE(what);
        const QIcon icon = window->windowIcon();
        EXPECT_EQ(icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), own);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(256, 256)));
    }
}

}  // namespace

// Every control that a user reaches, in every window, tells a screen reader
// through Qt's accessibility interface what it holds, and shows a tooltip;
// every window carries the program's icon.
#include "gui/commands/dialer.h"
#include "gui/widgets/helpviewer.h"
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
#include <QTextBrowser>
#include <QTextEdit>

#include <map>
#include <string>

using namespace qel;
using namespace qel::test;

namespace {

// Text boxes that are never shown: the window's named variables.
const QSet<QString> kNeverShown = {"FileNameBox", "FocusLocBox", "Crit", "OptBox1", "OptBox2", "FStart"};

// A widget without an interface yields a visible text instead of a null pointer, so a comparison
// fails with a readable message. The interface belongs to Qt and is not deleted here.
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
    // The exclusions above have to come first, since Qt's own parts are lists and buttons too and
    // would pass these casts. QPlainTextEdit is not a QTextEdit and needs its own cast, while a
    // QTextBrowser is covered by QTextEdit.
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)
        || qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w);
}

class Accessibility : public MainFixture {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so no test works with a
        // half-filled list of windows.
        ASSERT_TRUE(firstRunDir.isValid());
        firstRun.start();
        // The first-run window comes from a second App started on an empty folder.
        ASSERT_NE(firstRun.startUpWindow().personalize(), nullptr);
        auto* dialer = w.findChild<Dialer*>();
        ASSERT_NE(dialer, nullptr);
        // These names are keys: the tables in the tests below find their windows by them, so a
        // name changed here must be changed there too.
        windows = {{"main window", &w},
                   {"start-up", &firstRun.startUpWindow()},
                   {"first run", firstRun.startUpWindow().personalize()},
                   {"preferences", &app.prefsWindow()},
                   {"default fill", &app.defFillWindow()},
                   {"dialer", &app.dialerWindow()},
                   {"about", &app.aboutWindow()}};
    }

    // Declared before firstRun, which takes its path, and so also removed after it. The second App
    // shares the fixture's dialogs and help viewer.
    QTemporaryDir firstRunDir;
    App firstRun{{&dialogs, &help, firstRunDir.path()}};
    // Borrowed pointers: the windows belong to the two Apps.
    std::vector<std::pair<const char*, QWidget*>> windows;
};

TEST_F(Accessibility, EveryControlHasADistinctNameAndATooltip)
{
    // The total guards the loop itself: without it, a search that found nothing, or a control that
    // isControl missed, would pass unnoticed. A control added to any of these windows changes the
    // number expected below.
    int controls = 0;
    for (const auto& [what, window] : windows) {
        SCOPED_TRACE(what);
        // Made anew for each window, so a name must be unique within its window but may return in
        // another.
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
    // Window, object name and spoken name. The names carry what the captions leave to the layout,
    // such as which of the two numbers a button belongs to.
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
        // Compared as QLatin1String, because == on two char pointers would compare addresses and
        // not letters.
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
    // The interface answers with the current choice, while the name set on the widget, "Search
    // field", is still there and is checked separately below.
    EXPECT_EQ(combo->text(QAccessible::Name).toStdString(), "Last Name");
    // Asks for the interfaces that label this one; each result pairs an interface with its
    // relation, hence the .first below.
    const auto labels = combo->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0].first->text(QAccessible::Name).toStdString(), "Search");
    EXPECT_EQ(ui.Combo1->accessibleName().toStdString(), "Search field");
    // The radio buttons' frame tells the two numbers apart.
    const auto frame = QAccessible::queryAccessibleInterface(ui.RadioPhone2_0)->relations(QAccessible::Label);
    // Exactly one label, so a reader is told of one frame and not of several.
    ASSERT_EQ(frame.size(), 1);
    EXPECT_EQ(frame[0].first->text(QAccessible::Name).toStdString(), "Second number");

    // The captions stay as they were.
    EXPECT_EQ(ui.RadioPhone2_1->text().toStdString(), "Wo&rk");
    EXPECT_EQ(ui.Frame1->title().toStdString(), "Number");
}

// A screen reader is told what kind of window each is: Qt would call the
// plain widget windows "clients" (fillers on the accessibility bus).
TEST_F(Accessibility, EveryWindowSaysItIsAFrameOrADialog)
{
    // A window missing from this map makes at() throw, which fails the test, so a window added to
    // the fixture must be given its role here.
    const std::map<std::string, QAccessible::Role> kRoles = {
        {"main window", QAccessible::Window}, {"start-up", QAccessible::Window},     {"first run", QAccessible::Dialog},
        {"preferences", QAccessible::Dialog}, {"default fill", QAccessible::Dialog}, {"dialer", QAccessible::Dialog},
        {"about", QAccessible::Dialog}};
    for (const auto& [what, window] : windows) {
        SCOPED_TRACE(what);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(window);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), kRoles.at(what));
        // The name follows the title bar, so sighted users and screen readers get the same name
        // for a window.
        EXPECT_EQ(iface->text(QAccessible::Name), window->windowTitle());
    }
}

// The hidden boxes stay as they are, but no screen reader meets a nameless
// text among the controls.
TEST_F(Accessibility, TheHiddenBoxesAreNamed)
{
    // The same six boxes as in kNeverShown: a further hidden box needs an entry in both, or it is
    // counted as a control there or goes unchecked here.
    const std::map<std::string, std::string> kNames = {{"FileNameBox", "Default book path (hidden)"},
                                                       {"FocusLocBox", "Field last focused (hidden)"},
                                                       {"Crit", "Search column (hidden)"},
                                                       {"OptBox1", "First number: phone type code (hidden)"},
                                                       {"OptBox2", "Second number: phone type code (hidden)"},
                                                       {"FStart", "Start mode (hidden)"}};
    for (const auto& [object, name] : kNames) {
        SCOPED_TRACE(object);
        QWidget* box = w.findChild<QWidget*>(QString::fromStdString(object));
        // A box that is not on the main window is looked for in the preferences.
        if (!box)
            box = app.prefsWindow().findChild<QWidget*>(QString::fromStdString(object));
        ASSERT_NE(box, nullptr);
        // isHidden() and not !isVisible(): a box in a window that is not shown is invisible
        // anyway, while isHidden() is true only when the box itself was hidden.
        EXPECT_TRUE(box->isHidden());
        EXPECT_EQ(accessibleName(box).toStdString(), name);
    }
}

// The help window is a frame holding a document: its text through the text
// interface, and each link a child of role Link, named by its text, that
// follows the link when pressed.
TEST(HelpAccessibility, TheHelpTextIsADocumentWithItsLinks)
{
    QWidget active;
    BrowserHelpViewer viewer;
    // Uses the program's own help page, so the checks below rely on it having a link with the text
    // "Navigation bar" that leads to #navbar.
    viewer.request(&active, QStringLiteral(QEL_PROGRAM_DIR "/qelhelp.html"), HelpViewer::ShowFile, 0);
    ASSERT_NE(viewer.window(), nullptr);
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(viewer.window());
    EXPECT_EQ(frame->role(), QAccessible::Window);
    EXPECT_EQ(frame->text(QAccessible::Name).toStdString(), "QelAddress Help");

    QAccessibleInterface* document = QAccessible::queryAccessibleInterface(viewer.browser());
    EXPECT_EQ(document->role(), QAccessible::Document);
    EXPECT_EQ(document->text(QAccessible::Name).toStdString(), "Help text");
    // No nameless layers between the two: a reader goes from the frame straight to the document.
    EXPECT_EQ(document->parent(), frame);
    QAccessibleTextInterface* text = document->textInterface();
    ASSERT_NE(text, nullptr);
    // The whole range must equal the plain text, so that the interface's character positions are
    // those of the shown text.
    EXPECT_EQ(text->text(0, text->characterCount()), viewer.browser()->toPlainText());

    // Keyed by the link's text; of several links with the same text the last one is kept.
    std::map<std::string, QAccessibleInterface*> links;
    for (int i = 0; i < document->childCount(); ++i) {
        QAccessibleInterface* child = document->child(i);
        ASSERT_NE(child, nullptr);
        // child() and indexOfChild() must agree, or a reader stepping from one link to its
        // neighbours would lose its place.
        EXPECT_EQ(document->indexOfChild(child), i);
        if (child->role() == QAccessible::Link) {
            EXPECT_EQ(child->parent(), document);
            links[child->text(QAccessible::Name).toStdString()] = child;
        }
    }
    ASSERT_TRUE(links.count("Navigation bar"));
    QAccessibleInterface* navbar = links["Navigation bar"];
    // The value is the target as the page writes it, not a full address.
    EXPECT_EQ(navbar->text(QAccessible::Value).toStdString(), "#navbar");
    ASSERT_NE(navbar->actionInterface(), nullptr);
    EXPECT_EQ(navbar->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    // Pressing through the interface must do what a click does. The fragment becomes navbar while
    // the path stays the same, so it was a jump within the page and not another file.
    navbar->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(viewer.browser()->source().fragment().toStdString(), "navbar");
    EXPECT_EQ(viewer.browser()->source().path(), QUrl::fromLocalFile(QEL_PROGRAM_DIR "/qelhelp.html").path());
}

TEST_F(Accessibility, EveryWindowCarriesTheProgramIcon)
{
    // QImage's comparison takes the format into account for some images, so both sides are brought
    // to the same one first.
    const QImage own = QImage(":/pictures/qel.png").convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (const auto& [what, window] : windows) {
        SCOPED_TRACE(what);
        const QIcon icon = window->windowIcon();
        // Equality also covers the size, so the icon must hold this picture unscaled at 32 by 32.
        EXPECT_EQ(icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), own);
        // The large size must be in the icon itself; otherwise big views would have to make do
        // with a smaller picture.
        EXPECT_TRUE(icon.availableSizes().contains(QSize(256, 256)));
    }
}

}  // namespace

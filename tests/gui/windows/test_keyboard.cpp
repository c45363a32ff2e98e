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
#include "support/windowui.h"

#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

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

// The Dial buttons, the phone types that allow them and the dialer window,
// dialling a fake modem on a real pseudo-terminal.
#include "app/app.h"
#include "gui/commands/bookfiles.h"
#include "gui/commands/dialer.h"
#include "gui/commands/phonetypes.h"
#include "gui/widgets/dialogs.h"
#include "gui/windows/dialerwindow.h"
#include "gui/windows/mainwindow.h"
#include "gui/windows/prefswindow.h"
#include "platform/serialport.h"
#include "support/books.h"
#include "support/fakemodem.h"
#include "support/fakes.h"
#include "support/mainui.h"
#include "support/windowui.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace qel;
using test::ShownBox;

namespace {

// Expected once the modem has answered OK; the failure notices look different, so comparing the
// whole box also tells the outcomes apart.
const ShownBox kPickUp{BoxIcon::None, BoxButtons::Ok, "Number Dialed",
                       "Please Pick Up the Phone and Either Press Enter or Click OK"};
const ShownBox kNoPort{BoxIcon::None, BoxButtons::Ok, "QelAddress 2.0",
                       "CommPort: Not Available. Change the CommPort Property in the Preferences."};

// Builds the expected box for failures the dialer reports under its own title. An unavailable port
// is the exception: it gives kNoPort, with the program's title and no icon.
ShownBox dialerNotice(const QString& text)
{
    return {BoxIcon::Exclamation, BoxButtons::Ok, "QelDialer", text};
}

// Runs the whole program against a fake modem and works it through its widgets. The modem, the
// folder and the dialog services are declared before app, so they are destroyed after it and are
// still there when a closing App hangs up.
class DialerTest : public ::testing::Test {
protected:
    test::FakeModem modem;
    QTemporaryDir programDir;
    test::FakeDialogs dialogs;
    QtDialogs realBoxes;
    bool useRealBoxes = false;  // the real QMessageBox, each closed by the test
    test::FakeHelpViewer help;
    std::unique_ptr<App> app;
    // Owned by app, so it dangles once a test resets app.
    MainWindow* w = nullptr;
    std::unique_ptr<test::MainControls> controls;

    void SetUp() override
    {
        ASSERT_TRUE(programDir.isValid());
        ASSERT_TRUE(QDir(programDir.path()).mkdir("devices"));
        // The program finds its port through this link: port "2" in the preferences leads to
        // devices/com2, and from there to the modem's pseudo-terminal.
        ASSERT_TRUE(QFile::link(modem.slavePath(), port()));
        // The cast gives both branches a common type; pointers to two different Dialogs classes
        // would not convert to each other.
        Dialogs* boxes = useRealBoxes ? static_cast<Dialogs*>(&realBoxes) : &dialogs;
        app = std::make_unique<App>(App::Services{boxes, &help, programDir.path()});
        w = &app->mainWindow();
        controls = std::make_unique<test::MainControls>(*w);
        Settings settings = firstRunSettings("Pat Doe");
        // These values reappear in the expected bytes: "2" picks the linked port, "9" is the
        // prefix before the comma, and "ATH0" with a carriage return is kHangUp.
        settings[FComm] = "2";
        settings[FLine] = "9";
        settings[FHang] = "ATH0";
        app->prefsWindow().setSettings(settings);
        // One entry with two numbers: the first in area 716, dialled as a local call, the second
        // in area 212, dialled with "1-" and the area code.
        test::makeBook(programDir.filePath("friends.qel"),
                       {{{"FirstName", "Ada"},
                         {"LastName", "Byron"},
                         {"Area1", "716"},
                         {"Phone1", "555"},
                         {"Lata1", "1234"},
                         {"HPPC1", "0"},
                         {"Area2", "212"},
                         {"Phone2", "555"},
                         {"Lata2", "9876"},
                         {"HPPC2", "2"}}});
        w->bookFiles().OpenBook(programDir.filePath("friends.qel"), "LastName");
        w->show();
        w->activateWindow();
        // Focus can be checked only in an active window, so a test does not start before the main
        // window is one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }

    QString port() const { return programDir.filePath("devices/com2"); }
    test::MainControls& ui() { return *controls; }
    // Tests set the text of these fields without saving, and the next call already uses it.
    test::PrefsControls prefs() { return test::PrefsControls(app->prefsWindow()); }
    DialerWindow& dialerWindow() { return app->dialerWindow(); }
    test::DialerControls dui() { return test::DialerControls(dialerWindow()); }
    static void press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // A user's double-click: press, release, double-click, release.
    static void doubleClick(QWidget* widget)
    {
        // The first press and release make a full click, so an enabled radio button is already
        // checked when the double-click reaches it.
        QTest::mousePress(widget, Qt::LeftButton);
        QTest::mouseRelease(widget, Qt::LeftButton);
        QTest::mouseDClick(widget, Qt::LeftButton);
        QTest::mouseRelease(widget, Qt::LeftButton);
    }
    // Runs the event loop until the condition holds; the limit only keeps a
    // broken build from hanging.
    static bool eventually(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 10000); }
    // What the modem has received, once it has at least these many bytes.
    QByteArray modemGot(qsizetype bytes)
    {
        // A timeout is not reported here: the bytes received so far are returned and the caller's
        // comparison fails. The modem keeps its bytes from call to call, so expected values grow
        // through a test, and surplus bytes show up too.
        eventually([&] { return modem.received().size() >= bytes; });
        return modem.received();
    }
    // The order matters: the window is asked for only when there is one.
    bool dialerShown() { return app->hasDialerWindow() && dialerWindow().isVisible(); }
    // Dial button of number 1, then "Dial".
    void dialNumber1()
    {
        // The first press brings up the dialer, whose Dial button the second one needs. The
        // function returns without waiting for the modem, so the call is normally still in
        // progress afterwards.
        press(ui().Ringie1);
        press(dui().DialDial);
    }
    void expectBackAtTheMainWindow()
    {
        // The dialer is hidden here but still exists, so both its buttons must be ready for the
        // next call.
        EXPECT_FALSE(dialerWindow().isVisible());
        EXPECT_FALSE(w->isMinimized());
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(dui().DialDial->isEnabled());
        EXPECT_TRUE(dui().DialQuit->isEnabled());
    }
};

// Made of the dial command "ATDT", the prefix "9,", the local number "555-1234", a semicolon and a
// carriage return: 16 bytes. In the common modem command set the semicolon returns the modem to
// command mode after dialling, so it can answer OK and take the hang-up. With the 5 bytes of
// kHangUp, a complete call is 21 bytes.
const QByteArray kDial1 = "ATDT9,555-1234;\r";
const QByteArray kHangUp = "ATH0\r";

TEST_F(DialerTest, WindowAsLaidOut)
{
    press(ui().Ringie2);
    DialerWindow& d = dialerWindow();
    EXPECT_EQ(d.windowTitle(), "QelDialer");
    EXPECT_EQ(d.size(), QSize(3135 / 15, 1185 / 15));
    // Equal limits make the size fixed, at 209 by 79 pixels.
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
    EXPECT_EQ(d.pos(), QPoint(2205 / 15, 3195 / 15));
    EXPECT_FALSE(d.windowFlags()
                 & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint
                    | Qt::WindowCloseButtonHint));
    // The main window is minimised while the dialer is up, and many window systems hide a window's
    // children along with it, so the dialer must stand on its own.
    EXPECT_EQ(d.parentWidget(), nullptr);
    test::DialerControls u(d);
    EXPECT_EQ(u.DialStatus->geometry(), QRect(120 / 15, 120 / 15, 2895 / 15, 435 / 15));
    EXPECT_EQ(u.DialStatus->font().pointSize(), 12);
    EXPECT_EQ(u.DialStatus->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(u.DialStatus->isReadOnly());
    // Without focus the read-only text stays out of the Tab order, and the keyboard goes to the
    // two buttons.
    EXPECT_EQ(u.DialStatus->focusPolicy(), Qt::NoFocus);
    // The longest usual dial string fits its box.
    EXPECT_EQ(u.DialStatus->text(), "9,1-212-555-9876");
    // The box is 193 pixels wide; the 8 taken off leave room for its frame and margins, so the
    // text must stay under 185.
    EXPECT_LT(u.DialStatus->fontMetrics().horizontalAdvance(u.DialStatus->text()), u.DialStatus->width() - 8);
    EXPECT_EQ(u.DialDial->text(), "Dial");
    EXPECT_EQ(u.DialDial->geometry(), QRect(120 / 15, 660 / 15, 1335 / 15, 435 / 15));
    EXPECT_EQ(u.DialQuit->text(), "Quit");
    EXPECT_EQ(u.DialQuit->geometry(), QRect(1680 / 15, 660 / 15, 1335 / 15, 435 / 15));
    // This order also decides where the focus goes when Dial is disabled during a call.
    EXPECT_EQ(u.DialDial->nextInFocusChain(), u.DialQuit);
}

TEST_F(DialerTest, DialButtonShowsTheDialStringWhileTheMainWindowIsMinimised)
{
    // The area code is left out when it equals the user's own: number 1 is in 716, so own area
    // "716" gives "9,555-1234" and "212" gives "1-716-" in front. The comparison is exact, so "716
    // " with a space counts as another area. An empty outside line still leaves its comma.
    const struct {
        int number;
        const char* ownArea;
        const char* outsideLine;
        const char* dialString;
    } cases[] = {
        {1, "716", "9", "9,555-1234"}, {2, "716", "9", "9,1-212-555-9876"},   {1, "716", "", ",555-1234"},
        {2, "212", "", ",555-9876"},   {1, "212", "81", "81,1-716-555-1234"}, {1, "716 ", "9", "9,1-716-555-1234"},
    };
    // A QPointer turns null when its window is deleted, so the comparison below cannot pass by
    // chance with a new window at the old address.
    QPointer<DialerWindow> first;
    for (const auto& c : cases) {
        prefs().FArea->setText(c.ownArea);
        prefs().FLine->setText(c.outsideLine);
        press(c.number == 1 ? ui().Ringie1 : ui().Ringie2);
        ASSERT_TRUE(app->hasDialerWindow());
        EXPECT_EQ(dui().DialStatus->text(), c.dialString) << c.number << " " << c.ownArea;
        EXPECT_TRUE(w->isMinimized());
        EXPECT_TRUE(dialerWindow().isVisible());
        if (!first)
            first = &dialerWindow();
        EXPECT_EQ(&dialerWindow(), first.data());  // one window, shown again

        press(dui().DialQuit);
        expectBackAtTheMainWindow();
    }
    // An empty area code gives "1-" and a second hyphen.
    ui().FldArea1->setText("");
    // The preferences still hold the last case: own area "716 " and outside line "9".
    press(ui().Ringie1);
    EXPECT_EQ(dui().DialStatus->text(), "9,1--555-1234");
    EXPECT_TRUE(dialogs.boxes.empty());
    // Showing the number and quitting must leave the line untouched, with not even a hang-up sent.
    EXPECT_EQ(modem.received(), "");
}

TEST_F(DialerTest, DialSendsTheCommandWaitsForOkAndHangsUp)
{
    // The answer has to be arranged before the click, since it goes to the next command the modem
    // receives.
    modem.answerNextCommand("\r\nOK\r\n");
    dialNumber1();
    // Dialling: the modem's answer has not been read yet.
    EXPECT_TRUE(dialerWindow().isDialing());
    EXPECT_FALSE(dui().DialDial->isEnabled());
    // Quit stays usable during the wait because it is the way to cancel the call.
    EXPECT_TRUE(dui().DialQuit->isEnabled());
    EXPECT_TRUE(w->isMinimized());

    ASSERT_TRUE(eventually([&] { return !dialerWindow().isDialing(); }));
    EXPECT_EQ(dialerWindow().reply(), kDial1 + "\r\nOK\r\n");  // its echo, then the answer
    EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{kPickUp});
    // The exact bytes also fix the order: one dial command, then one hang-up.
    EXPECT_EQ(modemGot(kDial1.size() + kHangUp.size()), kDial1 + kHangUp);
    expectBackAtTheMainWindow();

    // The port was let go: another call goes through the same way.
    modem.answerNextCommand("OK\r\n");
    // The preferences are read again for each call: "ATDP" takes the place of "ATDT", and the new
    // hang-up string ends the same call.
    prefs().FInit->setText("ATDP");
    prefs().FHang->setText("ATH++");
    press(ui().Ringie2);
    press(dui().DialDial);
    ASSERT_TRUE(eventually([&] { return !dialerWindow().isDialing(); }));
    const QByteArray second = "ATDP9,1-212-555-9876;\rATH++\r";
    EXPECT_EQ(modemGot(kDial1.size() + kHangUp.size() + second.size()), kDial1 + kHangUp + second);
    EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>({kPickUp, kPickUp}));
}

TEST_F(DialerTest, OkCountsOnlyInCapitalsAndOnceBothLettersArrived)
{
    dialNumber1();
    // The echo shows that the command has arrived, so what the modem says next follows it in the
    // reply.
    ASSERT_TRUE(eventually([&] { return dialerWindow().reply() == kDial1; }));
    // Neither "ok" nor "Ok" may end the wait, and the last "O" is sent without its "K". The dialer
    // must therefore search the reply gathered so far: looking at each read alone would miss an OK
    // split in two.
    modem.say("\r\nok\r\nOk\r\nO");
    ASSERT_TRUE(eventually([&] { return dialerWindow().reply().endsWith("O"); }));
    EXPECT_TRUE(dialerWindow().isDialing());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(dialerWindow().isVisible());

    modem.say("K\r\n");
    ASSERT_TRUE(eventually([&] { return !dialerWindow().isDialing(); }));
    EXPECT_EQ(dialerWindow().reply(), kDial1 + "\r\nok\r\nOk\r\nOK\r\n");
    EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{kPickUp});
    EXPECT_EQ(modemGot(kDial1.size() + kHangUp.size()), kDial1 + kHangUp);
}

TEST_F(DialerTest, AnErrorReplyEndsTheWaitAndHangsUp)
{
    // Grows by 21 bytes a round, as the modem's record is not cleared: 63 after the third error.
    // The same dialer serves all five calls, so each must start with an empty reply, or an earlier
    // error could be found again.
    QByteArray sent;
    for (const char* error : {"ERROR", "NO DIALTONE", "BUSY", "NO CARRIER", "NO ANSWER"}) {
        dialogs.boxes.clear();
        modem.answerNextCommand(QByteArray("\r\n") + error + "\r\n");
        dialNumber1();
        ASSERT_TRUE(eventually([&] { return !dialerWindow().isDialing(); })) << error;
        sent += kDial1 + kHangUp;
        EXPECT_EQ(modemGot(sent.size()), sent) << error;
        EXPECT_EQ(dialogs.boxes,
                  std::vector<ShownBox>{
                      dialerNotice(QString("The modem answered \"%1\": the call did not go through.").arg(error))});
        expectBackAtTheMainWindow();
    }
}

TEST_F(DialerTest, NoAnswerEndsAtTheLimitWithTheHangUp)
{
    // The two presses are done separately here because the limit has to be set on an existing
    // dialer, before its call begins.
    press(ui().Ringie1);
    dialerWindow().setReplyLimit(200);
    press(dui().DialDial);
    EXPECT_TRUE(dialerWindow().isDialing());
    ASSERT_TRUE(eventually([&] { return !dialerWindow().isDialing(); }));
    EXPECT_EQ(dialogs.boxes,
              std::vector<ShownBox>{
                  dialerNotice("The modem did not answer. Check that it is switched on and connected to the "
                               "port set in the Preferences.")});
    // Silence does not prove that the modem ignored the command, so the hang-up is sent here too.
    EXPECT_EQ(modemGot(kDial1.size() + kHangUp.size()), kDial1 + kHangUp);
    expectBackAtTheMainWindow();
}

TEST_F(DialerTest, QuitCancelsTheWaitAndHangsUp)
{
    dialNumber1();
    // Quitting only after the command has arrived makes this a cancelled call and not one that
    // never started.
    ASSERT_EQ(modemGot(kDial1.size()), kDial1);
    ASSERT_TRUE(dialerWindow().isDialing());
    press(dui().DialQuit);
    // The call is over as soon as the click returns, with no event loop run in between.
    EXPECT_FALSE(dialerWindow().isDialing());
    expectBackAtTheMainWindow();
    EXPECT_EQ(modemGot(kDial1.size() + kHangUp.size()), kDial1 + kHangUp);
    EXPECT_TRUE(dialogs.boxes.empty());
    // A late "OK" belongs to no call: the next one waits for its own answer.
    modem.say("\r\nOK\r\n");
    modem.answerNextCommand("\r\nBUSY\r\n");
    dialNumber1();
    ASSERT_TRUE(eventually([&] { return !dialerWindow().isDialing(); }));
    // Had the leftover OK been taken for this call's answer, the box would be kPickUp.
    EXPECT_EQ(dialogs.boxes,
              std::vector<ShownBox>{dialerNotice("The modem answered \"BUSY\": the call did not go through.")});
    EXPECT_EQ(modemGot(2 * (kDial1.size() + kHangUp.size())), kDial1 + kHangUp + kDial1 + kHangUp);
}

TEST_F(DialerTest, ClosingTheDialerHangsUpAndTheNextDialMakesANewOne)
{
    dialNumber1();
    ASSERT_EQ(modemGot(kDial1.size()), kDial1);
    QPointer<DialerWindow> first = &dialerWindow();
    // Unlike Quit, closing destroys the dialer. The hang-up must go out before that, and the main
    // window must come back.
    first->close();
    EXPECT_FALSE(w->isMinimized());
    EXPECT_EQ(modemGot(kDial1.size() + kHangUp.size()), kDial1 + kHangUp);
    // A deleteLater() takes effect only when its event is delivered. Sending it here makes the
    // deletion certain before the next checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    // The program must forget the destroyed window, or the next Dial would use a dead pointer.
    EXPECT_FALSE(app->hasDialerWindow());

    modem.answerNextCommand("OK\r\n");
    dialNumber1();
    ASSERT_TRUE(eventually([&] { return !dialerWindow().isDialing(); }));
    EXPECT_EQ(modemGot(2 * (kDial1.size() + kHangUp.size())), kDial1 + kHangUp + kDial1 + kHangUp);
    EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{kPickUp});
}

TEST_F(DialerTest, EndingTheProgramWhileDialingHangsUp)
{
    dialNumber1();
    ASSERT_EQ(modemGot(kDial1.size()), kDial1);
    // Destroys the program in the middle of a call, and w and the controls must not be used after
    // this. The modem belongs to the fixture and can still tell what it received.
    app.reset();
    EXPECT_EQ(modemGot(kDial1.size() + kHangUp.size()), kDial1 + kHangUp);
}

TEST_F(DialerTest, AModemThatGoesAwayEndsTheWait)
{
    dialNumber1();
    ASSERT_EQ(modemGot(kDial1.size()), kDial1);
    // Unplugged only after the command has arrived, so the failure comes during the wait and not
    // on opening the port. With the port gone, no hang-up is expected.
    modem.unplug();
    ASSERT_TRUE(eventually([&] { return !dialerWindow().isDialing(); }));
    EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{dialerNotice("The modem's port stopped working while dialing.")});
    expectBackAtTheMainWindow();
}

TEST_F(DialerTest, MainWindowDialWhileWaitingShowsTheNewStringOnly)
{
    dialNumber1();
    ASSERT_EQ(modemGot(kDial1.size()), kDial1);
    // The user brings the main window back by hand during the call, which makes its Dial buttons
    // reachable again.
    w->showNormal();
    press(ui().Ringie2);
    EXPECT_EQ(dui().DialStatus->text(), "9,1-212-555-9876");
    EXPECT_TRUE(w->isMinimized());
    EXPECT_TRUE(dialerWindow().isDialing());
    modem.say("\r\nOK\r\n");
    ASSERT_TRUE(eventually([&] { return !dialerWindow().isDialing(); }));
    // The bytes are those of number 1 alone: the second press changed the text and minimised the
    // main window, but neither restarted nor replaced the call.
    EXPECT_EQ(modemGot(kDial1.size() + kHangUp.size()), kDial1 + kHangUp);
}

TEST_F(DialerTest, PortNotAvailable)
{
    ASSERT_TRUE(QFile::link(programDir.filePath("devices/nothing-here"), programDir.filePath("devices/com3")));
    // The port is held by a separate process, as it would be by another program.
    QProcess holder;
    const struct {
        const char* what;
        const char* comm;
        const char* baud;
        bool held;
    } cases[] = {
        {"link to no device", "3", "9600", false},  {"held by another program", "2", "9600", true},
        {"not a port", "5", "9600", false},         {"no modem", "N", "9600", false},
        {"empty port", "", "9600", false},          {"port with a space", "2 ", "9600", false},
        {"speed not a number", "2", "fast", false}, {"speed zero", "2", "0", false},
    };
    for (const auto& c : cases) {
        dialogs.boxes.clear();
        // The dialer is opened before the preferences change, because with port "N" the Dial
        // button of the main window does nothing.
        press(ui().Ringie1);
        prefs().FComm->setText(c.comm);
        prefs().FBaud->setText(c.baud);
        if (c.held) {
            holder.start(QStringLiteral(QEL_PORT_HOLDER), {port()});
            // The helper prints "held" once it has the port; dialling before that would be a race.
            ASSERT_TRUE(holder.waitForReadyRead(10000));
            ASSERT_EQ(holder.readAllStandardOutput(), "held\n");
        }
        press(dui().DialDial);
        EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{kNoPort}) << c.what;
        EXPECT_FALSE(dialerWindow().isDialing());
        // The dialer stays up until Quit.
        EXPECT_TRUE(dialerWindow().isVisible()) << c.what;
        EXPECT_TRUE(w->isMinimized()) << c.what;
        EXPECT_TRUE(dui().DialDial->isEnabled());
        if (c.held) {
            // The end of its input tells the helper to finish, and the wait makes sure that the
            // port is free for the check below.
            holder.closeWriteChannel();
            ASSERT_TRUE(holder.waitForFinished(10000));
        }
        // Our side let the port go.
        SerialPort after;
        // This tries com2 in each case, also where the preferences named another port.
        EXPECT_TRUE(after.open(port(), 9600)) << c.what;
        after.close();
        press(dui().DialQuit);
        expectBackAtTheMainWindow();
        // Restored for the next round, whose first press needs a port other than "N".
        prefs().FComm->setText("2");
        prefs().FBaud->setText("9600");
    }
    // Nothing went out before the first call that could go through.
    dialogs.boxes.clear();
    modem.answerNextCommand("OK\r\n");
    dialNumber1();
    ASSERT_TRUE(eventually([&] { return !dialerWindow().isDialing(); }));
    // Exactly one call's 21 bytes, so none of the eight failed attempts sent anything.
    EXPECT_EQ(modemGot(kDial1.size() + kHangUp.size()), kDial1 + kHangUp);
}

// The keyboard's Dial: each call's dialer comes up with the focus on "Dial",
// so that Enter dials, also after an earlier call failed (the button was
// disabled meanwhile, which moves the focus on to "Quit"). The real box.
class DialerKeyboardTest : public DialerTest {
protected:
    // Set in the constructor because SetUp() runs after it and hands the chosen dialogs to the
    // program.
    DialerKeyboardTest() { useRealBoxes = true; }
};

TEST_F(DialerKeyboardTest, EnterDialsOnEveryCall)
{
    ASSERT_TRUE(QFile::link(programDir.filePath("devices/nothing-here"), programDir.filePath("devices/com3")));
    // This link leads nowhere, so each Dial fails at once and brings up the box.
    prefs().FComm->setText("3");
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        press(ui().Ringie1);
        ASSERT_TRUE(dialerShown());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialerWindow()));
        EXPECT_TRUE(dui().DialDial->hasFocus());
        QStringList shown;
        bool dialerUpWhileShown = false;
        // The key press below does not return while the modal box is open, so the box is answered
        // from a timer. The function looks for it every 20 ms by scheduling itself again, and
        // notes the text and whether the dialer is visible before it clicks OK.
        std::function<void()> answer = [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                QTimer::singleShot(20, answer);
                return;
            }
            shown << box->windowTitle() + " / " + box->text();
            dialerUpWhileShown = dialerWindow().isVisible();
            // With the box as context, the click is dropped if the box is gone by then.
            QTimer::singleShot(100, box, [box] { box->button(QMessageBox::Ok)->click(); });
        };
        QTimer::singleShot(0, answer);
        // Sent to the window and not to the button, so the key goes to whichever widget has the
        // focus, as a real one would.
        QTest::keyClick(dialerWindow().windowHandle(), Qt::Key_Return);
        // Waits for the box to close as well, since an open modal box would block the click on
        // Quit.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty() && !QApplication::activeModalWidget(); }, 10000));
        EXPECT_EQ(shown, QStringList{"QelAddress 2.0 / " + kNoPort.text});
        EXPECT_TRUE(dialerUpWhileShown);
        // The dialer stays up until Quit.
        EXPECT_TRUE(dialerWindow().isVisible());
        EXPECT_TRUE(w->isMinimized());
        press(dui().DialQuit);
        expectBackAtTheMainWindow();
    }
}

TEST_F(DialerTest, WhatNoModemShouldGetIsRefused)
{
    const QString badNumber = "This number cannot be dialed: a telephone number may hold only digits, spaces, "
                              "the signs - ( ) , * # @ ! and the letters A to D, P, T and W. Correct the entry "
                              "and dial again.";
    // The outside line is part of the dialled string, so a bad one gets the message about the
    // number; the two command strings have their own. A carriage return would end the command
    // early and start another, and a semicolon would end the dial string. The hang-up string is
    // checked before dialling, although it is sent last.
    const struct {
        QLineEdit* field;
        const char* value;
        QString text;
    } cases[] = {
        {ui().FldLata1, "12;4", badNumber},
        {ui().FldLata1, "1\r34", badNumber},
        {ui().FldPre1, "5\n5", badNumber},
        {ui().FldLata1, "1x34", badNumber},
        {prefs().FLine, "9;", badNumber},
        {prefs().FInit, "ATZ\rATDT",
         "The Modem Initialization String in the Preferences holds characters that are not modem commands. "
         "Correct it and dial again."},
        {prefs().FHang, "ATH\n0",
         "The Modem Hangup String in the Preferences holds characters that are not modem commands. Correct "
         "it and dial again."},
    };
    for (const auto& c : cases) {
        // Put back at the end of the round, so that each case has one bad field and the final call
        // has none.
        const QString before = c.field->text();
        c.field->setText(QString::fromLatin1(c.value));
        dialogs.boxes.clear();
        dialNumber1();
        EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{dialerNotice(c.text)}) << c.value;
        EXPECT_FALSE(dialerWindow().isDialing());
        EXPECT_TRUE(dialerWindow().isVisible());
        EXPECT_TRUE(dui().DialDial->isEnabled());
        // The port was never opened.
        SerialPort holder;
        EXPECT_TRUE(holder.open(port(), 9600)) << c.value;
        holder.close();
        press(dui().DialQuit);
        c.field->setText(before);
    }
    // Nothing went out before the first call that could go through.
    dialogs.boxes.clear();
    modem.answerNextCommand("OK\r\n");
    dialNumber1();
    ASSERT_TRUE(eventually([&] { return !dialerWindow().isDialing(); }));
    EXPECT_EQ(modemGot(kDial1.size() + kHangUp.size()), kDial1 + kHangUp);
}

// A move to an entry without numbers leaves the Dial buttons as they were
// (its empty type clears the options, which disables nothing): their Dial
// then says so and sends nothing, until a number is typed.
TEST_F(DialerTest, ANumberWithoutDigitsIsNotDialed)
{
    // Byron has both numbers and Cole has none, so deleting Byron leaves an entry without digits
    // under buttons that are still enabled.
    const QString book = programDir.filePath("two.qel");
    test::makeBook(book,
                   {{{"LastName", "Byron"},
                     {"Phone1", "555"},
                     {"Lata1", "1234"},
                     {"HPPC1", "0"},
                     {"Area2", "212"},
                     {"Phone2", "555"},
                     {"Lata2", "9876"},
                     {"HPPC2", "2"}},
                    {{"LastName", "Cole"}}});
    w->bookFiles().OpenBook(book, "LastName");
    ASSERT_EQ(ui().FldLastName->text(), "Byron");
    // Answers the question that Delete asks.
    dialogs.answers = {BoxAnswer::Yes};
    ui().menu14->trigger();  // Delete: Cole is shown
    ASSERT_EQ(ui().FldLastName->text(), "Cole");
    for (int n = 1; n <= 2; ++n) {
        QPushButton* dial = n == 1 ? ui().Ringie1 : ui().Ringie2;
        ASSERT_TRUE(dial->isEnabled());
        dialogs.boxes.clear();
        press(dial);
        EXPECT_EQ(dialogs.boxes,
                  std::vector<ShownBox>{dialerNotice(
                      QStringLiteral("Number %1 of this entry has no digits to dial. Type the number and dial again.")
                          .arg(n))});
        // The refusal comes before the dialer appears and before the main window is minimised,
        // unlike the refusals for bad characters, which leave the dialer up.
        EXPECT_FALSE(dialerShown());
        EXPECT_FALSE(w->isMinimized());
    }
    EXPECT_EQ(modem.received(), "");

    // Typed, the number is dialled.
    dialogs.boxes.clear();
    ui().FldLata1->setText("1234");
    modem.answerNextCommand("OK\r\n");
    dialNumber1();
    // Area and first part are empty but keep their hyphens: "9,", then "1-", "-", "-" and "1234".
    // Digits in one part are enough to dial.
    EXPECT_EQ(dui().DialStatus->text(), "9,1---1234");
    ASSERT_TRUE(eventually([&] { return !dialerWindow().isDialing(); }));
    const QByteArray dialled = "ATDT9,1---1234;\r";
    EXPECT_EQ(modemGot(dialled.size() + kHangUp.size()), dialled + kHangUp);
    EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{kPickUp});
}

TEST_F(DialerTest, DialButtonFollowsTheChosenType)
{
    for (int n = 1; n <= 2; ++n) {
        QPushButton* dial = n == 1 ? ui().Ringie1 : ui().Ringie2;
        QPushButton* other = n == 1 ? ui().Ringie2 : ui().Ringie1;
        QLineEdit* code = n == 1 ? ui().OptBox1 : ui().OptBox2;
        ASSERT_TRUE(dial->isEnabled());  // the book's entry has a type
        for (int i = 0; i < 3; ++i) {
            // A double-click clears the type: the code becomes "1", no option stays checked and
            // this number's Dial is disabled, while the other number is unaffected.
            doubleClick(w->radioPhone(n, i));
            EXPECT_EQ(code->text(), "1") << n << i;
            EXPECT_FALSE(dial->isEnabled()) << n << i;
            EXPECT_TRUE(other->isEnabled());
            for (int j = 0; j < 3; ++j)
                EXPECT_FALSE(w->radioPhone(n, j)->isChecked()) << n << i << j;

            // Counting down from 2 while i counts up picks each option once from the cleared
            // state; for i = 1 it is the option just cleared.
            QTest::mouseClick(w->radioPhone(n, 2 - i), Qt::LeftButton);
            EXPECT_EQ(code->text(), phoneTypeCode(2 - i));
            EXPECT_TRUE(dial->isEnabled());
            EXPECT_TRUE(w->radioPhone(n, 2 - i)->isChecked());
        }
    }
    w->Norecord();
    EXPECT_FALSE(ui().Ringie1->isEnabled());
    EXPECT_FALSE(ui().Ringie2->isEnabled());
    // Options switched off take no double-click.
    ui().OptBox1->setText("2");
    w->ShowNoFields();
    doubleClick(ui().RadioPhone1_1);
    EXPECT_EQ(ui().OptBox1->text(), "2");
    // Disabled since Norecord(), the button is enabled again here, and the ignored double-click
    // has not turned it off.
    EXPECT_TRUE(ui().Ringie1->isEnabled());
}

TEST_F(DialerTest, NoModemHidesTheDialButtonsAndDialsNothing)
{
    prefs().FComm->setText("N");
    // A pressed button does nothing at all.
    ui().Ringie1->click();
    EXPECT_FALSE(app->hasDialerWindow());
    EXPECT_FALSE(w->isMinimized());

    app->prefsWindow().showForEditing();
    ASSERT_TRUE(app->prefsWindow().saveChanges());
    EXPECT_TRUE(ui().Ringie1->isHidden());
    EXPECT_TRUE(ui().Ringie2->isHidden());
    // Com3 has no link in the devices folder, yet the buttons return: saving looks at the chosen
    // port and not at whether a device answers there.
    prefs().FComm->setText("3");
    app->prefsWindow().showForEditing();
    ASSERT_TRUE(app->prefsWindow().saveChanges());
    EXPECT_FALSE(ui().Ringie1->isHidden());
    EXPECT_FALSE(ui().Ringie2->isHidden());
}

TEST(SerialPortPath, PortsMapToDevicesOrTheSerialLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("devices"));
    ASSERT_TRUE(QFile::link("/dev/null", dir.filePath("devices/com1")));
    // QFile::exists() follows links and says no to this one, so the lookup has to recognise the
    // link itself; otherwise port 4 would fall back to a serial line.
    ASSERT_TRUE(QFile::link(dir.filePath("devices/gone"), dir.filePath("devices/com4")));
    // A link in the devices folder comes first; without one, port n maps to ttyS(n-1), so "2"
    // gives /dev/ttyS1. Just the single digits 1 to 4 are ports. Other text, even " 1" or "01",
    // gives an empty path.
    const struct {
        const char* port;
        QString path;
    } cases[] = {
        {"1", dir.filePath("devices/com1")},
        {"2", "/dev/ttyS1"},
        {"3", "/dev/ttyS2"},
        {"4", dir.filePath("devices/com4")},  // a link that leads nowhere is still the port
        {"0", ""},
        {"5", ""},
        {"N", ""},
        {"", ""},
        {" 1", ""},
        {"01", ""},
        {"COM1", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SerialPort::devicePath(dir.path(), c.port), c.path) << c.port;
}

}  // namespace

// "QelAddress Preferences": the window, its two choosers and Save Changes.
#include "gui/windows/prefswindow.h"
#include "support/layout.h"
#include "support/mainfixture.h"
#include "support/windowui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace qel;
using namespace qel::test;

namespace {

// Drives the preferences window as a user would: a test fills it with settings, usually opens it
// from the main window's menu, and clicks its buttons. Answers for message boxes and file choosers
// are queued in the fake dialogs beforehand, and the boxes shown are compared afterwards. A save
// has to show in several places at once: the file on disk, the main window's Dial buttons and
// custom menu item, and which of the two windows can be used. When a check stops the save, the
// preferences stay open, the main window stays disabled and nothing is written. Each test has its
// own temporary program folder.
class PrefsWindowTest : public MainFixture {
protected:
    // The program folder is the test's own, so the file written is too.
    QTemporaryDir programDir;
    // Built from programDir's path, so the folder must be declared first; being destroyed last, it
    // also outlives the program that writes into it.
    App prefsApp{{&dialogs, &help, programDir.path()}};
    PrefsWindow& prefs = prefsApp.prefsWindow();
    PrefsControls p{prefs};
    MainWindow& main = prefsApp.mainWindow();

    QString file() const { return programDir.filePath("qel20.pre"); }
    // A file that cannot be opened gives empty bytes, so a missing file simply fails the
    // comparison. It is read without text mode, which keeps the closing carriage return and line
    // feed visible to the tests.
    QByteArray written() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void fill(const Settings& s) { prefs.setSettings(s); }
    // Begins with the first-run values for a made-up owner and changes just the port and the
    // speed, so whatever else lands in the file comes from those defaults.
    Settings withModem(const char* comm, const char* baud)
    {
        Settings s = firstRunSettings("Ann Oak");
        s[FComm] = comm;
        s[FBaud] = baud;
        return s;
    }
    // Goes through the main window's own command and not prefs.show(), because disabling the main
    // window is part of what is tested.
    void open()
    {
        main.show();
        test::MainControls(main).menu28->trigger();
    }
};

TEST_F(PrefsWindowTest, LaidOutAsAGreyPanelWithItsLimits)
{
    EXPECT_EQ(prefs.windowTitle(), "QelAddress Preferences");
    EXPECT_TRUE(prefs.windowFlags() & Qt::FramelessWindowHint);
    // In pixels this is 367 by 396 at 71, 47.
    EXPECT_EQ(prefs.geometry(), QRect(1065 / 15, 705 / 15, 5505 / 15, 5940 / 15));
    EXPECT_EQ(prefs.palette().color(QPalette::Window), QColor(192, 192, 192));
    expectLayout(prefs,
                 {
                     {"Shape1", "", 15, 15, 5475, 5910, 0},
                     {"Frame1", "Dial Information", 180, 180, 5115, 1515, 0},
                     {"Label9", "Your Area Code", 480, 300, 1305, 195, 0},
                     {"FArea", "", 1860, 240, 495, 285, 3},
                     {"Label11", "For Outside Line Dial", 180, 720, 1590, 195, 0},
                     {"FLine", "", 1860, 660, 495, 285, 3},
                     {"Label7", "ComPort", 120, 1140, 660, 195, 0},
                     {"FComm", "", 900, 1080, 375, 285, 1},
                     {"Label2", "Baud", 1320, 1140, 435, 195, 0},
                     {"FBaud", "", 1860, 1080, 855, 285, 5},
                     {"Label12", "Modem Initialization String", 3000, 240, 2010, 195, 0},
                     {"FInit", "", 3000, 480, 1935, 285, 10},
                     {"Label13", "Modem Hangup String", 3000, 840, 1830, 195, 0},
                     {"FHang", "", 3000, 1080, 1935, 285, 0},
                     {"Frame2", "Default File", 180, 1740, 5115, 1275, 0},
                     {"OptUseDef_0", "Don't Use Default", 180, 240, 1575, 255, 0},
                     {"OptUseDef_1", "Use Default File", 1920, 240, 1695, 255, 0},
                     {"SetDefBut", "Set Default", 3540, 240, 1395, 315, 0},
                     {"Label10", "Default File", 180, 600, 975, 195, 0},
                     {"FFile", "", 180, 840, 4755, 285, 0},
                     {"Frame3", "Personalized for", 180, 3060, 5115, 675, 0},
                     {"FPerson", "", 180, 240, 4755, 285, 0},
                     {"Frame4", "Bring Up Customization", 180, 3780, 5115, 1575, 0},
                     {"Label1", "Program Name", 180, 300, 1830, 195, 0},
                     {"FProgram", "", 180, 540, 3315, 285, 0},
                     {"CustBut", "Set Default", 3600, 540, 1335, 315, 0},
                     {"Label3", "Program Path", 180, 900, 1830, 195, 0},
                     {"FPat", "", 180, 1140, 4755, 285, 0},
                     {"MakeDefBut", "Save Changes", 1980, 5460, 1515, 315, 0},
                     {"FStart", "", 360, 6120, 855, 315, 0},
                 });
    EXPECT_TRUE(p.FPerson->isReadOnly());
    // FStart is listed 6120 twips down in a window 5940 high, so it lies below the edge as well as
    // being hidden. It holds the start mode that the two option buttons stand for.
    EXPECT_TRUE(p.FStart->isHidden());
    // A bit test, since the alignment value also carries the vertical setting.
    EXPECT_TRUE(p.Label9->alignment() & Qt::AlignRight);
    expectTabOrder(p.FArea,
                   {"FArea", "FLine", "FComm", "FInit", "FHang", "OptUseDef_0", "SetDefBut", "FFile", "MakeDefBut",
                    "OptUseDef_1", "FPerson", "FBaud", "FProgram", "FPat", "CustBut"});
}

// The rows run in order on one window, and the state left by one row matters to the next. From
// "1", the text "7" switches the option over, and that switch writes "2" back. "5" comes when "Use
// Default File" is already on, so nothing switches and the text stays "5". The "1" rows in between
// put the first option back.
TEST_F(PrefsWindowTest, StartModeAndOptionsAgree)
{
    const struct {
        const char* start;
        bool useDefault;
        const char* after;
    } cases[] = {{"1", false, "1"}, {"7", true, "2"}, {"1", false, "1"},
                 {"", true, "2"},   {"5", true, "5"},  // already "Use Default File": no click, kept as it is
                 {"1", false, "1"}, {"2", true, "2"}};
    for (const auto& c : cases) {
        p.FStart->setText(c.start);
        EXPECT_EQ(p.OptUseDef_1->isChecked(), c.useDefault) << c.start;
        EXPECT_EQ(p.OptUseDef_0->isChecked(), !c.useDefault) << c.start;
        EXPECT_EQ(p.FStart->text(), c.after) << c.start;
    }
    QTest::mouseClick(p.OptUseDef_1, Qt::LeftButton);
    EXPECT_EQ(p.FStart->text(), "2");
}

TEST_F(PrefsWindowTest, SaveChangesWritesAppliesAndReturns)
{
    fill(withModem("2", "2400"));
    p.FProgram->setText("Editor");
    open();
    // While the preferences are open the main window is disabled; the save below must enable it
    // again.
    EXPECT_FALSE(main.isEnabled());
    EXPECT_TRUE(prefs.isVisible());
    p.MakeDefBut->click();
    EXPECT_EQ(dialogs.boxes,
              std::vector<ShownBox>{
                  notice("Default Changes", "Please Restart QelAddress to Ensure Default Changes Take Effect.")});
    // The file is one line of eleven quoted values ended by a carriage return and line feed. The
    // order is not that of the window: the hang-up string comes before the init string, and the
    // baud rate follows the owner's name.
    EXPECT_EQ(written(),
              QByteArray("\"716\",\"2\",\"\",\"ATH++\",\"ATDT\",\"\",\"1\",\"Ann Oak\",\"2400\",\"Editor\",\"\"\r\n"));
    EXPECT_TRUE(main.isEnabled());
    EXPECT_FALSE(prefs.isVisible());
    // Port 2 is a usable modem port, so the Dial buttons stay in view. The modem test below covers
    // the opposite case.
    EXPECT_FALSE(test::MainControls(main).Ringie1->isHidden());
    EXPECT_FALSE(test::MainControls(main).Ringie2->isHidden());
    EXPECT_EQ(test::MainControls(main).menu54->text(), "Editor");

    // Set while the window is closed, so this also shows that opening it again does not bring back
    // the saved name. The empty name must reach the menu item as well.
    p.FProgram->setText("");
    open();
    p.MakeDefBut->click();
    EXPECT_EQ(test::MainControls(main).menu54->text(), "");
}

// Each row is one click on Save Changes. Blank baud, init or hang-up values raise a question, and
// answering Yes fills in the default without saving, so another click would be needed. Port values
// that cannot be used are mended to "N" without a question, and the save goes through.
TEST_F(PrefsWindowTest, ModemChecksStopOrMendTheValues)
{
    const QString modem = QStringLiteral("Modem Settings");
    const QString baudList =
        QStringLiteral("Modem Baud Rate Must be '300', '1200', '2400', '4800', '9600', '19200' - or '0' if no modem is "
                       "installed. Are you using a modem?");
    const struct {
        const char* name;
        const char* comm;
        const char* baud;
        const char* init;
        const char* hang;
        // Handed out for the questions in the order they appear; empty where the row expects none.
        std::vector<BoxAnswer> answers;
        std::vector<ShownBox> boxes;  // before the restart notice, if saved
        bool saved;
        // A speed of "0" turns port "2" into "N", and so do the port values "5", "n" and an empty
        // one. Ports 1, 3 and 4 come through unchanged in their rows.
        const char* commAfter;
        // For a speed outside the list, No puts "0" here and Yes leaves the text as typed. The row
        // with " 9600" shows that a leading space is enough to fall outside the list.
        const char* baudAfter;
        const char* initAfter;
        const char* hangAfter;
    } cases[] = {
        {"empty baud, yes",
         "2",
         "",
         "ATDT",
         "ATH++",
         {BoxAnswer::Yes},
         {question(modem, "Modem Baud Rate Cannot be Left Blank, Use Default?")},
         false,
         "2",
         "9600",
         "ATDT",
         "ATH++"},
        {"empty baud, no",
         "2",
         "",
         "ATDT",
         "ATH++",
         {BoxAnswer::No},
         {question(modem, "Modem Baud Rate Cannot be Left Blank, Use Default?")},
         false,
         "2",
         "",
         "ATDT",
         "ATH++"},
        {"no modem", "2", "0", "ATDT", "ATH++", {}, {}, true, "N", "0", "ATDT", "ATH++"},
        {"port 5", "5", "9600", "ATDT", "ATH++", {}, {}, true, "N", "9600", "ATDT", "ATH++"},
        {"lower-case n", "n", "9600", "ATDT", "ATH++", {}, {}, true, "N", "9600", "ATDT", "ATH++"},
        {"empty port", "", "9600", "ATDT", "ATH++", {}, {}, true, "N", "9600", "ATDT", "ATH++"},
        {"odd baud, no",
         "3",
         "14400",
         "ATDT",
         "ATH++",
         {BoxAnswer::No},
         {question(modem, baudList)},
         false,
         "3",
         "0",
         "ATDT",
         "ATH++"},
        {"odd baud, yes",
         "3",
         " 9600",
         "ATDT",
         "ATH++",
         {BoxAnswer::Yes},
         {question(modem, baudList)},
         false,
         "3",
         " 9600",
         "ATDT",
         "ATH++"},
        {"empty init, yes",
         "1",
         "300",
         "",
         "ATH++",
         {BoxAnswer::Yes},
         {question(modem, "Modem Init String Cannot Be Left Blank, Use Default?")},
         false,
         "1",
         "300",
         "ATDT",
         "ATH++"},
        {"empty hang-up, yes",
         "4",
         "19200",
         "ATDT",
         "",
         {BoxAnswer::Yes},
         {question(modem, "Modem Hangup String Cannot Be Left Blank, Use Default?")},
         false,
         "4",
         "19200",
         "ATDT",
         "ATH++"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what an earlier row saved, so that the existence check below speaks for this row
        // alone.
        QFile::remove(file());
        Settings s = withModem(c.comm, c.baud);
        s[FInit] = c.init;
        s[FHang] = c.hang;
        fill(s);
        open();
        dialogs.boxes.clear();
        // Replaces the whole queue, so an answer left over from the row before cannot be used
        // here.
        dialogs.answers.assign(c.answers.begin(), c.answers.end());
        p.MakeDefBut->click();
        std::vector<ShownBox> expected = c.boxes;
        // A successful save adds the restart notice after the row's own boxes.
        if (c.saved)
            expected.push_back(
                notice("Default Changes", "Please Restart QelAddress to Ensure Default Changes Take Effect."));
        EXPECT_EQ(dialogs.boxes, expected);
        EXPECT_EQ(QFile::exists(file()), c.saved);
        // The file, the closed window and the enabled main window go together: either all three
        // happen or none does.
        EXPECT_EQ(prefs.isVisible(), !c.saved);
        EXPECT_EQ(main.isEnabled(), c.saved);
        // Read from the window and not the file, so mended values must be visible to the user,
        // also in the rows that were not saved.
        EXPECT_EQ(p.FComm->text(), c.commAfter);
        EXPECT_EQ(p.FBaud->text(), c.baudAfter);
        EXPECT_EQ(p.FInit->text(), c.initAfter);
        EXPECT_EQ(p.FHang->text(), c.hangAfter);
        // In this table each row that saves ends with port "N", so the Dial buttons must be gone
        // and the file's second value must be "N".
        if (c.saved) {
            EXPECT_TRUE(test::MainControls(main).Ringie1->isHidden());
            EXPECT_TRUE(written().startsWith("\"716\",\"N\","));
        }
    }
}

TEST_F(PrefsWindowTest, DefaultFileQuestion)
{
    const QString title = QStringLiteral("Default File");
    const ShownBox ask = question(title, "No Default File Selected, Are You Using a Default File?");
    // No modem, so the modem checks have nothing to ask and the boxes below concern the default
    // file alone.
    Settings s = withModem("N", "0");
    // Start mode 2 asks for a default file while the file box is empty, which is what raises the
    // question.
    s[FStart] = "2";
    fill(s);
    open();
    dialogs.answers = {BoxAnswer::Yes};
    p.MakeDefBut->click();
    EXPECT_EQ(dialogs.boxes, (std::vector<ShownBox>{ask, notice(title, "Please Select a Default File.")}));
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_TRUE(prefs.isVisible());

    // No: "Don't Use Default", and the save goes on in the same click.
    dialogs.boxes.clear();
    dialogs.answers = {BoxAnswer::No};
    p.MakeDefBut->click();
    EXPECT_EQ(dialogs.boxes,
              (std::vector<ShownBox>{ask,
                                     notice("Default Changes",
                                            "Please Restart QelAddress to Ensure Default "
                                            "Changes Take Effect.")}));
    EXPECT_TRUE(p.OptUseDef_0->isChecked());
    // The mode was filled in as 2 but is written as "1", so the changed option has reached the
    // file within the same click.
    EXPECT_EQ(written(),
              QByteArray("\"716\",\"N\",\"\",\"ATH++\",\"ATDT\",\"\",\"1\",\"Ann Oak\",\"0\","
                         "\"[Set Default in Preferences]\",\"\"\r\n"));
}

TEST_F(PrefsWindowTest, ChoosingTheDefaultBookAndTheProgram)
{
    fill(withModem("N", "0"));
    p.FStart->setText("2");
    // One answer for two clicks: the first chooser gets this path, and the second finds the queue
    // empty and counts as cancelled.
    dialogs.files.push_back({FileAnswer::Chosen, "/books/friends.qel"});
    p.SetDefBut->click();
    // Stops the test unless there is exactly one entry, because the next lines index it.
    ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
    EXPECT_FALSE(dialogs.fileDialogs[0].save);
    EXPECT_EQ(dialogs.fileDialogs[0].request.title, "Select Default Book");
    EXPECT_EQ(dialogs.fileDialogs[0].request.fileName, "*.qel");
    EXPECT_EQ(dialogs.fileDialogs[0].request.filter, "QelAddress Files (*.qel)|*.qel|");
    EXPECT_EQ(p.FFile->text(), "/books/friends.qel");
    EXPECT_EQ(p.FStart->text(), "2");

    p.SetDefBut->click();  // cancelled
    // Cancelling does more than leave things alone: it drops the file chosen before and goes back
    // to "Don't Use Default" with mode 1.
    EXPECT_EQ(p.FFile->text(), "");
    EXPECT_TRUE(p.OptUseDef_0->isChecked());
    EXPECT_EQ(p.FStart->text(), "1");
    EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{notice("Select Default File", "No Book Selected")});

    dialogs.boxes.clear();
    p.FProgram->setText("Editor");
    dialogs.files.push_back({FileAnswer::Chosen, "/usr/bin/editor"});
    p.CustBut->click();
    // Index 2 is the third chooser opened in this test; the two for the default book were 0 and 1.
    EXPECT_EQ(dialogs.fileDialogs[2].request.title, "Select 'Bring Up' Program");
    EXPECT_EQ(dialogs.fileDialogs[2].request.fileName, "*.exe");
    EXPECT_EQ(p.FPat->text(), "/usr/bin/editor");
    EXPECT_EQ(p.FProgram->text(), "Editor");
    p.CustBut->click();  // cancelled
    EXPECT_EQ(dialogs.boxes,
              std::vector<ShownBox>{
                  notice("Default Bring Up", "Cannot Select File, If Its Running, Shut it Down and Reselect.")});
    // Here too a cancel discards what was set: the typed "Editor" gives way to the placeholder and
    // the path is emptied.
    EXPECT_EQ(p.FProgram->text(), "[Set Default in Preferences]");
    EXPECT_EQ(p.FPat->text(), "");
}

TEST_F(PrefsWindowTest, ClosedFromOutsideKeepsTheSettingsUnsaved)
{
    fill(withModem("2", "9600"));
    open();
    // Typed after opening, so the value exists nowhere but in the window when it is closed.
    p.FArea->setText("585");
    prefs.close();
    EXPECT_TRUE(main.isEnabled());
    EXPECT_FALSE(prefs.isVisible());
    // The same object is handed out again after closing, which is why the typed area code is still
    // there although no file was written.
    EXPECT_EQ(&prefsApp.prefsWindow(), &prefs);
    EXPECT_EQ(p.FArea->text(), "585");
    EXPECT_FALSE(QFile::exists(file()));
}

TEST_F(PrefsWindowTest, AFileThatCannotBeWrittenKeepsTheWindowOpen)
{
    // A folder where the file should be: it cannot be replaced.
    ASSERT_TRUE(QDir(programDir.path()).mkdir("qel20.pre"));
    fill(withModem("2", "9600"));
    open();
    p.MakeDefBut->click();
    // Must hold before the first box is read below.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Save Changes");
    // Just the start is compared, because the reason at the end is left to the system and can
    // differ.
    EXPECT_TRUE(
        dialogs.boxes[0].text.startsWith("The preferences could not be saved: " + file() + " could not be written: "))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_TRUE(prefs.isVisible());
    EXPECT_FALSE(main.isEnabled());
    // The failed save must leave what was in the way untouched.
    EXPECT_TRUE(QFileInfo(file()).isDir());
}

TEST_F(PrefsWindowTest, AValueTheFileCannotHoldKeepsTheWindowOpen)
{
    fill(withModem("2", "9600"));
    // Double quotes enclose each value in the file, so one inside a value would be taken for its
    // end. The save is refused, and the message names the box by its label, "Program Name".
    p.FProgram->setText("My \"best\" editor");
    open();
    p.MakeDefBut->click();
    EXPECT_EQ(
        dialogs.boxes,
        std::vector<ShownBox>{notice(
            "Save Changes", "The preferences could not be saved: \"Program Name\" cannot hold a double quote (\").")});
    EXPECT_TRUE(prefs.isVisible());
    EXPECT_FALSE(main.isEnabled());
    EXPECT_FALSE(QFile::exists(file()));
}

}  // namespace

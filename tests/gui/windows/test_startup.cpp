// The start-up: preferences read, the default book, the first run, "Cool!".
#include "gui/windows/prefswindow.h"
#include "gui/windows/startupwindow.h"
#include "support/mainfixture.h"
#include "support/windowui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace qel;
using namespace qel::test;

namespace {

// Each test prepares a preferences file in a temporary program folder, builds an App over fake
// dialogs and a fake help viewer, and then checks the windows, the message boxes and the file.
// writePrefs has to run before start(), which reads the file, and start() before main(), startUp()
// or entryShown(), which go through the app pointer.
class StartUpTest : public ::testing::Test {
protected:
    FakeDialogs dialogs;
    FakeHelpViewer help;
    QTemporaryDir programDir;
    QTemporaryDir books;
    // Declared last, so it is destroyed first, while the fakes and the folders it was given still
    // exist.
    std::unique_ptr<App> app;

    // Takes the exact bytes, for lines the other overload cannot form, such as one with ten
    // fields. WriteOnly truncates, so a second call in the same test replaces the earlier file.
    void writePrefs(const QByteArray& bytes)
    {
        QFile f(programDir.filePath("qel20.pre"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The marker keeps a file that was never written apart from one that exists but is empty.
    QByteArray prefsBytes()
    {
        QFile f(programDir.filePath("qel20.pre"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The preferences line with start mode, default file, port and program.
    void writePrefs(const QString& start, const QString& file, const QString& comm = "2",
                    const QString& program = "Editor")
    {
        // Eleven fields, with the name "Ann Oak" in the eighth, so the start is not taken for a
        // first run. The four-argument arg() replaces all places in one pass, so a "%" in a file
        // path is not taken for a further place.
        writePrefs(
            QStringLiteral("\"716\",\"%1\",\"%2\",\"ATH++\",\"ATDT\",\"\",\"%3\",\"Ann Oak\",\"9600\",\"%4\",\"\"\r\n")
                .arg(comm, file, start, program)
                .toLatin1());
    }
    void start()
    {
        // In a test that loops, the new App is built before the assignment destroys the one of the
        // previous pass, so two exist for a moment.
        app = std::make_unique<App>(App::Services{&dialogs, &help, programDir.path()});
        app->start();
    }
    MainWindow& main() { return app->mainWindow(); }
    StartUpWindow& startUp() { return app->startUpWindow(); }
    // The last name box stands for the whole entry display. isHidden() tells whether the box
    // itself was hidden, so the answer does not depend on the main window being on screen.
    bool entryShown() { return !test::MainControls(main()).FldLastName->isHidden(); }
};

TEST_F(StartUpTest, TheWindowIsAWhiteBorderlessPictureWithItsButton)
{
    // Start mode "1" opens no book and shows no message, which leaves the start-up window alone on
    // the screen.
    writePrefs("1", "");
    start();
    StartUpWindow& s = startUp();
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(s.windowTitle(), "QelAddress 2.0");
    EXPECT_TRUE(s.windowFlags() & Qt::FramelessWindowHint);
    // The divisions come out whole: position 137, 95 and size 215 by 287.
    EXPECT_EQ(s.geometry(), QRect(2055 / 15, 1425 / 15, 3225 / 15, 4305 / 15));
    EXPECT_EQ(s.palette().color(QPalette::Window), QColor(Qt::white));
    StartUpControls u(s);
    // The size comes to 207 by 199, the same as the pixmap checked next, so the picture fills its
    // control without scaling or cropping.
    EXPECT_EQ(u.Picture1->geometry(), QRect(60 / 15, 150 / 15, 3105 / 15, 2985 / 15));
    EXPECT_EQ(u.Picture1->pixmap().size(), QSize(207, 199));
    EXPECT_EQ(u.Shape1->geometry(), QRect(0, 0, 3225 / 15, 4305 / 15));
    EXPECT_EQ(u.Shape1->lineWidth(), 3);
    EXPECT_EQ(u.StartBut2->text(), "Cool!");
    EXPECT_EQ(u.StartBut2->geometry(), QRect(930 / 15, 3840 / 15, 1365 / 15, 315 / 15));
    EXPECT_FALSE(main().isVisible());

    QTest::keyClick(&s, Qt::Key_Return);  // Enter presses "Cool!"
    EXPECT_FALSE(s.isVisible());
    EXPECT_TRUE(main().isVisible());
}

// A large default book takes seconds to open: the start-up window is drawn
// before, not left blank meanwhile.
TEST_F(StartUpTest, TheWindowIsDrawnBeforeTheDefaultBookOpens)
{
    const QString book = books.filePath("friends.qel");
    makeBook(book, {{{"LastName", "Ash"}}});
    writePrefs("2", book);
    // Built here and not through the fixture's start(), because the event filter and the
    // connection must be in place before app->start() runs.
    app = std::make_unique<App>(App::Services{&dialogs, &help, programDir.path()});
    struct PaintSeen : QObject {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            // Once set, the flag stays set. Returning false afterwards passes the event on, so the
            // window still paints as usual.
            painted = painted || event->type() == QEvent::Paint;
            return false;
        }
    } paints;
    startUp().installEventFilter(&paints);
    bool paintedBeforeOpen = false;
    QObject::connect(&app->session(), &BookSession::stateChanged, [&](BookSession::State state) {
        // Looks at the paint flag at the moment the session reports Browsing. A first paint that
        // comes only after the book is open leaves the result false.
        paintedBeforeOpen = paintedBeforeOpen || (state == BookSession::State::Browsing && paints.painted);
    });
    app->start();
    // Without this check, a book that failed to open would look like a window painted too late.
    EXPECT_EQ(app->session().state(), BookSession::State::Browsing);
    EXPECT_TRUE(paintedBeforeOpen);
}

TEST_F(StartUpTest, DefaultBookIsOpenedByLastName)
{
    const QString book = books.filePath("friends.qel");
    // Stored as Cedar, then Ash: finding Ash as the first entry below proves the order by last
    // name, not the order of storage.
    makeBook(book, {{{"LastName", "Cedar"}}, {{"LastName", "Ash"}}});
    writePrefs("2", book);
    start();
    EXPECT_TRUE(dialogs.boxes.empty());
    startUp().cool();
    test::MainControls ui{main()};
    EXPECT_EQ(ui.FldLastName->text(), "Ash");
    EXPECT_EQ(ui.FileNm->text(), "File: " + book);
    EXPECT_EQ(ui.FileNameBox->text(), book);
    EXPECT_TRUE(entryShown());
    for (QAction* a : main().entryMenus())
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(ui.menu11->isEnabled());
    EXPECT_EQ(ui.menu54->text(), "Editor");
    EXPECT_FALSE(ui.Ringie1->isHidden());
    // The start also makes the program folder the current one. The canonical path is compared
    // because the temporary folder may be reached through a symbolic link.
    EXPECT_EQ(QDir::currentPath(), QDir(programDir.path()).canonicalPath());
}

TEST_F(StartUpTest, WithoutADefaultBookAddNewEntryWaitsForOne)
{
    // Reading a pipe would wait for a writer for ever; SIGALRM ends the test.
    const QString pipe = books.filePath("pipe.qel");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ::alarm(60);
    // Only mode "2" tries the default book, so only its cases expect the message; modes "1" and
    // "3" skip the book silently.
    const struct {
        const char* name;
        const char* start;
        QString file;
        bool told;
    } cases[] = {
        {"empty default", "2", "", true},
        {"missing default", "2", "/nowhere/friends.qel", true},
        {"not a book", "2", QStringLiteral(QEL_PROGRAM_DIR "/qelhelp.html"), true},
        {"a pipe", "2", pipe, true},
        {"a device", "2", "/dev/zero", true},
        {"a folder", "2", books.path(), true},
        {"not wanted", "1", "", false},
        {"other mode", "3", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake dialogs outlive each App, so boxes from the previous case would otherwise be
        // counted again.
        dialogs.boxes.clear();
        writePrefs(c.start, c.file);
        start();
        std::vector<ShownBox> expected;
        if (c.told)
            expected.push_back(
                {BoxIcon::Exclamation, BoxButtons::Ok, "Startup File Error", "Cannot Load Default File as Specified."});
        // Comparing the whole list also catches a message shown twice, or one shown where none is
        // due.
        EXPECT_EQ(dialogs.boxes, expected);
        startUp().cool();
        EXPECT_FALSE(entryShown());
        EXPECT_FALSE(test::MainControls(main()).menu11->isEnabled());
        EXPECT_EQ(test::MainControls(main()).FileNm->text(), "");
        // The program name from the preferences still reaches the menu, even when the book could
        // not be opened.
        EXPECT_EQ(test::MainControls(main()).menu54->text(), "Editor");
    }
    ::alarm(0);
}

TEST_F(StartUpTest, PortNHidesTheDialButtons)
{
    const struct {
        // Only the capital "N" hides the buttons; "n", a port number and an empty value leave them
        // shown.
        const char* comm;
        bool hidden;
    } cases[] = {{"N", true}, {"n", false}, {"2", false}, {"", false}};
    for (const auto& c : cases) {
        writePrefs("1", "", c.comm, "[Set Default in Preferences]");
        start();
        // The main window is not on screen yet, so isVisible() would be false in every case;
        // isHidden() tells the cases apart.
        EXPECT_EQ(test::MainControls(main()).Ringie1->isHidden(), c.hidden) << c.comm;
        EXPECT_EQ(test::MainControls(main()).Ringie2->isHidden(), c.hidden) << c.comm;
        EXPECT_EQ(test::MainControls(main()).menu54->text(), "[Set Default in Preferences]");
        // The preferences window is filled during the start without ever being shown, so its boxes
        // can be read here.
        EXPECT_EQ(PrefsControls(app->prefsWindow()).FComm->text(), c.comm);
        EXPECT_FALSE(app->prefsWindow().isVisible());
    }
}

TEST_F(StartUpTest, FirstRunAsksForTheOwnersName)
{
    writePrefs("\"716\",\"N\",\"\",\"ATH++\",\"ATDT\",\"\",\"1\",\"\",\"9600\",\"[Set Default in Preferences]\"\r\n");
    start();  // ten fields: a first run
    StartUpWindow& s = startUp();
    ASSERT_NE(s.personalize(), nullptr);
    PersonalizeWindow& personalize = *s.personalize();
    PersonalizeControls p(personalize);
    EXPECT_TRUE(personalize.isVisible());
    EXPECT_TRUE(s.isVisible());
    // Disabled while the name is asked for, so "Cool!" cannot be pressed before a name is
    // accepted.
    EXPECT_FALSE(s.isEnabled());
    EXPECT_FALSE(test::MainControls(main()).menu11->isEnabled());
    EXPECT_FALSE(main().isVisible());
    s.close();  // waits for the name
    EXPECT_TRUE(s.isVisible());

    p.PersonOK->click();
    EXPECT_EQ(dialogs.boxes,
              std::vector<ShownBox>(
                  {{BoxIcon::Exclamation, BoxButtons::Ok, "Personalize", "Please Enter Your First and Last Name."}}));
    EXPECT_TRUE(personalize.isVisible());
    personalize.close();  // the name is needed: it stays
    EXPECT_TRUE(personalize.isVisible());

    // A name the preferences file could not read back is refused there.
    dialogs.boxes.clear();
    // The fields in the file are enclosed in double quotes, so a quote inside the name would end
    // its field early.
    p.PersonName->setText("Margaret \"Peg\" Ashworth");
    p.PersonOK->click();
    EXPECT_EQ(
        dialogs.boxes,
        std::vector<ShownBox>({{BoxIcon::Exclamation, BoxButtons::Ok, "Personalize",
                                "This name cannot be kept: \"Personalized for\" cannot hold a double quote (\")."}}));
    EXPECT_TRUE(personalize.isVisible());
    EXPECT_FALSE(s.isEnabled());

    dialogs.boxes.clear();
    p.PersonName->setText("Margaret Ashworth");
    p.PersonOK->click();
    EXPECT_EQ(dialogs.boxes,
              std::vector<ShownBox>(
                  {{BoxIcon::Exclamation, BoxButtons::Ok, "Prefs", "Default Settings Are Now Being Added."}}));
    // The ten values come back unchanged except for the name, now in the eighth field, and an
    // empty eleventh field is added. With eleven fields the line no longer has the form of a first
    // run.
    EXPECT_EQ(prefsBytes(),
              QByteArray("\"716\",\"N\",\"\",\"ATH++\",\"ATDT\",\"\",\"1\",\"Margaret Ashworth\",\"9600\","
                         "\"[Set Default in Preferences]\",\"\"\r\n"));
    EXPECT_EQ(PrefsControls(app->prefsWindow()).FPerson->text(), "Margaret Ashworth");
    EXPECT_EQ(PrefsControls(app->prefsWindow()).FProgram->text(), "[Set Default in Preferences]");
    EXPECT_FALSE(personalize.isVisible());
    EXPECT_TRUE(s.isEnabled());
    EXPECT_TRUE(test::MainControls(main()).Ringie1->isHidden());
    // The menu has no text after a first run, although the preferences window already holds the
    // program value; a start from a full file copies that value to the menu.
    EXPECT_EQ(test::MainControls(main()).menu54->text(), "");

    // A close request does what "Cool!" does.
    s.close();
    EXPECT_FALSE(s.isVisible());
    EXPECT_TRUE(main().isVisible());
    EXPECT_FALSE(test::MainControls(main()).menu11->isEnabled());
}

// A name the code page cannot hold is refused with the character named, and
// the first run waits for another.
TEST_F(StartUpTest, FirstRunNamesTheCharacterTheFileCannotHold)
{
    // No preferences were written, so this is a first run.
    start();
    ASSERT_NE(startUp().personalize(), nullptr);
    PersonalizeControls p(*startUp().personalize());
    p.PersonName->setText(QString::fromUtf8("Łukasz Nowak"));
    p.PersonOK->click();
    EXPECT_EQ(dialogs.boxes,
              std::vector<ShownBox>({{BoxIcon::Exclamation, BoxButtons::Ok, "Personalize",
                                      QString::fromUtf8("This name cannot be kept: \"Personalized "
                                                        "for\" holds a character that the preferences "
                                                        "file cannot store: Ł (U+0141).")}}));
    // The refusal comes before anything is written, so not even an empty file is left behind.
    EXPECT_EQ(prefsBytes(), "<missing>");
    EXPECT_TRUE(startUp().personalize()->isVisible());
}

// The folder of the preferences cannot be made: the message names it and
// why; the program runs on with the name given.
TEST_F(StartUpTest, FirstRunNamesTheFolderThatCouldNotBeMade)
{
    // An ordinary file stands where a parent folder is needed. Making a folder below it fails for
    // every user, root included, which a folder without write permission would not ensure.
    QFile plain(programDir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString folder = programDir.filePath("plain/qeladdress");
    app = std::make_unique<App>(App::Services{&dialogs, &help, folder});
    app->start();
    ASSERT_NE(startUp().personalize(), nullptr);
    PersonalizeControls p(*startUp().personalize());
    p.PersonName->setText("Ann Oak");
    p.PersonOK->click();
    // The order matters: the reason for the failure comes first, then the usual notice of a first
    // run.
    EXPECT_EQ(
        dialogs.boxes,
        std::vector<ShownBox>(
            {{BoxIcon::Exclamation, BoxButtons::Ok, "Prefs",
              "The preferences could not be saved: The folder " + folder + " could not be created: Not a directory"},
             {BoxIcon::Exclamation, BoxButtons::Ok, "Prefs", "Default Settings Are Now Being Added."}}));
    EXPECT_EQ(PrefsControls(app->prefsWindow()).FPerson->text(), "Ann Oak");
}

TEST_F(StartUpTest, LongerValuesThanTheBoxesTakeAreLoadedWhole)
{
    writePrefs("\"71634\",\"N\",\"\",\"ATH++\",\"ATDT5551212X\",\"9,,\",\"1\",\"Ann\",\"115200\",\"\",\"\"\r\n");
    start();
    PrefsControls p(app->prefsWindow());
    // The boxes show the first, fifth, sixth and ninth fields of the line, each uncut.
    EXPECT_EQ(p.FArea->text(), "71634");
    EXPECT_EQ(p.FInit->text(), "ATDT5551212X");
    EXPECT_EQ(p.FLine->text(), "9,,");
    EXPECT_EQ(p.FBaud->text(), "115200");
}

TEST_F(StartUpTest, NoFileAtAllIsAFirstRunToo)
{
    start();
    ASSERT_NE(startUp().personalize(), nullptr);
    EXPECT_TRUE(startUp().personalize()->isVisible());
    // Starting alone creates no file; in a first run it is written only once a name has been
    // accepted.
    EXPECT_EQ(prefsBytes(), "<missing>");
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(QDir::currentPath(), QDir(programDir.path()).canonicalPath());
}

// A preferences "file" that is a pipe is not read (that would wait for a
// writer for ever): the start-up takes its first-run path.
TEST_F(StartUpTest, APipeInsteadOfThePreferencesFileIsAFirstRun)
{
    // The pipe has the very name the start reads and nobody opens it for writing, so a plain open
    // for reading would block until the alarm.
    ASSERT_EQ(::mkfifo(QFile::encodeName(programDir.filePath("qel20.pre")).constData(), 0600), 0);
    ::alarm(60);
    start();
    ::alarm(0);
    ASSERT_NE(startUp().personalize(), nullptr);
    EXPECT_TRUE(startUp().personalize()->isVisible());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A preferences file of gigabytes (sparse: it costs no disk) is told once and
// left as it is: no first run writes over it, the program runs with the
// first-run values.
TEST_F(StartUpTest, AFileFarTooLargeIsToldAndLeftAsItIs)
{
    const QString file = programDir.filePath("qel20.pre");
    {
        // The inner block closes the file before the start looks at it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 3 << 30 is 3221225472, the size named in the message. It does not fit a signed 32-bit
        // integer, hence the qint64.
        ASSERT_TRUE(f.resize(qint64(3) << 30));
    }
    start();
    EXPECT_EQ(dialogs.boxes,
              std::vector<ShownBox>({{BoxIcon::Exclamation, BoxButtons::Ok, "Prefs",
                                      file
                                          + " is 3221225472 bytes long, far more than a preferences file holds (at "
                                            "most 1048576 bytes are read); it is left as it is, and QelAddress starts "
                                            "with the settings of a first run."}}));
    // With no name window there is no OK button whose click would write the file.
    EXPECT_EQ(startUp().personalize(), nullptr);
    EXPECT_TRUE(startUp().isEnabled());
    EXPECT_EQ(PrefsControls(app->prefsWindow()).FProgram->text(), "[Set Default in Preferences]");
    EXPECT_TRUE(test::MainControls(main()).Ringie1->isHidden());
    EXPECT_FALSE(test::MainControls(main()).menu11->isEnabled());
    EXPECT_EQ(QFileInfo(file).size(), qint64(3) << 30);
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The size and the first four zero bytes show the file was not rewritten, without reading
    // three gigabytes.
    EXPECT_EQ(kept.read(4), QByteArray(4, '\0'));
}

}  // namespace

// "Bring Up..." and "Help...".
#include "exportfixture.h"

#include "gui/windows/prefswindow.h"
#include "support/windowui.h"

#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

using namespace qel;
using namespace qel::test;

namespace {

// Children of this process that have ended and not been reaped.
int zombieChildren()
{
    int zombies = 0;
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[0] == "Z" && fields[1].toLongLong() == ::getpid())
            ++zombies;
    }
    return zombies;
}

class LauncherTest : public ExportFixture {
protected:
    void setPath(const QString& path) { PrefsControls(app.prefsWindow()).FPat->setText(path); }
};

struct Manager {
    const char* name;
    QAction* test::MainControls::*item;
    const char* file;
    const char* title;
    const char* message;
};
const Manager kManagers[] = {
    {"ProgramManager", &test::MainControls::menu3, "progman.exe", "Start Program Manager",
     "Error: Cannot Find Program Manager."},
    {"FileManager", &test::MainControls::menu52, "winfile.exe", "Start File Manager",
     "Error: Make sure WINFILE.EXE is in the Windows directory."},
};
void PrintTo(const Manager& c, std::ostream* os)
{
    *os << c.name;
}

class ManagerTest : public LauncherTest, public ::testing::WithParamInterface<Manager> { };

TEST_P(ManagerTest, StartsItsProgramFromTheWindowsDirectory)
{
    recordingProgram(GetParam().file, "ran");
    (ui.*GetParam().item)->trigger();
    EXPECT_EQ(recorded("ran"), "0\n");  // no arguments
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_P(ManagerTest, MissingOrNotAProgram)
{
    for (bool present : {false, true}) {
        SCOPED_TRACE(present ? "not executable" : "missing");
        dialogs.boxes.clear();
        if (present) {
            QFile file(windowsPath(GetParam().file));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
        }
        (ui.*GetParam().item)->trigger();
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0], stopBox(GetParam().title, GetParam().message));
    }
}

// A starter in windows/ that finds nothing to become fails at once; one that
// hands over to a program already running ends well at once; one that
// becomes its program runs on.
TEST_P(ManagerTest, AStarterThatFailsAtOnceIsAFailedStart)
{
    commands.setStartGrace(200);
    const struct {
        const char* what;
        QByteArray body;
        bool fails;
    } cases[] = {
        {"finds nothing", "echo none >&2; exit 127\n", true},
        {"killed", "kill -9 $$\n", true},
        {"hands over", "exit 0\n", false},
        {"runs on", "exec sleep 2\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.boxes.clear();
        writeScript(windowsPath(GetParam().file), c.body);
        (ui.*GetParam().item)->trigger();
        EXPECT_TRUE(dialogs.boxes.empty());  // the command itself returns at once
        QTest::qWait(600);  // the watch is over
        if (c.fails)
            EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{stopBox(GetParam().title, GetParam().message)});
        else
            EXPECT_TRUE(dialogs.boxes.empty());
        EXPECT_EQ(zombieChildren(), 0);
    }
}

// The starters the program comes with, on a system where none of the
// programs they look for is installed.
TEST_P(ManagerTest, TheProgramsOwnStarterFindingNothingIsAFailedStart)
{
    for (const char* name : {"find-program.sh", GetParam().file})
        ASSERT_TRUE(QFile::copy(QStringLiteral(QEL_PROGRAM_DIR "/windows/") + name, windowsPath(name)));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.filePath("empty")));
    (ui.*GetParam().item)->trigger();
    qputenv("PATH", path);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogs.boxes.empty(); }, 10000));
    EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{stopBox(GetParam().title, GetParam().message)});
}

// The program's own starters with none of their programs installed, and the
// real message box: its event loop runs while it is up, and must not start
// the failure report over.
QtDialogs g_realBoxes;

class RealBoxManagerTest : public ExportFixture, public ::testing::WithParamInterface<Manager> {
protected:
    RealBoxManagerTest() : ExportFixture(&g_realBoxes) { }
    void SetUp() override
    {
        ExportFixture::SetUp();
        for (const char* name : {"find-program.sh", "progman.exe", "winfile.exe"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(QEL_PROGRAM_DIR "/windows/") + name, windowsPath(name)));
        qApp->installEventFilter(&counter_);
    }
    void TearDown() override { qApp->removeEventFilter(&counter_); }

    // Counts the message boxes that come up and closes each with its OK
    // button a while later, noting what the program looked like meanwhile.
    struct BoxCounter : QObject {
        int shown = 0;
        QStringList texts;
        int zombiesWhileShown = -1;
        bool timersRanWhileShown = false;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* box = qobject_cast<QMessageBox*>(watched);
            if (box && event->type() == QEvent::Show) {
                ++shown;
                texts << box->windowTitle() + " / " + box->text();
                QPointer<QMessageBox> alive(box);
                QTimer::singleShot(0, this, [this] { timersRanWhileShown = true; });
                QTimer::singleShot(500, this, [this, alive] {
                    zombiesWhileShown = zombieChildren();
                    if (alive)
                        alive->button(QMessageBox::Ok)->click();
                });
            }
            return false;
        }
    } counter_;
};

TEST_P(RealBoxManagerTest, OneBoxPerFailedStartAndNoZombies)
{
    const QByteArray path = qgetenv("PATH");
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        counter_.zombiesWhileShown = -1;
        counter_.timersRanWhileShown = false;
        qputenv("PATH", QFile::encodeName(dir.filePath("empty")));
        (ui.*GetParam().item)->trigger();
        qputenv("PATH", path);
        ASSERT_TRUE(QTest::qWaitFor([&] { return counter_.shown >= start; }, 10000));
        // The box has been answered; a report running again would have
        // shown its next box by now.
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 10000));
        QTest::qWait(1000);
        EXPECT_EQ(counter_.shown, start);
        EXPECT_TRUE(counter_.timersRanWhileShown);
        EXPECT_EQ(counter_.zombiesWhileShown, 0);
        EXPECT_EQ(zombieChildren(), 0);
    }
    const QString box = QString(GetParam().title) + " / " + GetParam().message;
    EXPECT_EQ(counter_.texts, QStringList({box, box}));
}

INSTANTIATE_TEST_SUITE_P(BringUp, RealBoxManagerTest, ::testing::ValuesIn(kManagers),
                         [](const auto& p) { return std::string(p.param.name); });

INSTANTIATE_TEST_SUITE_P(BringUp, ManagerTest, ::testing::ValuesIn(kManagers),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LauncherTest, UsersProgramAsAWholePathOrAsACommandLine)
{
    QDir(dir.path()).mkdir("My Programs");
    const QString spaced = dir.filePath("My Programs/run me");
    writeScript(spaced, recorder("whole"));
    setPath(spaced);
    ui.menu54->trigger();
    EXPECT_EQ(recorded("whole"), "0\n");

    const QString tool = dir.filePath("tool");
    writeScript(tool, recorder("split"));
    // Words are split as a shell would, but no shell runs them: the ";" and
    // what follows are arguments, never a second command.
    const QString marker = dir.filePath("ran-by-a-shell");
    setPath(tool + " one \"two words\" three ; touch " + marker);
    ui.menu54->trigger();
    EXPECT_EQ(recorded("split"), "6\n[one]\n[two words]\n[three]\n[;]\n[touch]\n[" + marker + "]\n");
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(zombieChildren(), 0);
}

TEST_F(LauncherTest, UsersProgramRefusals)
{
    struct Case {
        QString path;
        const char* message;
    };
    const Case cases[] = {
        {"", "Please Specify a Path"},
        {"   ", "Program Path is Invalid"},
        {dir.filePath("no such program"), "Program Path is Invalid"},
        {dir.path(), "Program Path is Invalid"},  // a folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        dialogs.boxes.clear();
        setPath(c.path);
        ui.menu54->trigger();
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0], notice("Bring Up...", c.message));
    }
}

TEST_F(LauncherTest, FirstRunSettingsAskForAPath)
{
    app.prefsWindow().setSettings(firstRunSettings(QStringLiteral("Pat")));
    EXPECT_EQ(PrefsControls(app.prefsWindow()).FProgram->text(), "[Set Default in Preferences]");
    ui.menu54->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0], notice("Bring Up...", "Please Specify a Path"));
}

TEST_F(LauncherTest, HelpShowsTheFileThenTopicZero)
{
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(ui.Combo1, Qt::Key_F1);
    ASSERT_EQ(help.requests.size(), 2u);
    const QString file = QDir(programDir.path()).filePath("qelhelp.html");
    EXPECT_EQ(help.requests[0].helpFile, file);
    EXPECT_EQ(help.requests[0].command, 9);
    EXPECT_EQ(help.requests[1].command, 1);
    EXPECT_EQ(help.requests[1].data, 0);
    EXPECT_TRUE(dialogs.boxes.empty());

    help.fail = true;
    ui.menu30->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0], stopBox("Help", "Error: Cannot Find Help File."));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// An installed program keeps each user's files in a folder of the user's own
// but starts the managers and opens the help from its installed data folder.
TEST_F(LauncherTest, AnInstalledProgramStartsAndHelpsFromItsDataFolder)
{
    QTemporaryDir userDir;
    App installed{{&dialogs, &help, userDir.path(), programDir.path()}};
    MainWindow& main = installed.mainWindow();
    recordingProgram("progman.exe", "ran");
    MainControls(main).menu3->trigger();
    EXPECT_EQ(recorded("ran"), "0\n");
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(main.helpFile(), QDir(programDir.path()).filePath("qelhelp.html"));
}

}  // namespace

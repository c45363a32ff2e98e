// The real program, started from a program folder of its own on a real X
// server and driven from outside with xdotool, as a user would: the start-up
// window, "Cool!", and the default book's first entry on the main window,
// read back from the clipboard by xclip.
#include "support/books.h"
#include "support/x11program.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::test;

namespace {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server";
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("program"));
        program = dir.filePath("program/qeladdress");
        ASSERT_TRUE(QFile::copy(QStringLiteral(QEL_PROGRAM), program));
    }
    void TearDown() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    void writePreferences(const QByteArray& line)
    {
        QFile f(dir.filePath("program/qel20.pre"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(line);
    }

    QTemporaryDir dir;
    QString program;
    QProcess process;
};

TEST_F(ProgramTest, StartsWithTheDefaultBookAfterCool)
{
    const QString book = dir.filePath("friends.qel");
    makeBook(book,
             {
                 {{"LastName", "Zimmer"}, {"FirstName", "Otto"}},
                 {{"LastName", "Ashworth"},
                  {"FirstName", "Margaret"},
                  {"Address", "12 Elm Row"},
                  {"City", "Albany"},
                  {"State", "NY"},
                  {"Zip", "12207"},
                  {"HPPC1", "2"},
                  {"Area1", "518"},
                  {"Phone1", "555"},
                  {"Lata1", "0142"}},
             });
    writePreferences(
        "\"716\",\"N\",\"" + QFile::encodeName(book)
        + "\",\"ATH++\",\"ATDT\",\"\",\"2\",\"Ann Oak\",\"9600\",\"[Set Default in Preferences]\",\"\"\r\n");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir.path());
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted(10000));
    const qint64 pid = process.processId();

    // The start-up window alone, 207 x 199 picture above its button.
    QString startUp;
    ASSERT_TRUE(waitFor([&] {
        const QStringList shown = visibleWindows(pid);
        if (shown.size() == 1)
            startUp = shown[0].section(QLatin1Char(' '), 0, 0);
        return shown.size() == 1;
    })) << visibleWindows(pid).join(", ").toStdString();
    EXPECT_EQ(xdotool({"getwindowname", startUp}).out, "QelAddress 2.0");

    // Enter presses "Cool!"; the main window comes up in its place.
    xdotool({"windowfocus", "--sync", startUp});
    xdotool({"key", "Return"});
    QString main;
    ASSERT_TRUE(waitFor([&] {
        const QStringList shown = visibleWindows(pid);
        if (shown.size() == 1 && !shown[0].startsWith(startUp + " "))
            main = shown[0].section(QLatin1Char(' '), 0, 0);
        return !main.isEmpty();
    })) << visibleWindows(pid).join(", ").toStdString();
    EXPECT_EQ(xdotool({"getwindowname", main}).out, "QelAddress 2.0");

    // Helpers > "Copy Single Record to Clipboard", from the keyboard: the
    // third item, past the two default-fill items and a separator.
    xdotool({"windowfocus", "--sync", main});
    xdotool({"key", "--delay", "100", "alt+l", "Down", "Down", "Return"});
    Finished clipboard;
    EXPECT_TRUE(waitFor([&] {
        clipboard = run(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
        return clipboard.exitCode == 0 && !clipboard.out.isEmpty();
    }));
    EXPECT_EQ(clipboard.out, "Ashworth, Margaret\n12 Elm Row\nAlbany, NY  12207\nWork Phone: (518) 555-0142\n");
    EXPECT_EQ(process.state(), QProcess::Running);
}

}  // namespace

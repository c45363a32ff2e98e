// Installing as a desktop program: make install into a staging folder and
// into a home folder, make uninstall, the desktop entry and metainfo checked
// by their validators, the installed program's first run on a real X server,
// and the Debian package's files and dependencies.
#include "support/qtprint.h"
#include "support/x11program.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <signal.h>

using namespace qel::test;

namespace {

// Every installed file, relative to the prefix; "*" marks an executable.
const QStringList kInstalled = {
    "bin/qeladdress*",
    "share/applications/org.qeladdress.QelAddress.desktop",
    "share/doc/qeladdress/changelog.gz",
    "share/doc/qeladdress/copyright",
    "share/icons/hicolor/128x128/apps/qeladdress.png",
    "share/icons/hicolor/16x16/apps/qeladdress.png",
    "share/icons/hicolor/24x24/apps/qeladdress.png",
    "share/icons/hicolor/256x256/apps/qeladdress.png",
    "share/icons/hicolor/32x32/apps/qeladdress.png",
    "share/icons/hicolor/48x48/apps/qeladdress.png",
    "share/icons/hicolor/64x64/apps/qeladdress.png",
    "share/icons/hicolor/scalable/apps/qeladdress.svg",
    "share/man/man1/qeladdress.1.gz",
    "share/metainfo/org.qeladdress.QelAddress.metainfo.xml",
    "share/qeladdress/qelhelp.html",
    "share/qeladdress/windows/NOTEPAD.exe*",
    "share/qeladdress/windows/find-program.sh",
    "share/qeladdress/windows/progman.exe*",
    "share/qeladdress/windows/winfile.exe*",
    "share/qeladdress/windows/write.exe*",
    "share/systemd/user/qeladdress-sync@.service",
    "share/systemd/user/qeladdress-sync@.timer",
};

QStringList underPrefix(const QString& prefix)
{
    QStringList files;
    for (const QString& file : kInstalled)
        files << prefix + "/" + file;
    return files;
}

// The files below root, sorted, each relative to root and marked as above.
QStringList filesUnder(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files << QDir(root).relativeFilePath(path) + (QFileInfo(path).isExecutable() ? "*" : "");
    }
    files.sort();
    return files;
}

// Each file's size and time, to see that nothing was written.
QStringList snapshot(const QString& root)
{
    QStringList state;
    for (const QString& file : filesUnder(root)) {
        const QFileInfo info(QDir(root).filePath(file.chopped(file.endsWith('*') ? 1 : 0)));
        state << file + " " + QString::number(info.size()) + " " + info.lastModified().toString(Qt::ISODateWithMs);
    }
    return state;
}

// The Exec line of the desktop entry installed under root.
QString execLine(const QString& root)
{
    QFile entry(root + "/share/applications/org.qeladdress.QelAddress.desktop");
    if (!entry.open(QIODevice::ReadOnly))
        return "<no entry>";
    for (const QString& line : QString::fromUtf8(entry.readAll()).split('\n'))
        if (line.startsWith("Exec="))
            return line;
    return "<no Exec line>";
}

QProcessEnvironment environment(const QMap<QString, QString>& set, const QStringList& unset = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = set.begin(); it != set.end(); ++it)
        env.insert(it.key(), it.value());
    for (const QString& name : unset)
        env.remove(name);
    return env;
}

Finished install(const QString& prefix, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    return run(QStringLiteral(QEL_CMAKE), {"--install", QEL_BUILD_DIR, "--prefix", prefix}, env);
}

Finished uninstall(const QString& prefix, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    return run(QStringLiteral(QEL_CMAKE), {"-DPREFIX=" + prefix, "-P", QEL_BUILD_DIR "/uninstall.cmake"}, env);
}

// The build's own install and uninstall commands.
Finished make(const QStringList& args, const QProcessEnvironment& env)
{
    // "-o build": install from the build as it is, without building again
    // while the tests run.
    return run(QStringLiteral("make"), QStringList{"-C", QEL_SOURCE_DIR, "-o", "build", "BUILD=" QEL_BUILD_DIR} + args,
               env, 60000);
}

TEST(Install, IntoADestdirHoldsEveryFileAndUninstallRemovesThem)
{
    QTemporaryDir stage;
    ASSERT_TRUE(stage.isValid());
    const QProcessEnvironment env = environment({{"DESTDIR", stage.path()}});
    const Finished installed = install("/usr/local", env);
    ASSERT_EQ(installed.exitCode, 0) << installed.out.toStdString() << installed.err.toStdString();
    EXPECT_EQ(filesUnder(stage.path()), underPrefix("usr/local"));
    EXPECT_EQ(execLine(stage.filePath("usr/local")), "Exec=/usr/local/bin/qeladdress %F");

    const Finished removed = uninstall("/usr/local", env);
    ASSERT_EQ(removed.exitCode, 0) << removed.err.toStdString();
    EXPECT_EQ(filesUnder(stage.path()), QStringList());
    EXPECT_FALSE(QFileInfo::exists(stage.filePath("usr/local/share/qeladdress")));
}

TEST(Install, MakeInstallIntoTheHomeFolder)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString prefix = home.filePath(".local");
    const QProcessEnvironment env = environment({{"HOME", home.path()}}, {"DESTDIR"});
    const Finished installed = make({"install", "PREFIX=" + prefix}, env);
    ASSERT_EQ(installed.exitCode, 0) << installed.out.toStdString() << installed.err.toStdString();
    EXPECT_EQ(filesUnder(home.path()), underPrefix(".local"));
    // Found by its full path, whether or not ~/.local/bin is on the PATH.
    EXPECT_EQ(execLine(prefix), "Exec=" + prefix + "/bin/qeladdress %F");

    const Finished removed = make({"uninstall", "PREFIX=" + prefix}, env);
    ASSERT_EQ(removed.exitCode, 0) << removed.out.toStdString() << removed.err.toStdString();
    EXPECT_EQ(filesUnder(home.path()), QStringList());
}

// Also in a prefix whose path must be quoted in the entry's Exec line.
TEST(Install, DesktopEntryAndMetainfoPassTheirValidators)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath("my $apps");
    ASSERT_EQ(install(prefix).exitCode, 0);
    EXPECT_EQ(execLine(prefix), "Exec=\"" + dir.filePath("my \\\\$apps") + "/bin/qeladdress\" %F");
    const Finished entry =
        run("desktop-file-validate", {prefix + "/share/applications/org.qeladdress.QelAddress.desktop"});
    EXPECT_EQ(entry.exitCode, 0);
    EXPECT_EQ(entry.out + entry.err, QString());
    const Finished metainfo = run(
        "appstreamcli", {"validate", "--no-net", prefix + "/share/metainfo/org.qeladdress.QelAddress.metainfo.xml"});
    EXPECT_EQ(metainfo.exitCode, 0) << metainfo.out.toStdString();
    EXPECT_TRUE(metainfo.out.contains("Validation was successful")) << metainfo.out.toStdString();
}

// What a file manager offers for contacts files, once the folder's MIME
// cache is made as the package's trigger makes it.
TEST(Install, DesktopEntryOffersItselfForContactsFiles)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath("prefix");
    ASSERT_EQ(install(prefix).exitCode, 0);
    ASSERT_EQ(run("update-desktop-database", {prefix + "/share/applications"}).exitCode, 0);
    ASSERT_TRUE(QDir(dir.path()).mkpath("nothing"));
    const QProcessEnvironment env = environment({{"XDG_DATA_DIRS", prefix + "/share"},
                                                 {"XDG_DATA_HOME", dir.filePath("nothing")},
                                                 {"XDG_CONFIG_HOME", dir.filePath("nothing")},
                                                 {"XDG_CONFIG_DIRS", dir.filePath("nothing")},
                                                 {"LC_ALL", "C.UTF-8"}},
                                                {"DBUS_SESSION_BUS_ADDRESS"});
    for (const char* type : {"text/vcard", "text/x-vcard", "text/csv"}) {
        const Finished mime = run("gio", {"mime", type}, env);
        EXPECT_EQ(mime.exitCode, 0) << type;
        // After the line naming the default application, in the locale's quotes.
        EXPECT_EQ(mime.out.section('\n', 1),
                  "Registered applications:\n\torg.qeladdress.QelAddress.desktop\n"
                  "Recommended applications:\n\torg.qeladdress.QelAddress.desktop\n")
            << type;
    }
}

// The timer and service of the sync with a server, in a prefix whose path
// must be quoted in the service's ExecStart line: systemd reads them as
// they were meant, for an instance named by a book's escaped path.
TEST(Install, SyncUnitsPassSystemdsCheck)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath("my $apps");
    ASSERT_EQ(install(prefix).exitCode, 0);
    const QString units = prefix + "/share/systemd/user/";
    QFile service(units + "qeladdress-sync@.service");
    ASSERT_TRUE(service.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        service.readAll().contains("\nExecStart=\"" + QFile::encodeName(prefix) + "/bin/qeladdress\" sync \"%f\"\n"));
    const QString instance = run("systemd-escape", {"--path", "/home/ann/My Books/family.qel"}).out.trimmed();
    EXPECT_EQ(instance, "home-ann-My\\x20Books-family.qel");
    const Finished verified = run("systemd-analyze",
                                  {"verify", "--man=no", units + "qeladdress-sync@" + instance + ".service",
                                   units + "qeladdress-sync@" + instance + ".timer"});
    EXPECT_EQ(verified.exitCode, 0);
    EXPECT_EQ(verified.out + verified.err, QString());
}

// The installed program started as a user would, from another folder, with
// an empty per-user folder: the first run asks for the name and writes the
// preferences there, byte for byte, and nothing into the installation.
class InstalledProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server";
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(install(dir.filePath("prefix")).exitCode, 0);
        ASSERT_TRUE(QDir(dir.path()).mkpath("elsewhere"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("runtime"));
        QFile::setPermissions(dir.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    void start(const QProcessEnvironment& env)
    {
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.filePath("elsewhere"));
        process.start(dir.filePath("prefix/bin/qeladdress"), {});
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    // Waits for the program's window with this title and gives it the focus.
    QString focusWindow(const QString& title)
    {
        QString id;
        waitFor([&] { return !(id = visibleWindowNamed(process.processId(), title)).isEmpty(); });
        if (!id.isEmpty())
            xdotool({"windowfocus", "--sync", id});
        return id;
    }
    void runFirstRun(const QString& userFolder);

    QTemporaryDir dir;
    QProcess process;
};

void InstalledProgram::runFirstRun(const QString& userFolder)
{
    const QStringList installation = snapshot(dir.filePath("prefix"));
    ASSERT_FALSE(focusWindow("Personalize QelAddress").isEmpty())
        << visibleWindows(process.processId()).join(", ").toStdString();
    xdotool({"type", "--delay", "20", "Ann Oak"});
    xdotool({"key", "Return"});
    ASSERT_FALSE(focusWindow("Prefs").isEmpty()) << visibleWindows(process.processId()).join(", ").toStdString();
    xdotool({"key", "Return"});

    const QString file = userFolder + "/qel20.pre";
    QByteArray bytes;
    EXPECT_TRUE(waitFor([&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) && !(bytes = f.readAll()).isEmpty();
    }));
    EXPECT_EQ(bytes,
              QByteArray("\"716\",\"N\",\"\",\"ATH++\",\"ATDT\",\"\",\"1\",\"Ann Oak\",\"9600\","
                         "\"[Set Default in Preferences]\",\"\"\r\n"));
    EXPECT_EQ(filesUnder(userFolder), QStringList{"qel20.pre"});
    // The program's current folder is the user's folder (its book dialogs
    // start elsewhere: the documents folder).
    EXPECT_EQ(QFileInfo("/proc/" + QString::number(process.processId()) + "/cwd").canonicalFilePath(),
              QFileInfo(userFolder).canonicalFilePath());

    // "Cool!", then Help from the installed data folder.
    ASSERT_FALSE(focusWindow("QelAddress 2.0").isEmpty());
    xdotool({"key", "Return"});
    EXPECT_TRUE(waitFor([&] { return visibleWindows(process.processId()).size() == 1; }));
    xdotool({"key", "F1"});
    EXPECT_FALSE(focusWindow("QelAddress Help").isEmpty())
        << visibleWindows(process.processId()).join(", ").toStdString();

    EXPECT_EQ(snapshot(dir.filePath("prefix")), installation);
    EXPECT_EQ(process.state(), QProcess::Running);
}

TEST_F(InstalledProgram, FirstRunWritesThePreferencesIntoXdgDataHome)
{
    start(environment({{"XDG_DATA_HOME", dir.filePath("data")},
                       {"HOME", dir.filePath("home")},
                       {"XDG_RUNTIME_DIR", dir.filePath("runtime")},
                       {"QT_QPA_PLATFORM", "xcb"}}));
    runFirstRun(dir.filePath("data/qeladdress"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("home")));
}

TEST_F(InstalledProgram, FirstRunWritesThePreferencesIntoTheHomeFolder)
{
    start(environment(
        {{"HOME", dir.filePath("home")}, {"XDG_RUNTIME_DIR", dir.filePath("runtime")}, {"QT_QPA_PLATFORM", "xcb"}},
        {"XDG_DATA_HOME"}));
    runFirstRun(dir.filePath("home/.local/share/qeladdress"));
}

// The running programs started from this executable; a program started
// through the desktop is no child of the test.
QList<qint64> processesOf(const QString& executable)
{
    QList<qint64> found;
    const QString wanted = QFileInfo(executable).canonicalFilePath();
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && QFileInfo("/proc/" + entry + "/exe").symLinkTarget() == wanted)
            found << pid;
    }
    return found;
}

// A contacts file given to the installed program, which is started by
// launch with the environment. The start-up window comes first, then the
// book is asked for (a new one here), the question and the summary; an
// outside reader finds the entries.
void importsAGivenFile(const QTemporaryDir& dir,
                       const std::function<bool(const QString& file, const QProcessEnvironment& env)>& launch)
{
    const QString userFolder = dir.filePath("data/qeladdress");
    ASSERT_TRUE(QDir().mkpath(userFolder));
    QFile prefs(userFolder + "/qel20.pre");
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write("\"716\",\"N\",\"\",\"ATH++\",\"ATDT\",\"\",\"1\",\"Ann Oak\",\"9600\",\"\",\"\"\r\n");
    prefs.close();
    const QString cards = dir.filePath("Friends list.vcf");
    QFile file(cards);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Birch;Bo;;;\r\nFN:Bo Birch\r\nEMAIL:bo@example.com\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Aalto;Al;;;\r\nFN:Al Aalto\r\nTEL;TYPE=HOME:716-555-0101\r\n"
               "END:VCARD\r\n");
    file.close();
    ASSERT_TRUE(QDir(dir.path()).mkpath("books"));
    const QString book = dir.filePath("books/friends.qel");

    const QString program = dir.filePath("prefix/bin/qeladdress");
    ASSERT_TRUE(launch(cards,
                       environment({{"XDG_DATA_HOME", dir.filePath("data")},
                                    {"HOME", dir.filePath("home")},
                                    {"XDG_RUNTIME_DIR", dir.filePath("runtime")},
                                    {"QT_QPA_PLATFORM", "xcb"}},
                                   {"DBUS_SESSION_BUS_ADDRESS"})));
    qint64 pid = 0;
    ASSERT_TRUE(waitFor([&] {
        const QList<qint64> pids = processesOf(program);
        pid = pids.isEmpty() ? 0 : pids.first();
        return pid != 0;
    }));
    struct Ender {
        qint64 pid;
        ~Ender() { ::kill(static_cast<pid_t>(pid), SIGKILL); }
    } ender{pid};
    const auto focus = [&](const QString& title) {
        QString id;
        waitFor([&] { return !(id = visibleWindowNamed(pid, title)).isEmpty(); });
        if (!id.isEmpty())
            xdotool({"windowfocus", "--sync", id});
        return !id.isEmpty();
    };

    // "Cool!" first; nothing is asked before it.
    ASSERT_TRUE(focus("QelAddress 2.0")) << visibleWindows(pid).join(", ").toStdString();
    EXPECT_TRUE(visibleWindowNamed(pid, "Import Into Book").isEmpty());
    xdotool({"key", "Return"});
    ASSERT_TRUE(focus("Import Into Book")) << visibleWindows(pid).join(", ").toStdString();
    xdotool({"key", "ctrl+a"});
    xdotool({"type", "--delay", "10", book});
    xdotool({"key", "Return"});
    // The question, then the summary: Enter answers Yes, then OK.
    for (int box = 0; box < 2; ++box) {
        ASSERT_TRUE(waitFor([&] { return visibleWindowNamed(pid, "Import Into Book").isEmpty(); }));
        ASSERT_TRUE(focus("Import Contacts")) << box << ": " << visibleWindows(pid).join(", ").toStdString();
        const QString id = visibleWindowNamed(pid, "Import Contacts");
        xdotool({"key", "Return"});
        ASSERT_TRUE(waitFor([&] { return visibleWindowNamed(pid, "Import Contacts") != id; }));
    }
    EXPECT_EQ(
        run("sqlite3", {book, "SELECT LastName, Email, Area1 || Phone1 || Lata1 FROM \"Add\" ORDER BY rowid;"}).out,
        "Birch|bo@example.com|\nAalto||7165550101\n");
    EXPECT_TRUE(processesOf(program).contains(pid));
}

// A file manager's "Open With": the desktop entry started with a file.
TEST_F(InstalledProgram, ImportsAFileOpenedThroughItsDesktopEntry)
{
    importsAGivenFile(dir, [&](const QString& file, const QProcessEnvironment& env) {
        const Finished launched = run(
            "gio", {"launch", dir.filePath("prefix/share/applications/org.qeladdress.QelAddress.desktop"), file}, env);
        EXPECT_EQ(launched.exitCode, 0) << launched.err.toStdString();
        return launched.exitCode == 0;
    });
}

// From a terminal, by a name relative to the working folder, which the
// program leaves for its own.
TEST_F(InstalledProgram, ImportsAFileNamedOnItsCommandLine)
{
    importsAGivenFile(dir, [&](const QString& file, const QProcessEnvironment& env) {
        QProcess starter;
        starter.setProcessEnvironment(env);
        starter.setWorkingDirectory(QFileInfo(file).path());
        starter.setProgram(dir.filePath("prefix/bin/qeladdress"));
        starter.setArguments({QFileInfo(file).fileName()});
        return starter.startDetached();
    });
}

// Books are the user's documents: the installed program's book dialogs start
// in the documents folder that the desktop names, and a book made there is
// made there, not in the hidden per-user folder of the preferences.
TEST_F(InstalledProgram, BookDialogsStartInTheDocumentsFolder)
{
    const QString home = dir.filePath("home");
    ASSERT_TRUE(QDir(home).mkpath(".config"));
    ASSERT_TRUE(QDir(home).mkpath("Papers"));
    QFile dirs(home + "/.config/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    dirs.close();
    start(environment({{"HOME", home}, {"XDG_RUNTIME_DIR", dir.filePath("runtime")}, {"QT_QPA_PLATFORM", "xcb"}},
                      {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}));
    runFirstRun(home + "/.local/share/qeladdress");

    // File, Create New Book: a name typed alone lands in the folder shown.
    ASSERT_FALSE(focusWindow("QelAddress 2.0").isEmpty());
    xdotool({"key", "alt+f"});
    xdotool({"key", "Return"});
    ASSERT_FALSE(focusWindow("Create Book").isEmpty()) << visibleWindows(process.processId()).join(", ").toStdString();
    xdotool({"key", "ctrl+a"});
    xdotool({"type", "--delay", "20", "probe"});
    xdotool({"key", "Return"});
    EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(home + "/Papers/probe.qel"); }))
        << QDir(home).entryList().join(", ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(home + "/.local/share/qeladdress/probe.qel"));
    EXPECT_EQ(process.state(), QProcess::Running);
}

// The Debian package: what it installs under /usr and what it depends on.
TEST(Package, HoldsTheInstalledFilesAndDeclaresItsLibraries)
{
    QTemporaryDir out;
    const Finished packed =
        run(QStringLiteral(QEL_CPACK), {"--config", QEL_BUILD_DIR "/CPackConfig.cmake", "-B", out.path()},
            QProcessEnvironment::systemEnvironment(), 120000);
    ASSERT_EQ(packed.exitCode, 0) << packed.out.toStdString() << packed.err.toStdString();
    const QStringList debs = QDir(out.path()).entryList({"qeladdress_2.0_*.deb"}, QDir::Files);
    ASSERT_EQ(debs.size(), 1);
    const QString deb = out.filePath(debs[0]);

    // "-rwxr-xr-x root/root 443672 2026-12-22 09:53 ./usr/bin/qeladdress"
    QStringList files;
    for (const QString& line : run("dpkg-deb", {"-c", deb}).out.split('\n', Qt::SkipEmptyParts)) {
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        if (!words[0].startsWith('d'))
            files << words.last().mid(2) + (words[0].contains('x') ? "*" : "");
    }
    files.sort();
    EXPECT_EQ(files, underPrefix("usr"));
    ASSERT_EQ(run("dpkg-deb", {"-x", deb, out.filePath("root")}).exitCode, 0);
    EXPECT_EQ(execLine(out.filePath("root/usr")), "Exec=/usr/bin/qeladdress %F");

    const Finished fields = run("dpkg-deb", {"-f", deb, "Package", "Depends"});
    ASSERT_EQ(fields.exitCode, 0);
    EXPECT_TRUE(fields.out.startsWith("Package: qeladdress\n")) << fields.out.toStdString();
    QSet<QString> depends;
    for (const QString& item : fields.out.section("Depends: ", 1).trimmed().split(", "))
        depends << item.section(' ', 0, 0);
    for (const char* needed : {"fonts-liberation2", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6serialport6",
                               "libsqlite3-0", "libxdo3", "libx11-6", "libstdc++6"})
        EXPECT_TRUE(depends.contains(needed)) << needed << " in " << fields.out.toStdString();
    EXPECT_TRUE(std::any_of(depends.begin(), depends.end(), [](const QString& d) { return d.startsWith("libicu"); }))
        << fields.out.toStdString();

    // Debian's own check finds no error and no warning in it.
    const Finished lint =
        run("lintian", {"--tag-display-limit", "0", deb}, QProcessEnvironment::systemEnvironment(), 300000);
    EXPECT_EQ(lint.exitCode, 0) << lint.out.toStdString() << lint.err.toStdString();
    QStringList complaints;
    for (const QString& line : lint.out.split('\n', Qt::SkipEmptyParts))
        if (line.startsWith("E: ") || line.startsWith("W: "))
            complaints << line;
    EXPECT_EQ(complaints, QStringList());

    // The project's own terms, and a manual page compressed without a name
    // or a time in its header, so that a rebuild gives the same bytes.
    QFile copyright(out.filePath("root/usr/share/doc/qeladdress/copyright"));
    ASSERT_TRUE(copyright.open(QIODevice::ReadOnly));
    const QString terms = QString::fromUtf8(copyright.readAll());
    EXPECT_TRUE(terms.startsWith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
    EXPECT_TRUE(terms.contains("\nLicense: all-rights-reserved\n No licence has been chosen for QelAddress: all rights "
                               "reserved."))
        << terms.toStdString();
    for (const char* gz : {"root/usr/share/man/man1/qeladdress.1.gz", "root/usr/share/doc/qeladdress/changelog.gz"}) {
        SCOPED_TRACE(gz);
        QFile file(out.filePath(gz));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray header = file.read(10);
        ASSERT_EQ(header.size(), 10);
        EXPECT_EQ(header.left(3), QByteArray("\x1f\x8b\x08"));  // gzip, deflate
        EXPECT_EQ(header.mid(3, 5), QByteArray(5, '\0'));  // no name, no time
    }
    const Finished page = run("zcat", {out.filePath("root/usr/share/man/man1/qeladdress.1.gz")});
    QFile source(QEL_SOURCE_DIR "/resources/desktop/qeladdress.1");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.out, QString::fromUtf8(source.readAll()));
}

}  // namespace

// The sync through a real CardDAV server: Radicale on 127.0.0.1, two
// "devices" each with a home folder, a book and a folder of cards of their
// own, the real program and vdirsyncer between them, and khard, another
// program that reads and writes the same folder.
#include "core/sync/serversetup.h"
#include "support/books.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/qtprint.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Outcome = qel::test::Finished;

// A port no one listens on now.
int freePort()
{
    // The port stays zero in the zeroed address, so bind lets the kernel pick a free one, and
    // getsockname reads back which. Closing the socket gives the port up again, so the number is a
    // hint and not a reservation; SetUp tries again when it is lost.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(s);
    return ntohs(a.sin_port);
}

// Whether the process itself listens on 127.0.0.1:port: another program
// may have taken the port meanwhile, for listening or as its own end of a
// connection.
bool listensOn(qint64 pid, int port)
{
    // The kernel's table lists the IPv4 TCP sockets with their inode but not their process. So the
    // listener is found in two steps: the inode for the address here, then that inode among the
    // process's open descriptors.
    QFile tcp("/proc/net/tcp");
    if (!tcp.open(QIODevice::ReadOnly))
        return false;
    const QString local = QStringLiteral("0100007F:%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    QString inode;
    for (const QByteArray& line : tcp.readAll().split('\n')) {
        // The columns are padded with spaces; simplified makes them single, so that the split
        // gives steady positions: 1 is the local address, 3 the state and 9 the inode.
        const QStringList f = QString::fromLatin1(line).simplified().split(' ');
        // State 0A is a listening socket, so a connection that merely uses the port as its own end
        // does not match. The size check keeps the empty last line from being indexed.
        if (f.size() > 9 && f[1] == local && f[3] == "0A")
            inode = f[9];
    }
    if (inode.isEmpty())
        return false;
    // The descriptors are links such as "socket:[12345]", which point to no real path. Qt counts
    // broken links as system entries, so without QDir::System they would not be listed. Qt may
    // also put the folder before the target, so the end of the text is compared.
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryInfoList(QDir::System))
        if (fd.symLinkTarget().endsWith("socket:[" + inode + "]")
            || QFile::symLinkTarget(fd.filePath()) == "socket:[" + inode + "]")
            return true;
    // The port is listened on, but by another process, or this process's descriptors cannot be
    // read. SetUp then goes on waiting until Radicale listens or ends.
    return false;
}

// One simulated machine: a home folder, a book in it and an environment that points there. The
// programs it starts go through run, so qeladdress, khard and vdirsyncer under it see the same
// folders, while two devices share nothing but the server's address and the password file.
class Device {
public:
    Device(const QString& home, const QString& url, const QString& passwordFile)
        : home_(home),
          url_(url),
          passwordFile_(passwordFile)
    {
        QDir().mkpath(home);
        // The rest of the environment is kept, so PATH still finds the programs. The XDG folders
        // are set as well as HOME because values inherited from the tester's session would
        // otherwise take precedence and lead to the real user's files.
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("HOME", home);
        env_.insert("XDG_CONFIG_HOME", home + "/.config");
        env_.insert("XDG_DATA_HOME", home + "/.local/share");
        env_.insert("XDG_STATE_HOME", home + "/.local/state");
        book = home + "/book.qel";
    }

    Outcome run(const QString& program, const QStringList& args, const QByteArray& input = {}) const
    {
        return qel::test::runWithInput(program, args, input, env_, 120000);
    }
    Outcome qel(const QStringList& args) const { return run(QStringLiteral(QEL_PROGRAM), args); }
    Outcome setup(const QString& passwordCommand = {}) const
    {
        // With no command given, the password is read from the fixture's file with cat. A test
        // passes its own command to make the login fail, as setup("false") does.
        return qel({"sync", "--setup", book, url_, "--user", "alice", "--password-command",
                    passwordCommand.isEmpty() ? "cat " + passwordFile_ : passwordCommand});
    }
    Outcome sync() const { return qel({"sync", book}); }
    // The program in a desktop session of its own, with its keyring
    // unlocked, as after a login.
    Outcome withKeyring(const QStringList& args, const QByteArray& input = {}) const
    {
        // The pipe gives the daemon its unlocking text, so the shell's own input is left for the
        // program. The shell takes the program as $0 and the arguments as $@, which keeps them
        // unsplit, and exec makes the program's exit code the session's. The daemon's output is
        // dropped so that it does not mix with what the tests compare.
        return run("dbus-run-session",
                   QStringList{"--", "sh", "-c",
                               "printf unlock | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "
                               "exec \"$0\" \"$@\"",
                               QStringLiteral(QEL_PROGRAM)}
                       + args,
                   input);
    }
    QString home() const { return home_; }

    // The pair's folder of cards, and khard set up to use it.
    QString cards() const
    {
        // Each pair set up has a folder of its own under a key the tests do not know, so the path
        // is found by listing. The result is empty unless there is exactly one, which is also how
        // a test sees that a refused set-up left nothing.
        const QString root = home_ + "/.local/share/qeladdress/sync";
        const QStringList keys = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return keys.size() == 1 ? root + "/" + keys[0] + "/cards" : QString();
    }
    Outcome khard(const QStringList& args, const QByteArray& input = {}) const
    {
        // The file is written on the first call and reused after that, with the path that cards()
        // gives then. The device must therefore be set up before khard is first used, or the empty
        // path would stay in the file. /bin/true as the editor keeps khard from waiting for a
        // person.
        const QString config = home_ + "/khard.conf";
        if (!QFileInfo::exists(config))
            qel::test::writeFile(config,
                                 ("[addressbooks]\n[[phone]]\npath = " + cards()
                                  + "/\n\n[general]\n"
                                    "default_action = list\neditor = /bin/true\nmerge_editor = /bin/true\n\n"
                                    "[vcard]\npreferred_version = 3.0\n")
                                     .toUtf8());
        return run("khard", QStringList{"-c", config} + args, input);
    }
    QByteArray onlyCard() const
    {
        const QStringList names = QDir(cards()).entryList({"*.vcf"}, QDir::Files);
        // A wrong number of cards comes back as text listing the names, so the caller's check on
        // the content fails and its message shows what was there.
        if (names.size() != 1)
            return "cards: " + names.join(' ').toUtf8();
        QFile f(cards() + "/" + names[0]);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    std::string rows() const
    {
        // The rows are read straight from the book with SQLite, not through the program, so the
        // tests see what was stored. The columns come out joined by "|", and a Memo of several
        // lines spans several lines of output.
        return qel::test::sqliteShell(book,
                                      "SELECT FirstName, LastName, Area1, Phone1, Lata1, Email, HPPC1, Memo "
                                      "FROM \"Add\" ORDER BY rowid;")
            .toStdString();
    }

    // Public because the tests edit the book directly with SQL, as a user's change between two
    // syncs.
    QString book;

private:
    QString home_;
    QString url_;
    QString passwordFile_;
    QProcessEnvironment env_;
};

// Starts a Radicale of its own for each test on an empty address book, and hands out devices that
// log in to it as the same user. The server's store is in the temporary folder, so the tests can
// count or remove cards there without asking the server.
class ServerSync : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        const QString store = tmp_.filePath("server/store");
        // Radicale keeps a collection under collection-root, then the user, then the collection's
        // name, so this folder is what the URL path /alice/contacts/ names. The two must be
        // changed together.
        collection = store + "/collection-root/alice/contacts";
        QDir().mkpath(collection);
        // The properties file is what makes the folder an address book to Radicale; a bare folder
        // has no such tag.
        qel::test::writeFile(collection + "/.Radicale.props", "{\"tag\": \"VADDRESSBOOK\"}");
        qel::test::writeFile(tmp_.filePath("server/users"), "alice:secret1\n");
        // A port free a moment ago may be taken before Radicale has it: then
        // it ends, and another port is tried.
        for (int attempt = 0; attempt < 10 && server_.state() != QProcess::Running; ++attempt) {
            port_ = freePort();
            // The file is written anew for each attempt, as the port changes. The first arg fills
            // %1; the next call fills %2 and %3 in one go, so a percent sign in a path is not
            // taken for a place to fill.
            qel::test::writeFile(tmp_.filePath("server/config"),
                                 QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n[auth]\ntype = htpasswd\n"
                                                "htpasswd_filename = %2\nhtpasswd_encryption = plain\n"
                                                "[storage]\nfilesystem_folder = %3\n[logging]\nlevel = warning\n")
                                     .arg(port_)
                                     .arg(tmp_.filePath("server/users"), store)
                                     .toUtf8());
            server_.start("radicale", {"--config", tmp_.filePath("server/config")});
            ASSERT_TRUE(server_.waitForStarted(10000));
            // A started process does not listen yet, so the loop waits until it does or until it
            // ends. waitForFinished serves as the pause and also lets QProcess notice the end,
            // since no event loop runs here.
            while (server_.state() == QProcess::Running && !listensOn(server_.processId(), port_))
                server_.waitForFinished(20);
        }
        // Reached with the server ended only when all ten attempts failed.
        ASSERT_EQ(server_.state(), QProcess::Running);
        url = QStringLiteral("http://127.0.0.1:%1/alice/contacts/").arg(port_);
        password = tmp_.filePath("password");
        qel::test::writeFile(password, "secret1\n");
    }
    void TearDown() override
    {
        server_.terminate();
        // Radicale is asked to end first and killed if it has not within ten seconds; the last
        // wait collects a killed process. For a test that has stopped the server itself these
        // calls do nothing.
        if (!server_.waitForFinished(10000))
            server_.kill();
        server_.waitForFinished(5000);
    }
    Device device(const char* name) const { return Device(tmp_.filePath(name), url, password); }
    // Every card the server holds.
    int serverCards() const { return QDir(collection).entryList({"*.vcf"}, QDir::Files).size(); }

    // Declared before the server, so it is destroyed after it and the folder outlives the process
    // that uses it.
    QTemporaryDir tmp_;
    QProcess server_;
    int port_ = 0;
    QString url;
    QString collection;
    QString password;
};

// The form khard reads from its input for a new contact. It holds things the book has no column
// for in rows(), such as the birthday and a second, foreign number, so that a loss on the way
// round would show.
const QByteArray kCarol = "First name : Carol\nLast name : King\nOrganisation : Tapestry Records\n"
                          "Birthday : 1942-02-09\nPhone :\n    cell : (518) 555-0142\n    work : +44 20 7946 0000\n"
                          "Email :\n    home : carol@example.org\nNote : Met in Troy\n";

TEST_F(ServerSync, AContactAddedWithKhardReachesTheOtherDeviceAndItsEditComesBackWhole)
{
    const Device phone = device("phone");
    const Device desk = device("desk");
    Outcome r = phone.setup();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Set-up ends with a first sync, here with nothing to send.
    EXPECT_TRUE(r.err.endsWith("Synced with " + url + ".\n")) << r.err.toStdString();
    r = desk.setup();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    // Added on the phone with khard, synced there, then at the desk.
    r = phone.khard({"new", "-a", "phone"}, kCarol);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_EQ(phone.sync().exitCode, 0);
    EXPECT_EQ(serverCards(), 1);
    r = desk.sync();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("In the book: 1 added, 0 changed, 0 deleted.\n")) << r.err.toStdString();
    // The cell number (518) 555-0142 is split over the columns as 518, 555 and 0142. The foreign
    // work number and the company go into the Memo below the note. The birthday is not among these
    // columns, yet it must survive in the card.
    EXPECT_EQ(desk.rows(),
              "Carol|King|518|555|0142|carol@example.org|3|Met in Troy\nWork: +44 20 7946 0000\nCompany: Tapestry "
              "Records\n");

    // Edited at the desk; back on the phone the card has the new address,
    // with everything else as khard wrote it.
    qel::test::sqliteShell(desk.book, "UPDATE \"Add\" SET Email = 'carol@desk.example';");
    // The desk must sync first to put its change on the server; the phone then fetches it.
    ASSERT_EQ(desk.sync().exitCode, 0);
    r = phone.sync();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray card = phone.onlyCard();
    // Just the address differs from what khard wrote. Even its TYPE=home is kept, so the edit was
    // merged into the existing card and not written as a new card from the book's row.
    for (const char* kept :
         {"BDAY:1942-02-09", "ORG:Tapestry Records", "TEL;TYPE=cell:(518) 555-0142", "TEL;TYPE=work:+44 20 7946 0000",
          "NOTE:Met in Troy", "N:King;Carol;;;", "EMAIL;TYPE=home:carol@desk.example"})
        EXPECT_TRUE(card.contains(kept)) << kept << " in\n" << card.toStdString();
    r = phone.khard({"email", "--parsable"});
    EXPECT_EQ(r.out, "searching for 'ALL' ...\ncarol@desk.example\tCarol King\thome\n") << r.err.toStdString();
    EXPECT_EQ(phone.rows(), desk.rows());
}

// Two books and a server are taken through deletions from both ends, then through changes to one
// contact on both devices. The device that syncs second is the one that meets the conflict, so the
// order of the syncs decides whose value wins.
TEST_F(ServerSync, DeletesAndConflictsTravelBothWays)
{
    const Device phone = device("phone");
    const Device desk = device("desk");
    qel::test::makeBook(desk.book,
                        {{{"FirstName", "Ann"}, {"LastName", "Lee"}, {"Email", "ann@example.org"}},
                         {{"FirstName", "Bob"}, {"LastName", "Roe"}, {"Email", "bob@example.org"}},
                         {{"FirstName", "Cy"}, {"LastName", "Poe"}, {"Email", "cy@example.org"}}});
    // The desk's set-up sends its three cards; the phone has no book yet, and its set-up creates
    // one from the server.
    ASSERT_EQ(desk.setup().exitCode, 0);
    ASSERT_EQ(phone.setup().exitCode, 0);
    EXPECT_EQ(serverCards(), 3);
    EXPECT_EQ(qel::test::sqliteShell(phone.book, "SELECT FirstName FROM \"Add\" ORDER BY FirstName;"),
              "Ann\nBob\nCy\n");

    // Deleted at the desk, and on the phone with khard.
    qel::test::sqliteShell(desk.book, "DELETE FROM \"Add\" WHERE FirstName = 'Ann';");
    // khard removes the card from the phone's folder, not from its book, so the next sync must
    // carry the deletion both into the book and to the server.
    ASSERT_EQ(phone.khard({"remove", "--force", "Bob"}).exitCode, 0);
    // Three syncs are needed: the desk sends Ann's deletion, the phone takes it and sends Bob's,
    // and the desk takes Bob's. Without the last one Bob would still be in the desk's book.
    ASSERT_EQ(desk.sync().exitCode, 0);
    ASSERT_EQ(phone.sync().exitCode, 0);
    ASSERT_EQ(desk.sync().exitCode, 0);
    EXPECT_EQ(serverCards(), 1);
    EXPECT_EQ(qel::test::sqliteShell(phone.book, "SELECT FirstName FROM \"Add\";"), "Cy\n");
    EXPECT_EQ(qel::test::sqliteShell(desk.book, "SELECT FirstName FROM \"Add\";"), "Cy\n");

    // Cy changed on both devices: the same field, and a field each.
    qel::test::sqliteShell(desk.book, "UPDATE \"Add\" SET Email = 'cy@desk.example', City = 'Troy';");
    qel::test::sqliteShell(phone.book, "UPDATE \"Add\" SET Email = 'cy@phone.example', Zip = '12180';");
    // The desk goes first, so its card is on the server when the phone syncs, and the conflict is
    // settled on the phone.
    Outcome r = desk.sync();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = phone.sync();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The phone's book keeps its value; the desk's card is kept whole.
    const QString kept = r.err.section("each card as it was is in:\n  ", 1).section('\n', 0, 0);
    // The path is the text after the notice up to the end of its line. Without the notice the
    // first section gives an empty string, so the check stops the test here and shows the whole
    // output.
    ASSERT_FALSE(kept.isEmpty()) << r.err.toStdString();
    QFile loser(kept);
    ASSERT_TRUE(loser.open(QIODevice::ReadOnly));
    const QByteArray lost = loser.readAll();
    EXPECT_TRUE(lost.contains("EMAIL:cy@desk.example")) << lost.toStdString();
    // The desk takes the merged card. City was changed at the desk alone and Zip on the phone
    // alone, so both are kept; Email was changed on both and has the phone's value.
    ASSERT_EQ(desk.sync().exitCode, 0);
    const char* both = "SELECT FirstName, City, Zip, Email FROM \"Add\";";
    EXPECT_EQ(qel::test::sqliteShell(phone.book, both), "Cy|Troy|12180|cy@phone.example\n");
    EXPECT_EQ(qel::test::sqliteShell(desk.book, both), "Cy|Troy|12180|cy@phone.example\n");

    // The other way round: the desk's value wins at the desk.
    qel::test::sqliteShell(phone.book, "UPDATE \"Add\" SET City = 'Albany';");
    qel::test::sqliteShell(desk.book, "UPDATE \"Add\" SET City = 'Utica';");
    // Now the phone sends Albany first, so the desk meets the conflict and keeps Utica. The phone
    // needs one more sync to get it.
    ASSERT_EQ(phone.sync().exitCode, 0);
    r = desk.sync();
    EXPECT_TRUE(r.err.contains("Conflicts: 1 changed on both sides")) << r.err.toStdString();
    ASSERT_EQ(phone.sync().exitCode, 0);
    EXPECT_EQ(qel::test::sqliteShell(phone.book, "SELECT City FROM \"Add\";"), "Utica\n");
}

// Unlike a conflict between two books, this one lies between the phone's folder of cards and the
// server, with the phone's book unchanged. The folder's card wins, and the server's is put aside
// in a file.
TEST_F(ServerSync, ACardChangedOnTheServerAndInTheFolderKeepsTheServersCardWhole)
{
    const Device phone = device("phone");
    const Device desk = device("desk");
    qel::test::makeBook(desk.book, {{{"FirstName", "Cy"}, {"LastName", "Poe"}, {"Email", "cy@example.org"}}});
    ASSERT_EQ(desk.setup().exitCode, 0);
    ASSERT_EQ(phone.setup().exitCode, 0);
    // The desk sends a change; on the phone, another program rewrites the
    // same card in the folder before the phone syncs.
    qel::test::sqliteShell(desk.book, "UPDATE \"Add\" SET Email = 'cy@desk.example';");
    ASSERT_EQ(desk.sync().exitCode, 0);
    QByteArray card = phone.onlyCard();
    // The phone has not synced since the desk's change, so its card must still have the old
    // address; otherwise the replacement below would change nothing.
    ASSERT_TRUE(card.contains("EMAIL:cy@example.org"));
    // The edited card must go back under the same file name, or it would be a second card and not
    // a change to the first.
    const QString name = QDir(phone.cards()).entryList({"*.vcf"}).value(0);
    card.replace("EMAIL:cy@example.org", "EMAIL:cy@phone.example");
    // Written under a name without .vcf first, so the finished content appears in one step.
    qel::test::writeFile(phone.cards() + "/.edit", card);
    // QFile::rename does not replace an existing file. The first attempt fails while the old card
    // is there, and then the old card is removed and the new one moved into its place.
    ASSERT_TRUE(QFile::rename(phone.cards() + "/.edit", phone.cards() + "/" + name)
                || (QFile::remove(phone.cards() + "/" + name)
                    && QFile::rename(phone.cards() + "/.edit", phone.cards() + "/" + name)));

    const Outcome r = phone.sync();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString kept = r.err.section("this device's was kept, and the server's is in:\n  ", 1).section('\n', 0, 0);
    ASSERT_FALSE(kept.isEmpty()) << r.err.toStdString();
    QFile server(kept);
    ASSERT_TRUE(server.open(QIODevice::ReadOnly));
    EXPECT_TRUE(server.readAll().contains("EMAIL:cy@desk.example"));
    // The phone's sync has sent its own card to the server, so the desk now gets the phone's
    // address in place of the one it sent.
    ASSERT_EQ(desk.sync().exitCode, 0);
    EXPECT_EQ(qel::test::sqliteShell(phone.book, "SELECT Email FROM \"Add\";"), "cy@phone.example\n");
    EXPECT_EQ(qel::test::sqliteShell(desk.book, "SELECT Email FROM \"Add\";"), "cy@phone.example\n");
}

// Takes one book through a refused password, a failing password command, a deleted address book
// and a stopped server, in that order, since the later cases need a pair that was set up. The
// messages are compared at the end of the output, as other lines may come before them.
TEST_F(ServerSync, WhatGoesWrongAtTheServerIsSaidInPlainWords)
{
    const Device desk = device("desk");
    qel::test::makeBook(desk.book, {{{"FirstName", "Ann"}, {"LastName", "Lee"}}});
    const QString wrong = tmp_.filePath("wrong");
    qel::test::writeFile(wrong, "guess\n");
    Outcome r = desk.setup("cat " + wrong);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.endsWith("qeladdress: Not synced with the server: The server at " + url
                               + " refused the user name or the password.\n"))
        << r.err.toStdString();
    // A refused login must not have sent Ann's card.
    EXPECT_EQ(serverCards(), 0);

    r = desk.setup("false");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.endsWith("qeladdress: Not synced with the server: The password for " + url
                               + " could not be fetched: the command that gives it failed.\n"))
        << r.err.toStdString();

    // The two failed attempts must not stand in the way of a good one on the same book.
    ASSERT_EQ(desk.setup().exitCode, 0);
    EXPECT_EQ(serverCards(), 1);
    // The address book is deleted on the server.
    QDir(collection).removeRecursively();
    r = desk.sync();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.endsWith("qeladdress: Not synced with the server: The server has no address book at " + url
                               + ": it may have been deleted or moved.\n"))
        << r.err.toStdString();

    // The server is gone.
    server_.terminate();
    // The sync must not start before the server has ended, or it could still be answered.
    server_.waitForFinished(10000);
    r = desk.sync();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.endsWith("qeladdress: Not synced with the server: The server at " + url
                               + " cannot be reached; check the address and the network.\n"))
        << r.err.toStdString();

    // A book never set up says how to set it up.
    const QString other = tmp_.filePath("desk/other.qel");
    // Lies in the home of a device that is set up, which shows that the set-up belongs to the book
    // and not to the device.
    qel::test::makeBook(other, {});
    r = desk.qel({"sync", other});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "qeladdress: The book " + other + " is not set up for a server; run \"qeladdress sync --setup " + other
                  + " URL --user NAME\" first.\n");
}

TEST_F(ServerSync, ThePasswordGoesIntoTheKeyringAndIntoNoFile)
{
    const Device desk = device("desk");
    qel::test::makeBook(desk.book, {{{"FirstName", "Ann"}, {"LastName", "Lee"}}});
    // No password command is named, so the password is given on the program's input and goes to
    // the keyring.
    Outcome r = desk.withKeyring({"sync", "--setup", desk.book, url, "--user", "alice"}, "secret1\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(serverCards(), 1);
    // Fetched from the keyring again in a later session.
    qel::test::sqliteShell(desk.book,
                           "INSERT INTO \"Add\" (FirstName, LastName, HPPC1, HPPC2) VALUES ('Bob', 'Roe', '1', '1');");
    // A new session with a new daemon, and no password on the input. It can come only from what
    // the first session stored, which is unlocked with the same text.
    r = desk.withKeyring({"sync", desk.book});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(serverCards(), 2);

    QString config;
    // Without QDir::Hidden the walk would pass by .config and .local, where the program's and the
    // keyring's files lie.
    QDirIterator it(desk.home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        const QByteArray bytes = f.readAll();
        EXPECT_FALSE(bytes.contains("secret1")) << f.fileName().toStdString();
        if (f.fileName().endsWith("vdirsyncer.conf")) {
            config = f.fileName();
            const QStringList key = qel::keyringAttributes(url, "alice");
            // The configuration names a lookup to run and not the password itself. The last of the
            // keyring attributes is the account, worked out from the address and the user name.
            EXPECT_TRUE(bytes.contains("\npassword.fetch = [\"command\",\"secret-tool\",\"lookup\",\"service\","
                                       "\"qeladdress\",\"account\",\""
                                       + key.last().toUtf8() + "\"]\n"))
                << bytes.toStdString();
        }
    }
    // Shows that the walk came across the configuration; otherwise the check of its content would
    // have been skipped without a word.
    ASSERT_FALSE(config.isEmpty());
    EXPECT_EQ(QFileInfo(config).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());

    // Without a keyring the set-up stops and says what to do.
    const Device other = device("other");
    r = other.qel({"sync", "--setup", other.book, url, "--user", "alice"});
    EXPECT_EQ(r.exitCode, 1);
    // The reason in the brackets depends on the machine, so the text before and after it is
    // compared separately.
    EXPECT_TRUE(r.err.startsWith("qeladdress: The password cannot be kept in the desktop's keyring ("));
    EXPECT_TRUE(r.err.endsWith("); name a command that gives it with --password-command. Nothing was set up.\n"))
        << r.err.toStdString();
    EXPECT_TRUE(other.cards().isEmpty());
}

// Holds one sync at its password command, changes the book and starts a second sync, which must be
// refused at once. Two empty files are the signals: the command makes "started" when it runs and
// waits until the test makes "go".
TEST_F(ServerSync, TwoSyncsAtOnceOnOneBookDoNotBothWrite)
{
    const Device desk = device("desk");
    qel::test::makeBook(desk.book, {{{"FirstName", "Ann"}, {"LastName", "Lee"}}});
    // The first sync's password command waits, with the sync's lock held,
    // until the test lets it go on.
    const QString started = tmp_.filePath("started");
    const QString go = tmp_.filePath("go");
    ASSERT_EQ(desk.setup().exitCode, 0);
    // Device::run returns only when the program has ended, so the first sync is started by hand.
    // Its environment must match the one Device makes, or it would look for the pair elsewhere.
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", tmp_.filePath("desk"));
    env.insert("XDG_CONFIG_HOME", tmp_.filePath("desk/.config"));
    env.insert("XDG_DATA_HOME", tmp_.filePath("desk/.local/share"));
    env.insert("XDG_STATE_HOME", tmp_.filePath("desk/.local/state"));
    // The waiting password command goes into this pair's configuration.
    QString config;
    for (const QString& key :
         QDir(tmp_.filePath("desk/.config/qeladdress/sync")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        config = tmp_.filePath("desk/.config/qeladdress/sync/") + key + "/vdirsyncer.conf";
    QFile c(config);
    ASSERT_TRUE(c.open(QIODevice::ReadOnly));
    QByteArray text = c.readAll();
    c.close();
    // The command cat with the password file as its argument becomes sh -c with a script and the
    // same argument. The shell takes that argument as $0, so the script's last step prints the
    // password as before. The escaped quotes keep the list valid in the file.
    text.replace("password.fetch = [\"command\",\"cat\"",
                 "password.fetch = [\"command\",\"sh\",\"-c\",\"touch " + started.toUtf8() + "; while [ ! -e "
                     + go.toUtf8() + " ]; do sleep 0.05; done; cat \\\"$0\\\"\"");
    qel::test::writeFile(config, text);
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(QEL_PROGRAM), {"sync", desk.book});
    while (!QFileInfo::exists(started) && first.state() != QProcess::NotRunning)
        QThread::msleep(20);
    ASSERT_TRUE(QFileInfo::exists(started)) << first.readAllStandardError().toStdString();

    qel::test::sqliteShell(desk.book,
                           "INSERT INTO \"Add\" (FirstName, LastName, HPPC1, HPPC2) VALUES ('Bob', 'Roe', '1', '1');");
    const Outcome second = desk.sync();
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.err, "qeladdress: Another sync of the book " + desk.book + " is running; nothing was done.\n");
    // Bob is in the book but not on the server: the refused sync sent nothing, and the first is
    // still waiting.
    EXPECT_EQ(serverCards(), 1);

    qel::test::writeFile(go, "");
    ASSERT_TRUE(first.waitForFinished(120000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    // Bob was added after the first sync had begun, and the second was refused, so two cards show
    // that the first sync still picked him up.
    EXPECT_EQ(serverCards(), 2);
}

}  // namespace

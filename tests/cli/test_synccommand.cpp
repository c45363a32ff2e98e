// The sync command of the real program, run as another process: its
// command line, its summary on standard error and its exit status.
#include "core/sync/serversetup.h"
#include "support/books.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/qtprint.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Outcome = qel::test::Finished;

// Gives each test a temporary folder of its own and an environment whose home and XDG folders lie
// inside it, so the program started by run() keeps its state there and not with the user who runs
// the tests. GoogleTest makes a new fixture object for each test, so the tests share no files.
class SyncCommand : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running; without the folder path() would
        // give no usable paths.
        ASSERT_TRUE(tmp_.isValid());
        // Everything but the four variables below is inherited. The home folder is named but not
        // made, so a test can tell from its absence that the program wrote nothing there.
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("HOME", tmp_.filePath("home"));
        env_.insert("XDG_STATE_HOME", tmp_.filePath("home/state"));
        env_.insert("XDG_CONFIG_HOME", tmp_.filePath("home/config"));
        env_.insert("XDG_DATA_HOME", tmp_.filePath("home/data"));
    }
    Outcome run(const QStringList& args) const
    {
        return qel::test::run(QStringLiteral(QEL_PROGRAM), args, env_, 60000);
    }
    // Builds the name and creates nothing; tests that expect a path to be missing count on that.
    QString path(const char* name) const { return tmp_.filePath(name); }

    QTemporaryDir tmp_;
    QProcessEnvironment env_;
};

TEST_F(SyncCommand, WrongCommandLinesExitWithTwo)
{
    // A null message marks the case that passes the check of the command line and fails later,
    // with status 1 in place of 2. For the address with ann:pw@ the expected message shows it
    // without that part, so the password is not repeated in the output.
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"sync", "a"}, nullptr},  // a book alone is a set-up book: not a usage error
        {{"sync"}, "sync takes BOOK and DIR, or a set-up BOOK alone."},
        {{"sync", "a", "b", "c"}, "sync takes BOOK and DIR, or a set-up BOOK alone."},
        {{"sync", "--format", "vcard", "a", "b"}, "sync takes no --format: a folder of cards is vCard."},
        {{"sync", "a", "b", "--user", "ann"}, "--user and --password-command go with sync --setup."},
        {{"sync", "--setup", "a"}, "sync --setup takes BOOK and URL."},
        {{"sync", "--setup", "a", "https://dav.example/ann/"}, "sync --setup needs --user NAME."},
        {{"sync", "--setup", "a", "ftp://dav.example/", "--user", "ann"},
         "\"ftp://dav.example/\" is no address of a CardDAV server (https://host/path/)."},
        {{"sync", "--setup", "a", "https://ann:pw@dav.example/ann/", "--user", "ann"},
         "The address https://dav.example/ann/ holds a user name or password; give the name with --user, and the "
         "password when asked."},
        {{"import", "--format", "csv", "--delete-all", "a", "b"}, "--delete-all is an option of sync."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Outcome r = run(c.args);
        // No book has been set up in the new home, so this run fails with 1. The continue keeps
        // the null message out of the comparison below.
        if (c.message == nullptr) {
            EXPECT_EQ(r.exitCode, 1);
            continue;
        }
        EXPECT_EQ(r.exitCode, 2);
        // Compares the whole of standard error, so a further line of output would fail too.
        EXPECT_EQ(r.err, "qeladdress: " + QString::fromUtf8(c.message) + "\nTry \"qeladdress --help\".\n");
    }
    // Nothing was made on the way.
    EXPECT_FALSE(QDir(path("home")).exists());
}

TEST_F(SyncCommand, HelpNamesTheSyncCommands)
{
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // The line ends matter: "sync BOOK" followed by one cannot be found inside the line for "sync
    // BOOK DIR".
    for (const char* line :
         {"  qeladdress sync BOOK DIR\n", "  qeladdress sync --setup BOOK URL --user NAME [--password-command CMD]\n",
          "  qeladdress sync BOOK\n", "  --delete-all ", "  --password-command <command>"})
        EXPECT_TRUE(help.out.contains(line)) << line;
    EXPECT_FALSE(help.out.contains("keep-conflict"));
}

TEST_F(SyncCommand, ASyncSaysWhatItDidAndExitsWithOneWhenACardWasNotTaken)
{
    const QString book = path("friends.qel");
    const QString dir = path("cards");
    // Each side starts with one entry the other lacks, Ann in the book and Bo in the folder, hence
    // one added on both sides and nothing to merge.
    qel::test::makeBook(book, {{{"FirstName", "Ann"}, {"LastName", "Lee"}, {"Email", "ann@example.org"}}});
    QDir().mkpath(dir);
    qel::test::writeFile(dir + "/bo.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Elm;Bo\r\nFN:Bo Elm\r\nEND:VCARD\r\n");
    Outcome r = run({"sync", book, dir});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err,
              QString("Synced %1 with %2.\n"
                      "In the book: 1 added, 0 changed, 0 deleted.\n"
                      "In the folder: 1 added, 0 changed, 0 deleted.\n"
                      "Merged: 0 (changed on both sides, in different fields).\n"
                      "Conflicts: 0.\n")
                  .arg(book, dir));
    // Ordered by row id, Ann comes first because she was there before the sync added Bo. The table
    // name is quoted because ADD is an SQL keyword.
    EXPECT_EQ(qel::test::sqliteShell(book, "SELECT FirstName, LastName FROM \"Add\" ORDER BY rowid;"),
              "Ann|Lee\nBo|Elm\n");
    // The state is outside the book, which holds its one table alone.
    EXPECT_EQ(qel::test::sqliteShell(book, "SELECT type, name FROM sqlite_master;"), "table|Add\n");
    // The place follows from XDG_STATE_HOME in SetUp(); one synced pair leaves one folder.
    EXPECT_EQ(QDir(path("home/state/qeladdress/sync")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

    // A card with a birthday alone is left out and named, which turns the status of an otherwise
    // finished sync into 1.
    qel::test::writeFile(dir + "/bday.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nBDAY:1980-04-01\r\nEND:VCARD\r\n");
    r = run({"sync", book, dir});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.endsWith("Not synced: 1\n"
                               "  bday.vcf: it holds no card with a name, a number, an e-mail or an address.\n"))
        << r.err.toStdString();
}

TEST_F(SyncCommand, WrongPathsAreNamedAndNothingIsMade)
{
    const QString file = path("notes.txt");
    qel::test::writeFile(file, "not a book\n");
    const QString folder = path("cards");
    QDir().mkpath(folder);
    const QString missing = path("new.qel");
    const struct {
        QStringList args;
        QString message;
    } cases[] = {
        {{"sync", missing, file}, file + " is not a folder."},
        {{"sync", folder, path("more")}, "The book " + folder + " is not a regular file."},
        {{"sync", file, folder}, "Nothing was synced: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Outcome r = run(c.args);
        EXPECT_EQ(r.exitCode, 1);
        // Compares the start alone, since the third message goes on with a reason that is not
        // fixed here.
        EXPECT_TRUE(r.err.startsWith("qeladdress: " + c.message)) << r.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(QFileInfo::exists(path("more")));
    // This folder stood in for the book in one case and was the folder of cards in another;
    // neither may leave a file in it.
    EXPECT_TRUE(QDir(folder).isEmpty());
}

// Calls the library directly, so it needs no fixture. A quote or line break in a value must stay
// inside that value, or the text after it could open a section of its own, such as [pair x].
TEST(ServerSetup, NoValueCanEndItsLineInTheConfiguration)
{
    qel::ServerPair pair;
    // The name goes into a comment line of the configuration, where its line break becomes a
    // space; "[general].qel" thus stays behind the # sign.
    pair.book = "/home/ann/b\"ook\n[general].qel";
    pair.status = "/s";
    pair.cards = "/c";
    QString error;
    const std::optional<QString> url = qel::checkedServerUrl("https://dav.example/a\"b c/", error);
    // Has to be fatal: reading an empty optional below would be undefined behaviour.
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, "https://dav.example/a%22b%20c/");
    const QByteArray config =
        qel::vdirsyncerConfig(pair, *url, "ann\"\n[pair x]", {"pass", "show", "dav \"x\""}, {"/bin/qel", "sync"});
    EXPECT_EQ(config,
              "# The pair of the book /home/ann/b\"ook [general].qel\n"
              "# with a CardDAV address book, written by \"qeladdress sync --setup\".\n\n"
              "[general]\nstatus_path = \"/s/\"\n\n"
              "[pair qeladdress]\na = \"qeladdress_cards\"\nb = \"qeladdress_server\"\ncollections = null\n"
              "conflict_resolution = [\"command\",\"/bin/qel\",\"sync\"]\n\n"
              "[storage qeladdress_cards]\ntype = \"filesystem\"\npath = \"/c/\"\nfileext = \".vcf\"\n\n"
              "[storage qeladdress_server]\ntype = \"carddav\"\nurl = \"https://dav.example/a%22b%20c/\"\n"
              "username = \"ann\\\"\\n[pair x]\"\n"
              "password.fetch = [\"command\",\"pass\",\"show\",\"dav \\\"x\\\"\"]\n");
}

}  // namespace

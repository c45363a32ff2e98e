// "Create New Book", "Open/Reopen Book", the default book and the display
// that follows the bound book.
#include "gui/windows/prefswindow.h"
#include "support/mainfixture.h"
#include "support/readonly.h"
#include "support/windowui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace qel;
using namespace qel::test;

namespace {

// Drives the book commands through the menus and checks what the user would see. Replies are
// queued beforehand, chooseFile for the file dialogs and dialogs.answers for the message boxes,
// and the fake dialogs record each request. Recorded boxes pile up over a test, so they are
// cleared before a second command is checked against an exact list.
class BookFilesTest : public MainFixture {
protected:
    // Title of the message boxes of both Create and Open: most failures of Open are told under it
    // too.
    const QString create = QStringLiteral("Create New Book");
    void expectBookRequest(size_t i, bool save, const QString& title)
    {
        // Stops the helper before it indexes past the recorded dialogs; the calling test goes on
        // after the failure.
        ASSERT_LT(i, dialogs.fileDialogs.size());
        const ShownFileDialog& d = dialogs.fileDialogs[i];
        EXPECT_EQ(d.save, save);
        EXPECT_EQ(d.request.title, title);
        EXPECT_EQ(d.request.fileName, "*.qel");
        EXPECT_EQ(d.request.filter, "QelAddress Files (*.qel)|*.qel|");
        EXPECT_EQ(d.request.defaultExtension, "qel");
    }
    // With no entry to show, the fields and the entry and edit menus are off, and menu11, which
    // adds an entry, is the way on.
    void expectEmptyBookShown(const QString& path)
    {
        EXPECT_EQ(ui.FileNm->text(), "File: " + path);
        EXPECT_TRUE(fieldsHidden());
        EXPECT_TRUE(entryMenusOff());
        EXPECT_TRUE(ui.menu11->isEnabled());
        EXPECT_TRUE(editMenusOff());
        EXPECT_TRUE(app.session().isEmpty());
    }
};

// Stored order, last name order and city order all differ: Cedar, Ash, Birch as stored; Ash,
// Birch, Cedar by name; Cedar, Birch, Ash by city. The first entry shown therefore tells which
// order is in force.
const std::vector<test::Row> kTrees = {
    {{"LastName", "Cedar"}, {"City", "Albany"}},
    {{"LastName", "Ash"}, {"City", "Utica"}},
    {{"LastName", "Birch"}, {"City", "Buffalo"}},
};

TEST_F(BookFilesTest, CreateNewBookMakesAnEmptyBookAndShowsIt)
{
    const QString path = bookPath("new.qel");
    chooseFile(path);
    w.entries();  // the commands are attached
    ui.menu1->trigger();
    expectBookRequest(0, true, "Create Book");
    EXPECT_TRUE(dialogs.boxes.empty());
    expectEmptyBookShown(path);
    // An outside reader sees one table with the sixteen columns and nothing else.
    EXPECT_EQ(shell("SELECT type || ' ' || name FROM sqlite_master;", path), "table Add\n");
    // Reads the column names from the file itself, so their order and spelling are fixed as part
    // of the book format.
    EXPECT_EQ(shell("SELECT group_concat(name, ',') FROM pragma_table_info('Add');", path),
              "FirstName,LastName,Address,City,State,Zip,Area1,Phone1,Lata1,Area2,Phone2,Lata2,Email,HPPC1,HPPC2,"
              "Memo\n");
    EXPECT_EQ(shell("SELECT count(*) FROM \"Add\";", path), "0\n");
}

// One trigger runs through the whole queue: an invalid name, a path in a missing folder, then no
// answer left, which counts as cancel. That makes two messages and three dialogs.
TEST_F(BookFilesTest, CreateRestartsAfterEachMessageUntilCancelled)
{
    openEntries(kTrees);
    app.session().moveNext();  // Birch
    dialogs.files.push_back({FileAnswer::InvalidName, dir.filePath("*.qel")});
    chooseFile(dir.filePath("no such folder/new.qel"));
    ui.menu1->trigger();  // then cancelled
    EXPECT_EQ(dialogs.boxes,
              (std::vector<ShownBox>{notice(create, "Invalid File Name."), notice(create, "Not A Valid Path.")}));
    ASSERT_EQ(dialogs.fileDialogs.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        expectBookRequest(i, true, "Create Book");
    // The bound book stays as it was.
    EXPECT_EQ(ui.FileNm->text(), "File: " + bookPath());
    EXPECT_EQ(ui.FldLastName->text(), "Birch");
    EXPECT_TRUE(fieldsShown());
    EXPECT_TRUE(entryMenusOn());
    EXPECT_TRUE(editMenusOn());
}

// The three parts build on each other: the same file is kept, then emptied, then bound and
// refused.
TEST_F(BookFilesTest, OverwriteAskedAndAnsweredThreeWays)
{
    const QString path = bookPath("old.qel");
    makeBook(path, kTrees);
    const QString ask = QStringLiteral("Book Exists, Overwrite?");

    // No: the file is untouched and the dialog comes again.
    chooseFile(path);
    dialogs.answers = {BoxAnswer::No};
    ui.menu1->trigger();
    EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{question(create, ask)});
    // After No the command asks for a file again; the queue is empty, so the second dialog is
    // cancelled.
    EXPECT_EQ(dialogs.fileDialogs.size(), 2u);
    EXPECT_EQ(shell("SELECT count(*) FROM \"Add\";", path), "3\n");

    // Yes: replaced by an empty book, which is shown.
    dialogs.boxes.clear();
    chooseFile(path);
    dialogs.answers = {BoxAnswer::Yes};
    ui.menu1->trigger();
    EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{question(create, ask)});
    EXPECT_EQ(shell("SELECT count(*) FROM \"Add\";", path), "0\n");
    expectEmptyBookShown(path);

    // Yes on the book bound now: refused, the book stays open.
    w.bookFiles().OpenBook(bookPath("old.qel"), "LastName");
    // Puts one saved entry, Oak, into the emptied book, so that an overwrite that went through
    // would show as a missing row.
    ui.menu11->trigger();
    ui.FldLastName->setText("Oak");
    ui.menu12->trigger();
    dialogs.boxes.clear();
    chooseFile(path);
    dialogs.answers = {BoxAnswer::Yes};
    ui.menu1->trigger();
    EXPECT_EQ(dialogs.boxes,
              (std::vector<ShownBox>{question(create, ask),
                                     notice(create, "Sorry, you can't overwrite a database that is open.")}));
    EXPECT_EQ(shell("SELECT LastName FROM \"Add\";", path), "Oak\n");
    EXPECT_EQ(ui.FldLastName->text(), "Oak");
    EXPECT_EQ(ui.FileNm->text(), "File: " + path);
}

// The holder is a separate sqlite3 process, so the lock comes from outside the program and the
// book is not bound in this window.
TEST_F(BookFilesTest, ABookInATransactionElsewhereIsNotOverwritten)
{
    const QString path = bookPath("shared.qel");
    makeBook(path, kTrees);
    QProcess holder;
    holder.start("sqlite3", {path});
    ASSERT_TRUE(holder.waitForStarted());
    // A plain BEGIN takes no lock yet; the SELECT takes the shared lock, which then lasts until
    // the transaction ends. Waiting for its output makes sure the lock is held before the
    // overwrite is tried.
    holder.write("BEGIN; SELECT count(*) FROM \"Add\";\n");
    ASSERT_TRUE(holder.waitForReadyRead(5000));
    EXPECT_EQ(holder.readAllStandardOutput(), "3\n");

    chooseFile(path);
    dialogs.answers = {BoxAnswer::Yes};
    ui.menu1->trigger();
    EXPECT_EQ(dialogs.boxes,
              (std::vector<ShownBox>{question(create, "Book Exists, Overwrite?"),
                                     notice(create, "Sorry, you can't overwrite a database that is open.")}));
    // Ending the holder releases the lock before the file is read again. The three entries must
    // still be there.
    holder.write("ROLLBACK;\n.quit\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(5000));
    EXPECT_EQ(shell("SELECT count(*) FROM \"Add\";", path), "3\n");
    EXPECT_EQ(ui.FileNm->text(), "");
}

// Neither command waits on a pipe, and none replaces a pipe, a device or a
// folder by a book. SIGALRM ends the test if anything waits.
TEST_F(BookFilesTest, PathsThatAreNoRegularFilesAreRefused)
{
    openEntries(kTrees);
    const QString pipe = bookPath("x.qel");
    // Opening a pipe normally blocks until its other end is opened, so a command that opened the
    // path without checking its type would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.qel"));
    ::alarm(60);
    for (const QString& path : {pipe, QString("/dev/null"), bookPath("folder.qel")}) {
        SCOPED_TRACE(path.toStdString());
        dialogs.boxes.clear();
        chooseFile(path);
        // Yes is ready in case the overwrite question comes up. The exact list of boxes shows that
        // it does not: the path is refused first.
        dialogs.answers = {BoxAnswer::Yes};
        ui.menu1->trigger();  // then cancelled
        EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{notice(create, "File Error.")});
        dialogs.boxes.clear();
        chooseFile(path);
        ui.menu2->trigger();
        EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{notice(create, "File Error.")});
        EXPECT_EQ(ui.FileNm->text(), "File: " + bookPath());
    }
    ::alarm(0);
    // Had the pipe been replaced by a book, the path would now be a regular file.
    EXPECT_FALSE(QFileInfo(pipe).isFile());
    EXPECT_TRUE(QFileInfo::exists(pipe));
    EXPECT_TRUE(QFileInfo::exists("/dev/null"));
    EXPECT_EQ(ui.FldLastName->text(), "Ash");
}

// The chosen criterion takes effect when the book is opened, not when the combo box changes.
TEST_F(BookFilesTest, OpenSortsByTheChosenCriteria)
{
    makeBook(bookPath(), kTrees);
    chooseFile(bookPath());
    ui.menu2->trigger();
    expectBookRequest(0, false, "Open/Reopen Book");
    EXPECT_EQ(ui.FldLastName->text(), "Ash");
    EXPECT_TRUE(fieldsShown());
    EXPECT_TRUE(entryMenusOn());
    EXPECT_TRUE(editMenusOn());
    EXPECT_TRUE(ui.menu11->isEnabled());

    // Ash comes last by city, so finding Birch after it shows that the view is still in last name
    // order.
    ui.Combo1->setCurrentIndex(3);  // City: no new order yet
    EXPECT_EQ(ui.Crit->text(), "City");
    app.session().moveNext();
    EXPECT_EQ(ui.FldLastName->text(), "Birch");
    chooseFile(bookPath());
    ui.menu2->trigger();
    QStringList order;
    // Reads the city before each step, so the entry shown first after reopening is included.
    for (int i = 0; i < 3; ++i, app.session().moveNext())
        order << ui.FldCity->text();
    EXPECT_EQ(order, QStringList({"Albany", "Buffalo", "Utica"}));

    ui.Combo1->setCurrentIndex(1);
    chooseFile(bookPath());
    ui.menu2->trigger();
    EXPECT_EQ(ui.FldLastName->text(), "Ash");
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Every failure brings the dialog back: five queued answers give five messages, and a sixth dialog
// is cancelled.
TEST_F(BookFilesTest, OpenFailuresAreToldUnderCreateNewBook)
{
    openEntries(kTrees);
    QFile text(bookPath("notes.qel"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a book at all\n");
    text.close();
    // Leaves a file of zero bytes; the temporary QFile closes it at the end of the statement.
    // SQLite itself would take such a file as an empty database, yet it must be refused as a book.
    QFile(bookPath("empty.qel")).open(QIODevice::WriteOnly);
    chooseFile(bookPath("missing.qel"));
    chooseFile(bookPath("notes.qel"));
    chooseFile(bookPath("empty.qel"));
    // A missing folder has its own message, while a missing file in an existing folder is a plain
    // file error.
    chooseFile(dir.filePath("gone/friends.qel"));
    dialogs.files.push_back({FileAnswer::InvalidName, dir.filePath("*.qel")});
    ui.menu2->trigger();
    EXPECT_EQ(dialogs.boxes,
              (std::vector<ShownBox>{notice(create, "File Error."), notice(create, "File Error."),
                                     notice(create, "File Error."), notice(create, "Not A Valid Path."),
                                     notice(create, "Invalid File Name.")}));
    EXPECT_EQ(dialogs.fileDialogs.size(), 6u);
    // Nothing was made of the missing file, and the bound book stayed.
    EXPECT_FALSE(QFile::exists(bookPath("missing.qel")));
    EXPECT_EQ(ui.FileNm->text(), "File: " + bookPath());
    EXPECT_EQ(ui.FldLastName->text(), "Ash");
}

TEST_F(BookFilesTest, OpeningAnEmptyBookLeavesOnlyAddNewEntry)
{
    openEntries(kTrees);
    const QString path = bookPath("empty.qel");
    makeBook(path, {});
    chooseFile(path);
    ui.menu2->trigger();
    expectEmptyBookShown(path);
}

TEST_F(BookFilesTest, DefaultBookOpensByLastNameOrTellsOnce)
{
    makeBook(bookPath(), kTrees);
    // City is chosen to show that the default book ignores it: by city Cedar would be first, but
    // Ash is expected.
    ui.Combo1->setCurrentIndex(3);
    EXPECT_TRUE(w.bookFiles().OpenDefaultBook(bookPath()));
    EXPECT_EQ(ui.FileNameBox->text(), bookPath());
    EXPECT_EQ(ui.FileNm->text(), "File: " + bookPath());
    EXPECT_EQ(ui.FldLastName->text(), "Ash");
    EXPECT_TRUE(dialogs.boxes.empty());

    // No path, a missing file and a folder each give false and exactly one box.
    for (const QString& bad : {QString(), bookPath("missing.qel"), dir.path()}) {
        dialogs.boxes.clear();
        EXPECT_FALSE(w.bookFiles().OpenDefaultBook(bad)) << bad.toStdString();
        EXPECT_EQ(dialogs.boxes,
                  std::vector<ShownBox>{notice("Startup File Error", "Cannot Load Default File as Specified.")});
    }
    // The failed attempts leave the path of the book that did open.
    EXPECT_EQ(ui.FileNameBox->text(), bookPath());
}

TEST_F(BookFilesTest, ChangedEntryIsSavedWhenAnotherBookIsOpened)
{
    openEntries(kTrees);
    // The field is changed without Update Entry, so the switch to the other book has to save it.
    ui.FldCity->setText("Rochester");
    const QString other = bookPath("other.qel");
    makeBook(other, {});
    chooseFile(other);
    ui.menu2->trigger();
    EXPECT_EQ(shell("SELECT City FROM \"Add\" WHERE LastName = 'Ash';"), "Rochester\n");
}

// What was typed must be saved before the new view is read; otherwise the reopened book would show
// the old rows.
TEST_F(BookFilesTest, ReopeningTheSameBookShowsWhatWasJustTyped)
{
    openEntries(kTrees);
    ui.FldLastName->setText("Zed");  // Ash renamed: sorts last now
    chooseFile(bookPath());
    ui.menu2->trigger();
    // With Ash renamed to Zed the order is Birch, Cedar, Zed, so Birch is first and Zed last.
    EXPECT_EQ(ui.FldLastName->text(), "Birch");
    app.session().moveLast();
    EXPECT_EQ(ui.FldLastName->text(), "Zed");

    // A new entry typed in adding mode is in the reopened view too.
    ui.menu11->trigger();
    ui.FldLastName->setText("Aaron");
    chooseFile(bookPath());
    ui.menu2->trigger();
    EXPECT_EQ(ui.FldLastName->text(), "Aaron");
    // Three entries plus Aaron; the renamed one is not counted twice.
    EXPECT_EQ(app.session().view()->count(), 4);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(BookFilesTest, AnEntryThatCannotBeSavedKeepsItsBookOpen)
{
    openEntries(kTrees);
    // One character over the limit of 100, so the book refuses the entry.
    ui.FldEmail->setText(QString(101, QLatin1Char('e')));
    const QString other = bookPath("other.qel");
    chooseFile(other);
    ui.menu1->trigger();
    // The other book does not exist, so going on to open it would give "File Error."; the save
    // failure is told instead, here under the title of Open.
    chooseFile(other);
    ui.menu2->trigger();
    const QString why = "Email can hold at most 100 characters; the value is longer.";
    EXPECT_EQ(dialogs.boxes,
              (std::vector<ShownBox>{
                  notice(create, "The entry shown could not be saved, so its book stays open: " + why),
                  notice("Open/Reopen Book", "The entry shown could not be saved, so its book stays open: " + why)}));
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_EQ(ui.FileNm->text(), "File: " + bookPath());
    EXPECT_EQ(ui.FldEmail->text().size(), 101);
}

// Covers both ways out: an entry the book refuses leads to a question, and a corrected one is
// saved without asking.
TEST_F(BookFilesTest, ClosingSavesTheChangedEntryOrAsksWhenItCannot)
{
    openEntries(kTrees);
    w.show();
    ui.FldEmail->setText(QString(101, QLatin1Char('e')));  // refused by the book
    dialogs.answers = {BoxAnswer::No};
    w.close();
    // No: the window stays, with what was typed.
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(ui.FldEmail->text(), QString(101, QLatin1Char('e')));
    EXPECT_EQ(
        dialogs.boxes,
        std::vector<ShownBox>{riskyQuestion("Quit QelAddress",
                                            "The changed entry could not be saved: Email can hold at most 100 "
                                            "characters; the value is longer.\n\nQuit without saving it? No keeps "
                                            "QelAddress open with what you typed.")});

    // A value the book accepts, so the second close needs no answer.
    ui.FldEmail->setText("ash@example.com");
    bool ended = false;
    // The close has to run inside the event loop, because the test also checks that closing the
    // window ends the program. The timer fires once exec() is running.
    QTimer::singleShot(0, [&] { ended = w.close(); });
    // If closing does not end the loop, this does after five seconds with code 1, so the test
    // fails instead of hanging.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(ended);
    EXPECT_EQ(shell("SELECT Email FROM \"Add\" WHERE LastName = 'Ash';"), "ash@example.com\n");
}

// A book whose file is gone cannot take the entry: the user is not kept in
// the program for it, but asked.
TEST_F(BookFilesTest, QuittingWithAnEntryTheBookCannotTakeAsksWhetherToQuitWithoutSaving)
{
    openEntries(kTrees);
    w.show();
    // The file is removed while the book is open, and before the entry is changed, so the save on
    // closing is the first to meet the loss.
    ASSERT_TRUE(QFile::remove(bookPath()));
    ui.FldCity->setText("Troy");
    dialogs.answers = {BoxAnswer::Yes};
    EXPECT_TRUE(w.close());
    EXPECT_EQ(
        dialogs.boxes,
        std::vector<ShownBox>{riskyQuestion("Quit QelAddress",
                                            "The changed entry could not be saved: The book " + bookPath()
                                                + " is gone: its file was moved or deleted while it was open.\n\n"
                                                  "Quit without saving it? No keeps QelAddress open with what you "
                                                  "typed.")});
    EXPECT_FALSE(w.isVisible());
}

// Read-only: the file line says so from the start.
TEST_F(BookFilesTest, ABookThatCannotBeWrittenIsNamedReadOnlyOnTheFileLine)
{
    makeBook(bookPath(), kTrees);
    w.bookFiles().OpenBook(bookPath(), "LastName");
    EXPECT_EQ(ui.FileNm->text(), "File: " + bookPath());
    // Write access cannot be taken away in every environment; without that there is nothing to
    // test.
    if (!makeFolderReadOnly(dir.path()))
        GTEST_SKIP() << "the folder cannot be made read-only here";
    // The book is opened again because the first opening found it writable.
    w.bookFiles().OpenBook(bookPath(), "LastName");
    EXPECT_EQ(ui.FileNm->text(), "File: " + bookPath() + " (read-only)");
    ui.FldCity->setText("Troy");
    ui.menu12->trigger();  // Update Entry
    EXPECT_EQ(dialogs.boxes,
              std::vector<ShownBox>{notice("Update Entry",
                                           "The entry could not be saved: The book " + bookPath()
                                               + " is read-only: changes to it cannot "
                                                 "be saved.")});
    // The refused save leaves the typed text in the field, so the user does not lose it.
    EXPECT_EQ(ui.FldCity->text(), "Troy");
    app.session().close();
    // Files cannot be deleted from a read-only folder, so write access comes back before the
    // fixture clears up.
    makeFolderWritable(dir.path());
}

// Only a bad path and a full disk have words of their own; the other classes listed share "File
// Error.". The refusal to overwrite an open book, checked above, is a separate text.
TEST(BookFileMessages, EachFailureClassHasItsWords)
{
    const std::pair<EngineFailure, const char*> texts[] = {
        {EngineFailure::InvalidPath, "Not A Valid Path."},
        {EngineFailure::DiskFull, "Disk Full."},
        {EngineFailure::InUse, "File Error."},
        {EngineFailure::Other, "File Error."},
        {EngineFailure::FileExists, "File Error."},
    };
    for (const auto& [kind, text] : texts)
        EXPECT_EQ(fileFailureText(kind), text) << failureName(kind);
}

// Filters come as label and pattern pairs separated by '|'. A pattern that the label already
// contains is not added again, so "(*.qel)" appears once, and the closing '|' makes no empty
// entry.
TEST(BookFileDialog, FilterAndDefaultExtension)
{
    EXPECT_EQ(toDialogFilter("QelAddress Files (*.qel)|*.qel|"), "QelAddress Files (*.qel)");
    EXPECT_EQ(toDialogFilter("Books|*.qel|All|*.*|"), "Books (*.qel);;All (*.*)");
    // The extension is added only when the file name itself has none: "friends.old" stays as it
    // is, and the dot in the folder "a.b" does not count.
    const struct {
        const char* typed;
        const char* path;
    } names[] = {{"/home/a/friends", "/home/a/friends.qel"},
                 {"/home/a/friends.qel", "/home/a/friends.qel"},
                 {"/home/a/friends.old", "/home/a/friends.old"},
                 {"/home/a.b/friends", "/home/a.b/friends.qel"}};
    for (const auto& n : names)
        EXPECT_EQ(withDefaultExtension(n.typed, "qel"), n.path) << n.typed;
}

}  // namespace

namespace {

// Where the book dialogs start. The installed program is given the user's
// documents folder: its dialogs start in the open book's folder, else there,
// never in the hidden per-user folder that holds the preferences. The program
// run from its own folder leaves them in the current folder, its program
// folder.
TEST(BookDialogFolder, TheOpenBooksFolderElseTheDocuments)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("user"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("Documents"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("Books/Old"));
    const QString book = dir.filePath("Books/Old/friends.qel");
    makeBook(book, {{{"LastName", "Ash"}}});

    // Each pass builds a new program, so no book is open when the first three commands run.
    for (bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "installed" : "run from its folder");
        FakeDialogs dialogs;
        FakeHelpViewer help;
        // The last value is the documents folder; left empty, it stands for the program run from
        // its own folder.
        App app{{&dialogs, &help, dir.filePath("user"), QStringLiteral(QEL_PROGRAM_DIR),
                 installed ? dir.filePath("Documents") : QString()}};
        MainWindow& w = app.mainWindow();
        MainControls ui{w};
        // Runs a command and gives the folder its file dialog was asked to start in. With no
        // answer queued the dialog is cancelled, so the command changes nothing. Any count but one
        // gives "<no dialog>", which cannot be mistaken for the empty folder expected in some
        // cases.
        const auto startedIn = [&](const std::function<void()>& command) {
            dialogs.fileDialogs.clear();
            command();
            return dialogs.fileDialogs.size() == 1 ? dialogs.fileDialogs[0].request.folder : QString("<no dialog>");
        };
        const QString none = installed ? dir.filePath("Documents") : QString();
        EXPECT_EQ(startedIn([&] { ui.menu1->trigger(); }), none);
        EXPECT_EQ(startedIn([&] { ui.menu2->trigger(); }), none);
        EXPECT_EQ(startedIn([&] { PrefsControls(app.prefsWindow()).SetDefBut->click(); }), none);

        dialogs.files.push_back({FileAnswer::Chosen, book});
        ui.menu2->trigger();
        // Stops here if the book did not open, since the folders expected next depend on it.
        ASSERT_EQ(ui.FileNm->text(), "File: " + book);
        // Run from its own folder, the program passes no folder even with a book open.
        const QString open = installed ? dir.filePath("Books/Old") : QString();
        EXPECT_EQ(startedIn([&] { ui.menu1->trigger(); }), open);
        EXPECT_EQ(startedIn([&] { ui.menu2->trigger(); }), open);
        EXPECT_EQ(startedIn([&] { PrefsControls(app.prefsWindow()).SetDefBut->click(); }), open);
        // The Bring Up program is no book.
        EXPECT_EQ(startedIn([&] { PrefsControls(app.prefsWindow()).CustBut->click(); }), QString());
    }
}

}  // namespace

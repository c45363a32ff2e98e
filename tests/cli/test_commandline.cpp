// The real program run as a command: its summary on standard error, its
// exit status, and the book it writes, read back with the sqlite3 shell.
#include "cli/commandline.h"
#include "core/contacts/contactimport.h"
#include "engine/bookengine.h"
#include "support/books.h"
#include "support/holdingprogram.h"
#include "support/processes.h"
#include "support/qtprint.h"
#include "support/tinydisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using Outcome = qel::test::Finished;

Outcome run(const QStringList& args, int timeoutMs = 60000, const QString& program = QStringLiteral(QEL_PROGRAM))
{
    return qel::test::run(program, args, QProcessEnvironment::systemEnvironment(), timeoutMs);
}

// The program given bytes on its standard input.
Outcome runWithInput(const QStringList& args, const QByteArray& input)
{
    return qel::test::runWithInput(QStringLiteral(QEL_PROGRAM), args, input);
}

class CommandLine : public testing::Test {
protected:
    QString path(const char* name) const { return dir_.filePath(QLatin1String(name)); }
    QString write(const char* name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
    // Bytes, then zeros up to the size, which cost no disk.
    QString sparse(const char* name, qint64 size, const QByteArray& start = {}) const
    {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly);
        f.write(start);
        f.resize(size);
        return f.fileName();
    }
    std::string rows(const QString& book) const
    {
        return qel::test::sqliteShell(
                   book, "SELECT LastName, FirstName, Area1, Phone1, Lata1, HPPC1, Memo FROM \"Add\" ORDER BY rowid;")
            .toStdString();
    }
    // A new book of this many entries with every field at its longest, in
    // the given Last Name of each (an SQL expression of i, from 1 on).
    QString longestEntries(const char* name, int entries, const QString& lastName) const
    {
        const QString book = path(name);
        qel::test::makeBook(book, {});
        const QString fill = qel::test::sqliteShell(
            book,
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + QString::number(entries)
                + ") INSERT INTO \"Add\" SELECT printf('%020d', i), " + lastName
                + ", printf('%0150d', i), printf('%020d', i), printf('%020d', i), printf('%010d', i), '716', "
                  "'555', '0101', '716', '555', '0102', printf('%0100d', i), '1', '1', printf('%0200d', i) "
                  "FROM n;");
        EXPECT_EQ(fill, "");
        return book;
    }
    QTemporaryDir dir_;
};

TEST(CommandLineWords, TellTheCommandsFromTheWindowsOptions)
{
    const struct {
        std::vector<const char*> args;
        bool command;
    } cases[] = {
        {{}, false},
        {{"-platform", "offscreen"}, false},
        {{"--style", "fusion"}, false},
        {{"export", "--format", "csv", "b.qel"}, true},
        {{"--format", "csv", "import", "a.csv", "b.qel"}, true},
        {{"--format=vcard"}, true},
        {{"--strict"}, true},
        {{"-platform", "offscreen", "--duplicates"}, true},
        {{"-platform", "offscreen", "--version"}, true},
        {{"frob"}, true},
    };
    for (const auto& c : cases) {
        std::vector<char*> argv{const_cast<char*>("qeladdress")};
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        EXPECT_EQ(qel::isCommandLine(int(argv.size()) - 1, argv.data()), c.command)
            << (c.args.empty() ? "(none)" : c.args.front());
    }
}

TEST_F(CommandLine, VersionAndHelp)
{
    const Outcome version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "qeladdress 2.0\n");
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("qeladdress import [--format vcard|csv] [--strict] [--duplicates] FILE BOOK"))
        << help.out.toStdString();
    for (const char* option : {"--strict", "--duplicates", "-f, --format <format>"})
        EXPECT_TRUE(help.out.contains(option)) << option;
}

TEST_F(CommandLine, WrongCommandLinesExitWithTwo)
{
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"frob"}, "qeladdress: Unknown command \"frob\"; the commands are export, import and sync.\n"},
        {{"export", "a"}, "qeladdress: export to standard output needs --format vcard or --format csv.\n"},
        {{"export", "a", "b.txt"},
         "qeladdress: export cannot tell the format from the name b.txt; give --format vcard or --format csv.\n"},
        {{"export", "--format", "ldif", "a"}, "qeladdress: Unknown format \"ldif\"; the formats are vcard and csv.\n"},
        {{"import", "--format", "csv", "a"}, "qeladdress: import takes FILE and BOOK.\n"},
        {{"export", "--format", "csv", "a", "b", "c"}, "qeladdress: export takes BOOK and an optional FILE.\n"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.err, QString::fromUtf8(c.message) + "Try \"qeladdress --help\".\n");
    }
}

TEST_F(CommandLine, BadInputIsSummedUpAndExitsWithOne)
{
    const QString file =
        write("mixed.vcf",
              "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Oak;Ann\r\nTEL;TYPE=HOME:716-555-0101\r\nORG:Acme\r\nEND:VCARD\r\n"
              "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Oak;Ann\r\nNOTE:"
                  + QByteArray(201, 'x')
                  + "\r\nEND:VCARD\r\n"
                    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Elm;Bo\r\n");
    const QString book = path("friends");
    const Outcome r = run({"import", "--strict", "--format", "vcard", file, book});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              QStringLiteral("Imported 1 entry from %1 into %2.qel (a new book).\n"
                             "Skipped 2:\n"
                             "  card 2 (line 7): Notes is 201 characters long; the book holds 200.\n"
                             "  card 3 (line 12): the card has no END:VCARD.\n")
                  .arg(file, book));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(rows(book + ".qel"), "Oak|Ann|716|555|0101|0|Company: Acme\n");
}

// Files made to exhaust memory: each is read in the same memory whatever its
// size (the limit is far below what holding every entry, reason or field
// once took, and below the size of the largest files), and the summary
// lists the first reasons and counts the rest.
// AddressSanitizer reserves terabytes of address space at start, so a limit
// on it cannot apply there; the plain build checks the bound, this one the rest.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST_F(CommandLine, HostileFilesAreReadInBoundedMemory)
{
    constexpr int kSize = 8 << 20;
    constexpr int kAddressSpace = 200 << 20;
    const QString card = QStringLiteral("card %1 (line %1): the card has no END:VCARD.\n");
    QString unfinished;
    for (int i = 1; i <= 100; ++i)
        unfinished += "  " + card.arg(i);
    QString emptyLines;
    for (int i = 2; i <= 101; ++i)
        emptyLines += QStringLiteral("  line %1: nothing in it has a place in the book.\n").arg(i);
    constexpr qint64 kEndless = qint64(300) << 20;
    constexpr int kManyCards = 320 << 16;  // 240 MB of them
    const struct {
        const char* name;
        const char* format;
        QByteArray bytes;
        QString skipped;
        int imported;
        qint64 size = 0;  // zeros after the bytes, up to this size
        int times = 1;  // the bytes written so many times over
    } cases[] = {
        {"commas.csv", "csv", "First Name,Last Name\n" + QByteArray(kSize, ','),
         "Skipped 1:\n  line 2: nothing in it has a place in the book.\n", 0},
        {"empty-records.csv", "csv", "First Name,Last Name\n" + QByteArray(",\n").repeated(kSize / 2),
         QStringLiteral("Skipped %1:\n%2  … and %3 more entries skipped.\n")
             .arg(kSize / 2)
             .arg(emptyLines)
             .arg(kSize / 2 - 100),
         0},
        {"unfinished.vcf", "vcard", QByteArray("BEGIN:VCARD\n").repeated(kSize / 12),
         QStringLiteral("Skipped %1:\n%2  … and %3 more entries skipped.\n")
             .arg(kSize / 12)
             .arg(unfinished)
             .arg(kSize / 12 - 100),
         0},
        // One card over the limit is passed over; the next is read.
        {"long.vcf", "vcard",
         "BEGIN:VCARD\nVERSION:3.0\nFN:Ann Oak\nNOTE:" + QByteArray(kSize, 'x')
             + "\nEND:VCARD\nBEGIN:VCARD\nVERSION:3.0\nN:Elm;Bo\nEND:VCARD\n",
         "Skipped 1:\n  card 1 (line 1): the card is longer than 1 MB.\n", 1},
        // A field, a quoted field and a card that never end.
        {"endless-field.csv", "csv", "First Name,Last Name\nBo,Elm\nAnn,",
         "Skipped 1:\n  line 3: the record is longer than 1 MB.\n", 1, kEndless},
        {"endless-quote.csv", "csv", "First Name,Last Name\nBo,Elm\nAnn,\"",
         "Skipped 1:\n  line 3: the file ends inside a quoted field.\n", 1, kEndless},
        {"endless-card.vcf", "vcard", "BEGIN:VCARD\nVERSION:3.0\nN:Elm;Bo\nEND:VCARD\nBEGIN:VCARD\nNOTE:",
         "Skipped 1:\n  card 2 (line 5): the card is longer than 1 MB.\n", 1, kEndless},
        // Cards that never end, more than the address space the import has.
        {"unfinished-large.vcf", "vcard", QByteArray("BEGIN:VCARD\n").repeated(1 << 16),
         QStringLiteral("Skipped %1:\n%2  … and %3 more entries skipped.\n")
             .arg(kManyCards)
             .arg(unfinished)
             .arg(kManyCards - 100),
         0, 0, kManyCards >> 16},
    };
    for (const auto& c : cases) {
        QString file = c.size > 0 ? sparse(c.name, c.size, c.bytes) : write(c.name, c.bytes);
        if (c.times > 1) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::Append));
            for (int i = 1; i < c.times; ++i)
                ASSERT_EQ(f.write(c.bytes), c.bytes.size());
        }
        const QString book = path(c.name) + ".qel";
        const QStringList import{"import", "--format", c.format, file, book};
        const Outcome r = kAddressSanitizer
            ? run(import, 60000)
            : run(QStringList{QStringLiteral("--as=%1").arg(kAddressSpace), QStringLiteral(QEL_PROGRAM)} + import,
                  60000, QStringLiteral("prlimit"));
        EXPECT_EQ(r.exitCode, 1) << c.name;
        // A longer run shows its progress first.
        static const QRegularExpression progress(QStringLiteral("^\\w+: \\d+%\n"), QRegularExpression::MultilineOption);
        EXPECT_EQ(QString(r.err).remove(progress),
                  QStringLiteral("Imported %1 from %2 into %3 (a new book).\n")
                          .arg(c.imported == 1 ? QStringLiteral("1 entry") : QStringLiteral("0 entries"), file, book)
                      + c.skipped)
            << c.name;
        EXPECT_EQ(rows(book), c.imported == 1 ? "Elm|Bo||||1|\n" : "") << c.name;
    }
}

// Every card holds a property of its own name and a line without a colon:
// the summary names the first hundred of each and counts the rest.
TEST_F(CommandLine, TheSummaryListsAHundredOfEachRemarkAndCountsTheRest)
{
    QByteArray cards;
    QMap<QString, QString> names;  // in the order the summary gives them
    QString notes;
    for (int i = 1; i <= 150; ++i) {
        const QByteArray n = QByteArray::number(i);
        cards += "BEGIN:VCARD\nVERSION:3.0\nN:Oak;Ann\nOWN" + n + ":x\nno colon\nEND:VCARD\n";
        if (i <= 100) {
            names.insert("OWN" + n, QStringLiteral("OWN%1 (1 card)").arg(i));
            notes += QStringLiteral("Note: card %1 (line %2): 1 line(s) without a colon were not read.\n")
                         .arg(i)
                         .arg(6 * i - 5);
        }
    }
    const QString file = write("own.vcf", cards);
    const QString book = path("own.qel");
    const Outcome r = run({"import", "--format", "vcard", file, book});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err,
              QStringLiteral("Imported 150 entries from %1 into %2 (a new book).\n"
                             "Not imported, having no place in the book: %3, … and more names (50 cards).\n"
                             "%4Note: … and 50 more notes.\n")
                  .arg(file, book, names.values().join(", "), notes));
}

TEST_F(CommandLine, AFileThatCannotBeReadCreatesNoBook)
{
    const struct {
        QString file;
        QString message;
    } cases[] = {
        {path("missing.csv"), QStringLiteral("Cannot read %1: there is no such file.").arg(path("missing.csv"))},
        {dir_.path(), QStringLiteral("Cannot read %1: it is not a regular file.").arg(dir_.path())},
        {write("garbage.csv", QByteArray("\x00\x01\x02garbage\xff", 11)),
         QStringLiteral("Cannot read %1: its first line is no header of columns that an address book writes.")
             .arg(path("garbage.csv"))},
        {write("wide.csv", "First Name" + QByteArray(1000, ',') + "\n"),
         QStringLiteral("Cannot read %1: its first line has 1001 columns, more than the 1000 of any header an import "
                        "reads.")
             .arg(path("wide.csv"))},
        // A gigabyte of zeros (sparse: it costs no disk), one line with no
        // header in it; the line is read on, not held.
        {sparse("zeros.csv", qint64(1) << 30),
         QStringLiteral("Cannot read %1: its first line is no header of columns that an address book writes.")
             .arg(path("zeros.csv"))},
    };
    for (const auto& c : cases) {
        const Outcome r = run({"import", "--format", "csv", c.file, path("none.qel")});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "qeladdress: " + c.message + "\n");
        EXPECT_FALSE(QFile::exists(path("none.qel")));
    }
}

TEST_F(CommandLine, ABookOpenInAnotherProgramIsRefused)
{
    const QString book = path("open.qel");
    qel::test::makeBook(book, {{{"LastName", "Oak"}}});
    const QString file = write("one.csv", "Last Name\r\nElm\r\n");
    auto held = qel::Database::open(book);  // as a running QelAddress holds its book
    const Outcome r = run({"import", "--format", "csv", file, book});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(
        r.err,
        QStringLiteral("qeladdress: The book %1 is open in QelAddress or another program; close it there first.\n")
            .arg(book));
    held.reset();
    EXPECT_EQ(rows(book), "Oak||||||\n");
    EXPECT_EQ(run({"import", "--format", "csv", file, book}).exitCode, 0);
    EXPECT_EQ(rows(book), "Oak||||||\nElm|||||1|\n");
}

// The real thing: QelAddress itself running with the book open.
TEST_F(CommandLine, ABookOpenInARunningQelAddressIsRefused)
{
    const QString book = path("default.qel");
    qel::test::makeBook(book, {{{"LastName", "Oak"}}});
    qel::test::ProgramHoldingBook running;
    ASSERT_TRUE(running.start(dir_.path(), book));

    const QString file = write("one.vcf", "BEGIN:VCARD\nVERSION:3.0\nN:Elm;Bo\nEND:VCARD\n");
    const Outcome r = run({"import", "--format", "vcard", file, book});
    running.stop();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(
        r.err,
        QStringLiteral("qeladdress: The book %1 is open in QelAddress or another program; close it there first.\n")
            .arg(book));
    EXPECT_EQ(rows(book), "Oak||||||\n");
}

TEST_F(CommandLine, ExportToStandardOutputAndBackIntoAnEmptyBook)
{
    const QString book = path("source.qel");
    qel::test::makeBook(book,
                        {{{"LastName", "Ünal"},
                          {"FirstName", "Ada"},
                          {"Area1", "716"},
                          {"Phone1", "555"},
                          {"Lata1", "0101"},
                          {"HPPC1", "3"},
                          {"HPPC2", "1"},
                          {"Memo", "two\nlines, and more"}},
                         {{"LastName", "Baker"}, {"HPPC1", "1"}, {"HPPC2", "1"}}});
    for (const char* format : {"vcard", "csv"}) {
        const Outcome exported = run({"export", "--format", format, book});
        EXPECT_EQ(exported.exitCode, 0);
        EXPECT_EQ(exported.err, QStringLiteral("Exported 2 entries from %1 to standard output.\n").arg(book));
        const QString file = write("out", exported.out.toUtf8());
        const QString target = path(format) + ".qel";
        const Outcome imported = run({"import", "--format", format, file, target});
        EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
        EXPECT_EQ(rows(target), "Baker|||||1|\nÜnal|Ada|716|555|0101|3|two\nlines, and more\n") << format;
    }
    // Never over the book itself.
    const Outcome self = run({"export", "--format", "csv", book, book});
    EXPECT_EQ(self.exitCode, 1);
    EXPECT_EQ(self.err, QStringLiteral("qeladdress: %1 is the book itself; it is not overwritten.\n").arg(book));
    EXPECT_EQ(rows(book), "Ünal|Ada|716|555|0101|3|two\nlines, and more\nBaker|||||1|\n");
}

// What a vCard cannot carry as the book holds it is told after the export,
// each note once with its count; none of them when nothing changes.
TEST_F(CommandLine, ExportNotesTellWhatReadsBackOtherwise)
{
    const QString book = path("notes.qel");
    qel::test::makeBook(book,
                        {{{"LastName", "Dash"},
                          {"Area1", "716"},
                          {"Phone1", "55-"},
                          {"Lata1", "1234"},
                          {"HPPC1", "7"},
                          {"HPPC2", "1"},
                          {"Memo", "one\r\ntwo\nthree"}},
                         // A number of another country put into the boxes: all digits, not of
                         // the North American shape.
                         {{"LastName", "Osaka"},
                          {"Area1", "035"},
                          {"Phone1", "122"},
                          {"Lata1", "3344"},
                          {"HPPC1", "2"},
                          {"HPPC2", "1"}},
                         {{"LastName", "Plain"},
                          {"Area1", "716"},
                          {"Phone1", "555"},
                          {"Lata1", "0101"},
                          {"HPPC1", "1"},
                          {"HPPC2", "1"}}});
    const Outcome exported = run({"export", "--format", "vcard", book});
    EXPECT_EQ(exported.exitCode, 0);
    EXPECT_EQ(exported.err,
              QStringLiteral("Exported 3 entries from %1 to standard output.\n"
                             "Note: 1 value mixed kinds of line break (LF, CR LF, CR); vCard has one kind, so they "
                             "read back as LF.\n"
                             "Note: 2 phone numbers are not split back into area code, exchange and line; they read "
                             "back into the memo as written.\n"
                             "Note: 1 phone-type code other than 0, 1, 2 and 3 read back as 1 (no type).\n")
                  .arg(book));

    const QString plain = path("plain.qel");
    qel::test::makeBook(plain,
                        {{{"LastName", "Osaka"},
                          {"Area1", "035"},
                          {"Phone1", "122"},
                          {"Lata1", "3344"},
                          {"HPPC1", "2"},
                          {"HPPC2", "1"}}});
    EXPECT_EQ(run({"export", "--format", "vcard", plain}).err,
              QStringLiteral("Exported 1 entry from %1 to standard output.\n"
                             "Note: 1 phone number is not split back into area code, exchange and line; it reads "
                             "back into the memo as written.\n")
                  .arg(plain));
    EXPECT_EQ(run({"export", "--format", "csv", book}).err,
              QStringLiteral("Exported 3 entries from %1 to standard output.\n").arg(book));
}

// What a long run writes on standard error when it is no terminal: progress
// lines of the given stages, in that order, each stage counting up, then the
// summary.
void expectProgress(const QString& err, const QStringList& stages, const QString& summary)
{
    QStringList lines = err.split('\n');
    ASSERT_GE(lines.size(), 3) << err.toStdString();
    EXPECT_EQ(lines.takeLast(), "");
    EXPECT_EQ(lines.takeLast() + '\n', summary);
    static const QRegularExpression progress(QStringLiteral("^(\\w+): (\\d+)%$"));
    qsizetype stage = 0;
    int percent = 0;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = progress.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        const qsizetype s = stages.indexOf(m.captured(1));
        ASSERT_GE(s, stage) << line.toStdString();
        if (s > stage)
            percent = 0;
        stage = s;
        EXPECT_GE(m.captured(2).toInt(), percent) << line.toStdString();
        EXPECT_LE(m.captured(2).toInt(), 100) << line.toStdString();
        percent = m.captured(2).toInt();
    }
}

// Enough entries for runs of a few seconds, which show their progress.
TEST_F(CommandLine, ALongRunShowsItsProgressAndKeepsStandardOutputForData)
{
    constexpr int kEntries = 1000000;
    constexpr int kTimeoutMs = 600000;
    // The export's own columns, names in Last Name order: the export gives
    // the file back byte for byte.
    QByteArray csv = "First Name,Last Name,Address,City,State,ZIP Code,Phone 1 Area Code,Phone 1 Exchange,"
                     "Phone 1 Line,Phone 2 Area Code,Phone 2 Exchange,Phone 2 Line,E-mail Address,Phone 1 Type,"
                     "Phone 2 Type,Notes\r\n";
    for (int i = 0; i < kEntries; ++i)
        csv += "Ann,Oak" + QByteArray::number(i).rightJustified(7, '0') + ",1 Elm St,Buffalo,NY,14201,716,555,"
            + QByteArray::number(i % 10000).rightJustified(4, '0') + ",,,,,0,1,\r\n";
    const QString file = write("many.csv", csv);
    const QString book = path("many.qel");

    const Outcome imported = run({"import", "--format", "csv", file, book}, kTimeoutMs);
    EXPECT_EQ(imported.exitCode, 0);
    EXPECT_EQ(imported.out, "");
    expectProgress(imported.err, {"Reading", "Writing"},
                   QStringLiteral("Imported 1000000 entries from %1 into %2 (a new book).\n").arg(file, book));

    const Outcome exported = run({"export", "--format", "csv", book}, kTimeoutMs);
    EXPECT_EQ(exported.exitCode, 0);
    const QByteArray out = exported.out.toUtf8();
    EXPECT_EQ(out.size(), csv.size());
    EXPECT_TRUE(out == csv) << "standard output is not the file's bytes";
    expectProgress(exported.err, {"Writing"},
                   QStringLiteral("Exported 1000000 entries from %1 to standard output.\n").arg(book));
}

// Every contact lands: a value too long is cut and told, and the exit
// status is 0; the same file again adds nothing, unless asked.
TEST_F(CommandLine, ContactsLandCutAndAreNotAddedTwice)
{
    const QString file = write("long.vcf",
                               "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Oak;Ann\r\nNOTE:" + QByteArray(201, 'x')
                                   + "\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nN:Elm;Bo\r\nEND:VCARD\r\n");
    const QString book = path("b.qel");
    const Outcome first = run({"import", file, book});
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.err,
              QStringLiteral("Imported 2 entries from %1 into %2 (a new book).\n"
                             "Cut to fit the book, 1 entry:\n"
                             "  card 1 (line 1): Notes cut from 201 to 200 characters.\n")
                  .arg(file, book));
    EXPECT_EQ(qel::test::sqliteShell(book, "SELECT LastName, length(Memo) FROM \"Add\" ORDER BY rowid;"),
              "Oak|200\nElm|0\n");

    const Outcome again = run({"import", file, book});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.err,
              QStringLiteral("Imported 0 entries from %1 into %2.\n"
                             "Not added again: 2 already in the book.\n")
                  .arg(file, book));
    const Outcome all = run({"import", "--duplicates", file, book});
    EXPECT_EQ(all.exitCode, 0);
    EXPECT_EQ(qel::test::sqliteShell(book, "SELECT LastName FROM \"Add\" ORDER BY rowid;"), "Oak\nElm\nOak\nElm\n");

    const Outcome strict = run({"import", "--strict", "--duplicates", file, book});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_EQ(strict.err,
              QStringLiteral("Imported 1 entry from %1 into %2.\n"
                             "Skipped 1:\n"
                             "  card 1 (line 1): Notes is 201 characters long; the book holds 200.\n")
                  .arg(file, book));
}

// The format comes from the extension, else from the first line, on
// standard input too; --format still decides.
TEST_F(CommandLine, TheFileTellsItsFormat)
{
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Oak;Ann\r\nEND:VCARD\r\n";
    const QByteArray csv = "Last Name,First Name\r\nElm,Bo\r\n";
    const QString book = path("b.qel");
    EXPECT_EQ(run({"import", write("card.txt", card), book}).exitCode, 0);
    EXPECT_EQ(run({"import", write("list", csv), book}).exitCode, 0);
    const Outcome piped = runWithInput({"import", "-", book}, csv);
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.err,
              QStringLiteral("Imported 0 entries from standard input into %1.\n"
                             "Not added again: 1 already in the book.\n")
                  .arg(book));
    const Outcome cardIn = runWithInput({"import", "-", path("new")}, "\r\n" + card);
    EXPECT_EQ(cardIn.err,
              QStringLiteral("Imported 1 entry from standard input into %1.qel (a new book).\n").arg(path("new")));
    // A vCard given as CSV has no header CSV knows.
    const QString named = write("card.vcf", card);
    const Outcome forced = run({"import", "--format", "csv", named, book});
    EXPECT_EQ(forced.exitCode, 1);
    EXPECT_EQ(forced.err,
              QStringLiteral("qeladdress: Cannot read %1: its first line is no header of columns that an address book "
                             "writes.\n")
                  .arg(named));
    EXPECT_EQ(rows(book), "Oak|Ann||||1|\nElm|Bo||||1|\n");

    const Outcome exported = run({"export", book, path("out.csv")});
    EXPECT_EQ(exported.exitCode, 0);
    QFile out(path("out.csv"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_TRUE(out.readAll().startsWith("First Name,Last Name,Address,"));
}

TEST_F(CommandLine, TextInUtf16IsReadAndUtf32IsRefusedByName)
{
    const QString card = QString::fromUtf8("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Øster;Ingrid\r\nEND:VCARD\r\n");
    QByteArray utf16("\xFF\xFE", 2);
    QByteArray utf32("\xFF\xFE\0\0", 4);
    for (const QChar c : card) {
        utf16 += char(c.unicode() & 0xFF);
        utf16 += char(c.unicode() >> 8);
        utf32 += char(c.unicode() & 0xFF);
        utf32 += char(c.unicode() >> 8);
        utf32 += QByteArray(2, '\0');
    }
    const QString book = path("b.qel");
    const Outcome wide = run({"import", write("wide.vcf", utf16), book});
    EXPECT_EQ(wide.exitCode, 0);
    EXPECT_EQ(rows(book), "Øster|Ingrid||||1|\n");
    const QString file = write("wider.vcf", utf32);
    const Outcome wider = run({"import", file, path("none.qel")});
    EXPECT_EQ(wider.exitCode, 1);
    EXPECT_EQ(wider.err,
              QStringLiteral("qeladdress: Cannot read %1: it is in UTF-32, which an import does not read; "
                             "save it as UTF-8 or UTF-16.\n")
                  .arg(file));
    EXPECT_FALSE(QFile::exists(path("none.qel")));
}

// The export's file of one entry, as CSV.
const QByteArray kOakCsv = "First Name,Last Name,Address,City,State,ZIP Code,Phone 1 Area Code,Phone 1 Exchange,"
                           "Phone 1 Line,Phone 2 Area Code,Phone 2 Exchange,Phone 2 Line,E-mail Address,Phone 1 Type,"
                           "Phone 2 Type,Notes\r\n"
                           "Ann,Oak,,,,,,,,,,,,1,1,\r\n";

class ExportTarget : public CommandLine {
protected:
    void SetUp() override
    {
        book_ = path("oak.qel");
        qel::test::makeBook(book_, {{{"LastName", "Oak"}, {"FirstName", "Ann"}, {"HPPC1", "1"}, {"HPPC2", "1"}}});
    }
    Outcome exportTo(const QString& target) { return run({"export", "--format", "csv", book_, target}); }
    QString exported(const QString& target) const
    {
        return QStringLiteral("Exported 1 entry from %1 to %2.\n").arg(book_, target);
    }
    static mode_t kind(const QString& file)
    {
        struct stat st { };
        return ::lstat(QFile::encodeName(file).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
    }
    QString book_;
};

// A pipe is written into, never replaced; one without a reader is told at
// once instead of waiting for one.
TEST_F(ExportTarget, APipeIsWrittenIntoAndOneWithoutAReaderIsTold)
{
    const QString fifo = path("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const Outcome alone = run({"export", "--format", "csv", book_, fifo}, 20000);
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_EQ(alone.err,
              QStringLiteral("qeladdress: Cannot write %1: no program is reading from the pipe.\n").arg(fifo));

    // This test is the reader.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const Outcome r = exportTo(fifo);
    QByteArray got;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(reader, buffer, sizeof buffer)) > 0)
        got.append(buffer, static_cast<int>(n));
    ::close(reader);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, exported(fifo));
    EXPECT_EQ(got, kOakCsv);
    EXPECT_EQ(kind(fifo), S_IFIFO);
}

// Standard output by its name: what it is redirected to gets the file, and
// a file it is redirected to is not replaced (its inode stays).
TEST_F(ExportTarget, DevStdoutIsWhereStandardOutputGoes)
{
    const Outcome piped = exportTo("/dev/stdout");
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.out.toUtf8(), kOakCsv);
    EXPECT_EQ(piped.err, exported("/dev/stdout"));

    const QString file = write("redirected.csv", "");
    struct stat before { };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
    QProcess p;
    p.setStandardOutputFile(file, QIODevice::Append);
    p.start(QStringLiteral(QEL_PROGRAM), {"export", "--format", "csv", book_, "/dev/fd/1"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()), exported("/dev/fd/1"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kOakCsv);
    struct stat after { };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

// A folder is refused and left as it was; a regular file is replaced whole.
TEST_F(ExportTarget, AFolderIsRefusedAndAFileReplaced)
{
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    const QString folder = path("folder");
    const Outcome r = exportTo(folder);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QStringLiteral("qeladdress: Cannot write %1: it is a folder.\n").arg(folder));
    EXPECT_TRUE(QDir(folder).isEmpty());

    const QString file = write("old.csv", "old text");
    const Outcome replaced = exportTo(file);
    EXPECT_EQ(replaced.exitCode, 0);
    EXPECT_EQ(replaced.err, exported(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kOakCsv);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 2) << "a temporary file was left";
}

// Character and block devices of the test's own (the null and full drivers'
// numbers), made in its folder: written into, never replaced; a disk is
// refused. Only root can make them, on a file system that allows devices.
TEST_F(ExportTarget, DevicesAreWrittenIntoAndADiskIsRefused)
{
    const QString null = path("null"), full = path("full"), disk = path("disk");
    if (::mknod(QFile::encodeName(null).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0
        || ::mknod(QFile::encodeName(full).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0
        || ::mknod(QFile::encodeName(disk).constData(), S_IFBLK | 0600, makedev(7, 0)) != 0)
        GTEST_SKIP() << "devices cannot be made here";
    const int probe = ::open(QFile::encodeName(null).constData(), O_WRONLY);
    if (probe < 0)
        GTEST_SKIP() << "this file system does not let devices be opened";
    ::close(probe);

    const Outcome intoNull = exportTo(null);
    EXPECT_EQ(intoNull.exitCode, 0);
    EXPECT_EQ(intoNull.err, exported(null));
    const Outcome intoFull = exportTo(full);
    EXPECT_EQ(intoFull.exitCode, 1);
    EXPECT_EQ(intoFull.err, QStringLiteral("qeladdress: Cannot write %1: No space left on device.\n").arg(full));
    const Outcome intoDisk = exportTo(disk);
    EXPECT_EQ(intoDisk.exitCode, 1);
    EXPECT_EQ(intoDisk.err,
              QStringLiteral("qeladdress: Cannot write %1: it is a block device (a disk), which an export never "
                             "writes over.\n")
                  .arg(disk));
    EXPECT_EQ(kind(null), S_IFCHR);
    EXPECT_EQ(kind(full), S_IFCHR);
    EXPECT_EQ(kind(disk), S_IFBLK);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::System).size(), 4) << "a temporary file was left";
}

// Run as another user, who may read what others may read and write only
// what others may write.
Outcome runAsNobody(const QStringList& args)
{
    return run(QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", QStringLiteral(QEL_PROGRAM)} + args,
               60000, QStringLiteral("setpriv"));
}

TEST_F(ExportTarget, AnotherUserIsToldTheRealCause)
{
    if (::geteuid() != 0
        || run({"--reuid=nobody", "--regid=nogroup", "--clear-groups", "true"}, 10000, "setpriv").exitCode != 0)
        GTEST_SKIP() << "no other user to run as";
    // Folders the other user may enter but not write; a file in one that
    // the user may write.
    ASSERT_TRUE(QFile::setPermissions(
        dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    const QString writable = write("writable.csv", "old text");
    ASSERT_TRUE(
        QFile::setPermissions(writable, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
    ASSERT_TRUE(QFile::setPermissions(book_, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    const QString null = path("null");
    const bool devices = ::mknod(QFile::encodeName(null).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0
        && ::chmod(QFile::encodeName(null).constData(), 0666) == 0;

    // The book may be read, not written: an export needs no more.
    const Outcome inPlace = runAsNobody({"export", "--format", "csv", book_, writable});
    EXPECT_EQ(inPlace.exitCode, 0);
    EXPECT_EQ(inPlace.err, exported(writable));
    QFile f(writable);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kOakCsv);
    if (devices) {
        const Outcome intoNull = runAsNobody({"export", "--format", "csv", book_, null});
        EXPECT_EQ(intoNull.exitCode, 0);
        EXPECT_EQ(intoNull.err, exported(null));
    }
    const Outcome newFile = runAsNobody({"export", "--format", "csv", book_, path("new.csv")});
    EXPECT_EQ(newFile.exitCode, 1);
    EXPECT_EQ(newFile.err, QStringLiteral("qeladdress: Cannot write %1: Permission denied.\n").arg(path("new.csv")));

    // A book in write-ahead-log mode in that folder cannot be read without
    // writing beside it: said so in plain words.
    const QString wal = path("wal.qel");
    ASSERT_TRUE(QFile::copy(book_, wal));
    ASSERT_EQ(qel::test::sqliteShell(wal, "PRAGMA journal_mode=WAL;"), "wal\n");
    ASSERT_TRUE(QFile::setPermissions(wal, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    const Outcome walBook = runAsNobody({"export", "--format", "csv", wal});
    EXPECT_EQ(walBook.exitCode, 1);
    EXPECT_EQ(walBook.err,
              QStringLiteral("qeladdress: The book %1 cannot be read by this user: it keeps its latest changes in a "
                             "log beside it (write-ahead logging), and reading it needs to write there, in a folder "
                             "this user may not write.\n")
                  .arg(wal));

    // A book the user cannot read: said so, and the file written in place
    // before keeps what it holds.
    ASSERT_TRUE(QFile::setPermissions(book_, QFile::ReadOwner | QFile::WriteOwner));
    for (const QString& target : {QString(), writable}) {
        const Outcome unreadable = runAsNobody(QStringList{"export", "--format", "csv", book_}
                                               + (target.isEmpty() ? QStringList() : QStringList{target}));
        EXPECT_EQ(unreadable.exitCode, 1);
        EXPECT_EQ(unreadable.err,
                  QStringLiteral("qeladdress: The book %1 cannot be read: Permission denied.\n").arg(book_));
        EXPECT_EQ(unreadable.out, "");
    }
    f.seek(0);
    EXPECT_EQ(f.readAll(), kOakCsv);
}

// A small file system of its own, filled up: the export says so, and a file
// that was there keeps what it held.
TEST_F(ExportTarget, AFullDiskIsToldAndTheOldFileKept)
{
    std::vector<qel::test::Row> many;
    for (int i = 0; i < 2000; ++i)
        many.push_back({{"LastName", QStringLiteral("Oak%1").arg(i)}, {"Memo", QString(150, 'm')}});
    const QString big = path("big.qel");
    qel::test::makeBook(big, many);
    ASSERT_TRUE(QDir(dir_.path()).mkdir("tiny"));
    const QString target = path("tiny/out.csv");
    const qel::test::TinyDiskRun run = qel::test::runOnTinyDisk(path("tiny"), "64k", [&](int fd) {
        {
            QFile old(target);
            if (!old.open(QIODevice::WriteOnly) || old.write("old text") != 8)
                return 1;
        }
        const QString err = path("err.txt");
        const QByteArray command = QFile::encodeName(QStringLiteral("'%1' export --format csv '%2' '%3' 2>'%4'")
                                                         .arg(QStringLiteral(QEL_PROGRAM), big, target, err));
        const int status = std::system(command.constData());
        QFile e(err), kept(target);
        e.open(QIODevice::ReadOnly);
        kept.open(QIODevice::ReadOnly);
        qel::test::report(fd,
                          QString::number(WEXITSTATUS(status)) + "|" + QString::fromUtf8(e.readAll()) + "|"
                              + QString::fromUtf8(kept.readAll()) + "|"
                              + QDir(path("tiny")).entryList(QDir::Files).join(','));
        return 0;
    });
    if (!run.isolated)
        GTEST_SKIP() << "no private mount namespace available for a small file system";
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(QString::fromUtf8(run.report),
              QStringLiteral("1|qeladdress: Cannot write %1: No space left on device.\n|old text|out.csv").arg(target));
}

// A full disk while an import makes its book: nothing is imported, and no
// empty book or empty file is left for a later import to trip on.
TEST_F(CommandLine, AnImportThatFillsTheDiskLeavesNoBookBehind)
{
    QByteArray csv = "Last Name,Notes\r\n";
    for (int i = 0; i < 2000; ++i)
        csv += "Oak" + QByteArray::number(i) + "," + QByteArray(150, 'n') + "\r\n";
    const QString file = write("many.csv", csv);
    ASSERT_TRUE(QDir(dir_.path()).mkdir("tiny"));
    for (const char* size : {"64k", "4k"}) {
        const QString book = path("tiny/new.qel");
        const qel::test::TinyDiskRun run = qel::test::runOnTinyDisk(path("tiny"), size, [&](int fd) {
            const QString err = path("err.txt");
            const QByteArray command = QFile::encodeName(QStringLiteral("'%1' import --format csv '%2' '%3' 2>'%4'")
                                                             .arg(QStringLiteral(QEL_PROGRAM), file, book, err));
            const int status = std::system(command.constData());
            QFile e(err);
            e.open(QIODevice::ReadOnly);
            qel::test::report(fd,
                              QString::number(WEXITSTATUS(status)) + "|" + QString::fromUtf8(e.readAll()) + "|"
                                  + QDir(path("tiny")).entryList(QDir::Files).join(','));
            return 0;
        });
        if (!run.isolated)
            GTEST_SKIP() << "no private mount namespace available for a small file system";
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(QString::fromUtf8(run.report),
                  QStringLiteral("1|qeladdress: Nothing was imported: The disk holding %1 is full.\n|").arg(book))
            << size;
    }
}

// A file larger than the address space the import may take, of entries with
// every field at its longest: the import streams them into the book.
TEST_F(CommandLine, ALargeFileIsImportedInBoundedMemory)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "an address space limit cannot apply under AddressSanitizer";
    constexpr int kEntries = 480000;
    constexpr int kAddressSpace = 200 << 20;
    const QString book = longestEntries("large.qel", kEntries, QStringLiteral("printf('N%019d', i)"));
    const QString file = path("large.csv");
    ASSERT_EQ(run({"export", "--format", "csv", book, file}, 600000).exitCode, 0);
    EXPECT_GT(QFileInfo(file).size(), qint64(256) << 20);
    const QString into = path("into.qel");
    const Outcome r = run({QStringLiteral("--as=%1").arg(kAddressSpace), QStringLiteral(QEL_PROGRAM), "import",
                           "--format", "csv", file, into},
                          600000, QStringLiteral("prlimit"));
    EXPECT_EQ(r.exitCode, 0);
    static const QRegularExpression progress(QStringLiteral("^\\w+: \\d+%\n"), QRegularExpression::MultilineOption);
    EXPECT_EQ(QString(r.err).remove(progress),
              QStringLiteral("Imported %1 entries from %2 into %3 (a new book).\n").arg(kEntries).arg(file, into));
    // The same rows as the book exported.
    const char* digest = "SELECT count(*), sum(length(Memo)), max(LastName), min(FirstName) FROM \"Add\";";
    EXPECT_EQ(qel::test::sqliteShell(into, digest), qel::test::sqliteShell(book, digest));
    // Through a pipe on standard input, the same.
    const QString piped = path("piped.qel");
    const Outcome p = run(
        {"-c", QStringLiteral("cat \"$0\" | prlimit --as=%1 \"$1\" import --format csv - \"$2\"").arg(kAddressSpace),
         file, QStringLiteral(QEL_PROGRAM), piped},
        600000, QStringLiteral("sh"));
    EXPECT_EQ(p.exitCode, 0);
    EXPECT_EQ(
        QString(p.err).remove(progress),
        QStringLiteral("Imported %1 entries from standard input into %2 (a new book).\n").arg(kEntries).arg(piped));
    EXPECT_EQ(qel::test::sqliteShell(piped, digest), qel::test::sqliteShell(book, digest));
}

// A book far larger than memory would hold whole, exported under an address
// space limit well below what holding it took: the export streams.
TEST_F(CommandLine, ALargeBookIsExportedInBoundedMemory)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "an address space limit cannot apply under AddressSanitizer";
    constexpr int kEntries = 300000;
    constexpr int kAddressSpace = 200 << 20;
    // Every field at its longest: about 180 MB of values, the names out of
    // the file's order.
    const QString book =
        longestEntries("large.qel", kEntries, "printf('N%019d', (i * 7919) % " + QString::number(kEntries) + ")");
    for (const char* format : {"csv", "vcard"}) {
        const Outcome r = run({QStringLiteral("--as=%1").arg(kAddressSpace), QStringLiteral(QEL_PROGRAM), "export",
                               "--format", format, book, path("large.out")},
                              600000, QStringLiteral("prlimit"));
        EXPECT_EQ(r.exitCode, 0) << format;
        static const QRegularExpression progress(QStringLiteral("^\\w+: \\d+%\n"), QRegularExpression::MultilineOption);
        EXPECT_EQ(QString(r.err).remove(progress),
                  QStringLiteral("Exported %1 entries from %2 to %3.\n").arg(kEntries).arg(book, path("large.out")))
            << format;
        QFile out(path("large.out"));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        // In Last Name order: the smallest name first.
        const QByteArray head = out.read(4096);
        const QByteArray first = QByteArray("N") + QByteArray(19, '0');
        EXPECT_TRUE(head.contains(first)) << format;
        qint64 records = 0;
        const QByteArray mark = QByteArray(format) == "csv" ? QByteArray("\r\n") : QByteArray("BEGIN:VCARD\r\n");
        out.seek(0);
        QByteArray rest;
        while (!out.atEnd()) {
            rest += out.read(1 << 20);
            const qsizetype cut = rest.lastIndexOf(mark) + mark.size();
            if (cut <= 0)
                continue;
            records += rest.left(cut).count(mark);
            rest = rest.mid(cut);
        }
        records += rest.count(mark);
        EXPECT_EQ(records, QByteArray(format) == "csv" ? kEntries + 1 : kEntries) << format;
    }
    // Under a limit below what even streaming takes: a plain message and
    // status 1, never an abort.
    const Outcome starved = run({QStringLiteral("--as=%1").arg(100 << 20), QStringLiteral(QEL_PROGRAM), "export",
                                 "--format", "vcard", book, path("starved.vcf")},
                                600000, QStringLiteral("prlimit"));
    EXPECT_EQ(starved.exitCode, 1);
    static const QRegularExpression progress(QStringLiteral("^\\w+: \\d+%\n"), QRegularExpression::MultilineOption);
    EXPECT_EQ(QString(starved.err).remove(progress),
              "qeladdress: There is not enough memory for this; nothing more was done.\n");
    EXPECT_FALSE(QFile::exists(path("starved.vcf")));
}

// A book too large to keep whole is put in order in the temporary folder;
// when that is full, the message names it, not the book's disk. The folder
// is a small file system of the test's own, in a mount namespace of its own.
TEST_F(CommandLine, AFullTemporaryFolderIsNamed)
{
    // Every field at its longest: about 24 MB of values, more than is kept
    // whole.
    const QString book = longestEntries("large.qel", 40000, QStringLiteral("printf('N%019d', 40000 - i)"));
    const QString full = path("full");
    ASSERT_TRUE(QDir().mkpath(full));
    const Outcome r = run({"--mount", "sh", "-c",
                           "mount -t tmpfs -o size=1m tmpfs \"$0\" || exit 99; SQLITE_TMPDIR=\"$0\" exec \"$@\"", full,
                           QStringLiteral(QEL_PROGRAM), "export", "--format", "csv", book, path("out.csv")},
                          120000, QStringLiteral("unshare"));
    if (r.exitCode == 99 || r.err.startsWith("unshare:"))
        GTEST_SKIP() << "no file system of the test's own can be mounted here: " << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 1);
    static const QRegularExpression progress(QStringLiteral("^\\w+: \\d+%\n"), QRegularExpression::MultilineOption);
    EXPECT_EQ(QString(r.err).remove(progress),
              QStringLiteral("qeladdress: The temporary folder %1 is full: putting a book this large in order needs "
                             "about %2 MB there.\n")
                  .arg(full)
                  .arg((QFileInfo(book).size() + (1 << 20) - 1) >> 20));
    EXPECT_FALSE(QFile::exists(path("out.csv")));
}

}  // namespace

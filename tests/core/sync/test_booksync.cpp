// The sync of a book with a folder of cards, without any server: real book
// files read back with the sqlite3 shell, real folders of card files.
#include "core/book/booksession.h"
#include "core/contacts/contactimport.h"
#include "core/sync/booksync.h"
#include "core/sync/carddir.h"
#include "core/sync/syncedcard.h"
#include "core/sync/syncstate.h"
#include "engine/bookrows.h"
#include "support/books.h"
#include "support/files.h"
#include "support/qtprint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qel;

namespace {

// A card as a phone writes it: more than the book has room for.
const QByteArray kJane = "BEGIN:VCARD\r\n"
                         "VERSION:3.0\r\n"
                         "PRODID:-//Example Phone//Contacts 12//EN\r\n"
                         "UID:4f7c2a10-jane\r\n"
                         "FN:Jane Doe\r\n"
                         "N:Doe;Jane;;Dr.;\r\n"
                         "ORG:Acme Widgets;Sales\r\n"
                         "BDAY:1980-04-01\r\n"
                         "TEL;TYPE=HOME,VOICE:(716) 555-1234\r\n"
                         "TEL;TYPE=WORK:(716) 555-9876\r\n"
                         "EMAIL;TYPE=INTERNET:jane@example.org\r\n"
                         "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLD\r\n"
                         " BkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/wAALCAABAAEBAREA\r\n"
                         "X-PHONE-RINGTONE:bells\r\n"
                         "REV:2026-11-02T08:15:00Z\r\n"
                         "END:VCARD\r\n";

// As the mapping gives it: the company in the memo.
const char* const kJaneRow = "Jane|Doe|716|555|1234|716|555|9876|jane@example.org|0|2|Company: Acme Widgets, Sales";

// The fixture gives a test its own temporary directory with an empty card folder and a directory
// for the sync's state. The book is only a path at first: a test either makes it with
// test::makeBook or lets the first sync create it from the cards. The helpers read book and dir at
// the moment of the call, so a test may point them elsewhere and go on with the same helpers.
class SyncTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with paths
        // in a directory that was never made.
        ASSERT_TRUE(tmp_.isValid());
        // The sync keeps its pairs and the losing cards of conflicts below this directory. Without
        // the variable a test run would write into the state directory of whoever runs it. It is
        // set for the whole process, and child processes inherit it.
        qputenv("XDG_STATE_HOME", tmp_.filePath("state").toLocal8Bit());
        book = tmp_.filePath("book.qel");
        dir = tmp_.filePath("cards");
        QDir().mkpath(dir);
    }
    void TearDown() override { qunsetenv("XDG_STATE_HOME"); }

    QString card(const QString& name) const { return dir + QLatin1Char('/') + name; }
    // A file that cannot be opened reads as empty, so a missing card and an empty one look the
    // same here. Tests for a deleted card therefore look at cardNames() instead.
    QByteArray read(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Sorted by name, so that lists can be compared directly. Hidden files are left out because
    // QDir::Hidden is not asked for, and so are files with another suffix; a test for leftover
    // temporary files has to list the folder itself.
    QStringList cardNames() const { return QDir(dir).entryList({"*.vcf"}, QDir::Files, QDir::Name); }
    // Every row as the sqlite3 shell reads it.
    std::string rows(const char* where = "") const
    {
        // The clause is put into the statement as it stands, so it has to begin with WHERE. Twelve
        // columns make eleven bars in a row, and the order by rowid puts entries that a sync adds
        // after those already there. Address, City and Zip are not among the columns; tests that
        // need them ask the shell themselves.
        return test::sqliteShell(book,
                                 QStringLiteral("SELECT FirstName, LastName, Area1, Phone1, Lata1, Area2, "
                                                "Phone2, Lata2, Email, HPPC1, HPPC2, Memo FROM \"Add\" %1 "
                                                "ORDER BY rowid;")
                                     .arg(where))
            .toStdString();
    }
    // For statements that print nothing: whatever text comes back from the shell fails the test,
    // so a SELECT does not belong here. The failure is not fatal, and the test goes on.
    void sql(const char* text) const { EXPECT_EQ(test::sqliteShell(book, QString::fromUtf8(text)), QString()); }
    SyncReport sync(const SyncOptions& options = {}) const { return syncBookWithFolder(book, dir, options); }
    // The other card in the folder, besides the one named.
    QString otherCard(const QString& besides) const
    {
        for (const QString& n : cardNames())
            if (n != besides)
                return card(n);
        return QString();
    }

    QTemporaryDir tmp_;
    QString book;
    QString dir;
};

// Gives a short form such as "1+ 0~ 2-" for one added, none changed, two deleted. Tests often join
// two of them without a space, the book first: "0+ 0~ 0-0+ 1~ 0-" means an untouched book and one
// card changed.
std::string counts(const SideCounts& c)
{
    return std::to_string(c.added) + "+ " + std::to_string(c.changed) + "~ " + std::to_string(c.deleted) + "-";
}

// Jane is on both sides, Bob only in the book and Ann only in the folder. With no state yet, Jane
// can be recognised only because her card maps to the very values of her row; a single different
// field would leave her unpaired and change the counts.
TEST_F(SyncTest, TheFirstSyncPairsEqualContactsAndAddsEachSidesRest)
{
    // The values have to be those the mapping makes of the card: TYPE=HOME gives 0 and TYPE=WORK
    // gives 2 in the HPPC columns, and the organisation and its unit become the memo line. Bob has
    // no number, and his two HPPC columns hold 1.
    test::makeBook(book,
                   {{{"FirstName", "Jane"},
                     {"LastName", "Doe"},
                     {"Area1", "716"},
                     {"Phone1", "555"},
                     {"Lata1", "1234"},
                     {"HPPC1", "0"},
                     {"Area2", "716"},
                     {"Phone2", "555"},
                     {"Lata2", "9876"},
                     {"HPPC2", "2"},
                     {"Email", "jane@example.org"},
                     {"Memo", "Company: Acme Widgets, Sales"}},
                    {{"FirstName", "Bob"}, {"LastName", "Roe"}, {"HPPC1", "1"}, {"HPPC2", "1"}}});
    test::writeFile(card("jane.vcf"), kJane);
    test::writeFile(card("ann.vcf"),
                    "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:ann\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"
                    "EMAIL:ann@example.org\r\nEND:VCARD\r\n");
    const SyncReport r = sync();
    EXPECT_EQ(syncSummary(r),
              QString("Synced %1 with %2.\n"
                      "In the book: 1 added, 0 changed, 0 deleted.\n"
                      "In the folder: 1 added, 0 changed, 0 deleted.\n"
                      "Merged: 0 (changed on both sides, in different fields).\n"
                      "Conflicts: 0.\n")
                  .arg(book, dir));
    EXPECT_TRUE(r.ok());
    // Ann comes last because her row was inserted by the sync. Her card has no number, and the
    // mapping still fills both HPPC columns with 1, as in Bob's row.
    EXPECT_EQ(rows(), std::string(kJaneRow) + "\nBob|Roe||||||||1|1|\nAnn|Lee|||||||ann@example.org|1|1|\n");
    ASSERT_EQ(cardNames().size(), 3);
    EXPECT_EQ(read(card("jane.vcf")), kJane);  // paired, not rewritten
    QString bobPath;
    // The name of Bob's card is made by the sync and not known beforehand, so the card is found by
    // leaving out the two that the test wrote.
    for (const QString& n : cardNames())
        if (n != "jane.vcf" && n != "ann.vcf")
            bobPath = card(n);
    const QByteArray bobCard = read(bobPath);
    // A card made from a row is written as version 3.0, with the program's own PRODID, even though
    // another card in the folder is of version 4.0.
    EXPECT_TRUE(bobCard.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//QelAddress//QelAddress 2.0//EN\r\nUID:"));
    EXPECT_TRUE(bobCard.contains("\r\nFN:Bob Roe\r\nN:Roe;Bob;;;\r\n")) << bobCard.toStdString();
    // Named by its UID.
    const QString uid = QFileInfo(bobPath).completeBaseName();
    EXPECT_TRUE(bobCard.contains("UID:" + uid.toUtf8() + "\r\n"));

    // Again: nothing to do, and nothing done.
    const SyncReport again = sync();
    // The first sync must have recorded the pairs for all three contacts, including the two it had
    // just added. Had it forgotten one, that contact would be handled as new here or its card
    // written again.
    EXPECT_EQ(counts(again.inBook) + counts(again.inCards), "0+ 0~ 0-0+ 0~ 0-");
    EXPECT_EQ(read(card("jane.vcf")), kJane);
    EXPECT_EQ(read(bobPath), bobCard);
}

// Each case: one contact synced once, then changed on either side or both,
// then synced again.
struct ThreeStates {
    // Shown by SCOPED_TRACE with a failure, since the checks are shared by all cases.
    const char* name;
    const char* bookChange;  // SQL, or nothing
    // It is given the bytes of kJane and returns those to put in their place. An unset function
    // and one that returns nothing are different cases: the first leaves the file alone, the
    // second removes it.
    std::function<QByteArray(QByteArray)> cardChange;  // nothing: unchanged; empty result: deleted
    // Only the rows of Doe, as rows() prints them; an empty string means that the entry is gone.
    std::string rowsAfter;
    // This and the next are the counts of the second sync, in the form counts() gives.
    std::string inBook;
    std::string inCards;
    int merged;
    int conflicts;
    // When it is unset, the test demands that no card besides Ann's is left.
    std::function<void(const QByteArray& card)> checkCard;  // the card after, when there is one
};

// The card is taken by value, so the shared constant stays as it is for the next case. All
// occurrences are replaced; a text that does not occur leaves the card unchanged.
QByteArray replaced(QByteArray card, const char* from, const char* to)
{
    return card.replace(from, to);
}

// Each side is compared with the state of the last sync, and the table fixes the outcome. A change
// on one side goes to the other; changes in different fields are merged; in the same field the
// book wins and the card is kept aside. An edit wins over a delete, so the contact comes back on
// the side that deleted it. The same change on both sides counts as no change at all.
TEST_F(SyncTest, EveryActionComesFromTheLastSyncedStateAndBothSidesNow)
{
    const char* const kDoe = "WHERE LastName = 'Doe'";
    // A rewritten card must keep what the book has no field for: the photo down to its folded
    // second line, the birthday, the ringtone and the "Dr." in the name. Only REV has to be a new
    // one, since the card did change.
    const auto keepsThePhonesProperties = [](const QByteArray& c) {
        for (const char* kept : {"UID:4f7c2a10-jane\r\n", "ORG:Acme Widgets;Sales\r\n", "BDAY:1980-04-01\r\n",
                                 "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ",
                                 " BkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/wAALCAABAAEBAREA\r\n",
                                 "X-PHONE-RINGTONE:bells\r\n", "N:Doe;Jane;;Dr.;\r\n"})
            EXPECT_TRUE(c.contains(kept)) << kept << " in\n" << c.toStdString();
        EXPECT_FALSE(c.contains("REV:2026-11-02T08:15:00Z"));
        EXPECT_TRUE(c.contains("\r\nREV:"));
    };
    // In the merged case the phone changes the second number and the book adds a memo line, so
    // both sides report one change and merged is 1. In the conflict case both sides change the
    // e-mail: the book already has the winning value and reports nothing, while the card is
    // rewritten, with conflicts at 1.
    const ThreeStates cases[] = {
        {"nothing changed", nullptr, nullptr, std::string(kJaneRow) + "\n", "0+ 0~ 0-", "0+ 0~ 0-", 0, 0,
         [](const QByteArray& c) { EXPECT_EQ(c, kJane); }},
        {"e-mail changed in the book", "UPDATE \"Add\" SET Email = 'jane@work.example' WHERE LastName = 'Doe';",
         nullptr, "Jane|Doe|716|555|1234|716|555|9876|jane@work.example|0|2|Company: Acme Widgets, Sales\n", "0+ 0~ 0-",
         "0+ 1~ 0-", 0, 0,
         [&](const QByteArray& c) {
             keepsThePhonesProperties(c);
             // Only the value is exchanged; the parameter TYPE=INTERNET, which no field of the
             // book holds, stays on the property.
             EXPECT_TRUE(c.contains("\r\nEMAIL;TYPE=INTERNET:jane@work.example\r\n"));
             // A number that did not change keeps its types and its spelling, though the book
             // holds it in three parts.
             EXPECT_TRUE(c.contains("\r\nTEL;TYPE=HOME,VOICE:(716) 555-1234\r\n"));
         }},
        {"number changed on the phone", nullptr,
         [](QByteArray c) { return replaced(c, "(716) 555-9876", "(212) 555-0100"); },
         "Jane|Doe|716|555|1234|212|555|0100|jane@example.org|0|2|Company: Acme Widgets, Sales\n", "0+ 1~ 0-",
         "0+ 0~ 0-", 0, 0, [](const QByteArray& c) { EXPECT_TRUE(c.contains("TEL;TYPE=WORK:(212) 555-0100\r\n")); }},
        {"different fields changed on both sides",
         "UPDATE \"Add\" SET Memo = 'met at the fair' || char(10) || Memo WHERE LastName = 'Doe';",
         [](QByteArray c) { return replaced(c, "(716) 555-9876", "(212) 555-0100"); },
         "Jane|Doe|716|555|1234|212|555|0100|jane@example.org|0|2|met at the fair\nCompany: Acme Widgets, Sales\n",
         "0+ 1~ 0-", "0+ 1~ 0-", 1, 0,
         [&](const QByteArray& c) {
             keepsThePhonesProperties(c);
             // The card's own new number must survive the writing of the book's memo into the same
             // card.
             EXPECT_TRUE(c.contains("TEL;TYPE=WORK:(212) 555-0100\r\n"));
             // The company stays in ORG: the note is the memo's own line.
             EXPECT_TRUE(c.contains("\r\nNOTE:met at the fair\r\n")) << c.toStdString();
             // The memo as a whole contains the line "Company: Acme Widgets, Sales". Copied into
             // NOTE, it would say a second time what ORG holds.
             EXPECT_FALSE(c.contains("Company")) << c.toStdString();
         }},
        {"one field changed on both sides", "UPDATE \"Add\" SET Email = 'jane@book.example' WHERE LastName = 'Doe';",
         [](QByteArray c) { return replaced(c, "jane@example.org", "jane@phone.example"); },
         "Jane|Doe|716|555|1234|716|555|9876|jane@book.example|0|2|Company: Acme Widgets, Sales\n", "0+ 0~ 0-",
         "0+ 1~ 0-", 0, 1,
         [](const QByteArray& c) { EXPECT_TRUE(c.contains("EMAIL;TYPE=INTERNET:jane@book.example\r\n")); }},
        {"deleted in the book", "DELETE FROM \"Add\" WHERE LastName = 'Doe';", nullptr, "", "0+ 0~ 0-", "0+ 0~ 1-", 0,
         0, nullptr},
        {"deleted on the phone", nullptr, [](QByteArray) { return QByteArray(); }, "", "0+ 0~ 1-", "0+ 0~ 0-", 0, 0,
         nullptr},
        {"deleted in the book, edited on the phone", "DELETE FROM \"Add\" WHERE LastName = 'Doe';",
         [](QByteArray c) { return replaced(c, "jane@example.org", "jane@phone.example"); },
         "Jane|Doe|716|555|1234|716|555|9876|jane@phone.example|0|2|Company: Acme Widgets, Sales\n", "1+ 0~ 0-",
         "0+ 0~ 0-", 0, 0, [](const QByteArray& c) { EXPECT_TRUE(c.contains("jane@phone.example")); }},
        {"deleted on the phone, edited in the book",
         "UPDATE \"Add\" SET Email = 'jane@book.example' WHERE LastName = 'Doe';",
         [](QByteArray) { return QByteArray(); },
         "Jane|Doe|716|555|1234|716|555|9876|jane@book.example|0|2|Company: Acme Widgets, Sales\n", "0+ 0~ 0-",
         "1+ 0~ 0-", 0, 0,
         [](const QByteArray& c) {
             // The phone's card is gone, so this one is built from the row alone. That is why
             // EMAIL has no TYPE=INTERNET here and the type of the number is written in small
             // letters.
             EXPECT_TRUE(c.contains("\r\nEMAIL:jane@book.example\r\n")) << c.toStdString();
             // Number 1 is the preferred one.
             EXPECT_TRUE(c.contains("\r\nTEL;TYPE=home;PREF=1:(716) 555-1234\r\n")) << c.toStdString();
         }},
        {"the same change on both sides", "UPDATE \"Add\" SET Email = 'jane@same.example' WHERE LastName = 'Doe';",
         [](QByteArray c) { return replaced(c, "jane@example.org", "jane@same.example"); },
         "Jane|Doe|716|555|1234|716|555|9876|jane@same.example|0|2|Company: Acme Widgets, Sales\n", "0+ 0~ 0-",
         "0+ 0~ 0-", 0, 0,
         [](const QByteArray& c) { EXPECT_TRUE(c.contains("EMAIL;TYPE=INTERNET:jane@same.example\r\n")); }},
    };
    int n = 0;
    // Every case has a book and a folder of its own, book0.qel with cards0 and so on. The state
    // belongs to a pair of book and folder, so no case sees the pairs of the one before. The
    // counter moves on only in the second name, to keep both numbers equal.
    for (const ThreeStates& c : cases) {
        SCOPED_TRACE(c.name);
        book = tmp_.filePath(QStringLiteral("book%1.qel").arg(n));
        dir = tmp_.filePath(QStringLiteral("cards%1").arg(n++));
        QDir().mkpath(dir);
        // Ann stays as she is: a side without any contact left is no delete.
        test::writeFile(card("ann.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\nEND:VCARD\r\n");
        test::writeFile(card("jane.vcf"), kJane);
        // The book does not exist yet; this sync creates it from the two cards and records the
        // common state from which both sides then depart.
        ASSERT_TRUE(sync().ok());
        // A wrong start would make the later checks meaningless, so the test stops here if Jane's
        // row is not the expected one.
        ASSERT_EQ(rows(kDoe), std::string(kJaneRow) + "\n");

        if (c.bookChange)
            sql(c.bookChange);
        if (c.cardChange) {
            // The change starts from kJane and not from the file, which is the same thing as long
            // as the first sync leaves a paired card unwritten.
            const QByteArray changed = c.cardChange(kJane);
            if (changed.isEmpty())
                QFile::remove(card("jane.vcf"));
            else
                test::writeFile(card("jane.vcf"), changed);
        }
        // Read after the phone's change and before the sync, so that in a conflict it is exactly
        // the card that loses. For a deleted card it is empty, and no such case expects a
        // conflict.
        const QByteArray before = read(card("jane.vcf"));
        const SyncReport r = sync();
        EXPECT_TRUE(r.ok()) << syncSummary(r).toStdString();
        EXPECT_EQ(rows(kDoe), c.rowsAfter);
        EXPECT_EQ(counts(r.inBook), c.inBook);
        EXPECT_EQ(counts(r.inCards), c.inCards);
        EXPECT_EQ(r.merged, c.merged);
        // It has to be fatal, because the first element is used below.
        ASSERT_EQ(r.conflicts.size(), c.conflicts);
        if (c.conflicts > 0) {
            // The loser is kept whole, outside the folder, and named.
            EXPECT_EQ(read(r.conflicts[0]), before);
            // A copy kept inside the card folder would be taken for another contact by the next
            // sync.
            EXPECT_TRUE(r.conflicts[0].startsWith(tmp_.filePath("state/qeladdress/sync/")));
            EXPECT_TRUE(syncSummary(r).contains("Conflicts: 1 changed on both sides in the same field; the book's "
                                                "value was kept, and each card as it was is in:\n  "
                                                + r.conflicts[0] + "\n"));
        }
        // A card that comes back after a delete need not be called jane.vcf again, so it is found
        // as the one left beside Ann's. The size check also catches a second card for the same
        // contact.
        QStringList names = cardNames();
        names.removeOne("ann.vcf");
        if (!c.checkCard) {
            EXPECT_TRUE(names.isEmpty()) << names.join(' ').toStdString();
        } else {
            ASSERT_EQ(names.size(), 1);
            c.checkCard(read(card(names[0])));
        }
        // And settled: a third sync does nothing.
        const SyncReport third = sync();
        // This fails if the second sync wrote its results without recording them as the new common
        // state: the same merge or conflict would then be found once more.
        EXPECT_EQ(counts(third.inBook) + counts(third.inCards), "0+ 0~ 0-0+ 0~ 0-");
        EXPECT_EQ(rows(kDoe), c.rowsAfter);
    }
}

// The address field holds 150 characters and the memo 200, while a card has no such limit. The
// state must let the sync tell a value it cut itself from one the user shortened; otherwise the
// next write to the card would lose the end of the text.
TEST_F(SyncTest, AValueCutToFitIsNeverWrittenBackCut)
{
    // Longer than the 200 characters of the memo, so 50 are cut; the street below loses 10 of its
    // 160.
    const QString note = QString(250, QLatin1Char('n'));
    const QString first = QStringLiteral("Maximiliana-Theodora");  // 20: fits
    const QString street = QString(160, QLatin1Char('s'));
    test::writeFile(card("max.vcf"),
                    ("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:max\r\nFN:x\r\nN:Lang;" + first + ";;;\r\nADR;TYPE=home:;;"
                     + street + ";Troy;NY;12180;\r\nNOTE:" + note + "\r\nEND:VCARD\r\n")
                        .toUtf8());
    const SyncReport r = sync();
    EXPECT_TRUE(r.ok());
    // One message for a card names all its cut fields. Such a note does not make the sync fail:
    // ok() is still true.
    EXPECT_EQ(r.notes,
              QStringList{"max.vcf: Address cut from 160 to 150 characters; Notes cut from 250 to 200 "
                          "characters; the card keeps the whole text."});
    EXPECT_EQ(test::sqliteShell(book, "SELECT length(Address), City, length(Memo) FROM \"Add\";"), "150|Troy|200\n");

    // The book changes the city and the e-mail; the cut street and note stay
    // whole in the card.
    sql("UPDATE \"Add\" SET City = 'Albany', Email = 'max@example.org';");
    // City and street are parts of the same ADR property. Writing Albany means writing that
    // property again, and the street in it has to come from the card with 160 characters, not from
    // the book with 150.
    ASSERT_TRUE(sync().ok());
    const QByteArray after = read(card("max.vcf"));
    // Long lines may be folded on writing, a line break and a space put in the middle of the
    // value. They are joined again here, or the search for the whole street or note would miss it.
    QString unfolded = QString::fromUtf8(after).replace("\r\n ", "");
    EXPECT_TRUE(unfolded.contains("ADR;TYPE=home:;;" + street + ";Albany;NY;12180;\r\n")) << unfolded.toStdString();
    EXPECT_TRUE(unfolded.contains("NOTE:" + note + "\r\n"));
    EXPECT_TRUE(unfolded.contains("EMAIL:max@example.org\r\n"));

    // A longer note from the card is cut again and told; the street, not
    // changed in the card, is not told again.
    const QString longer = QString(230, QLatin1Char('m'));
    // The text is unfolded before the replacement, as the old note would not be found while a fold
    // splits it. The new note has 230 characters: shorter than the old one, but still 30 too long
    // for the field.
    test::writeFile(card("max.vcf"), QString::fromUtf8(after).replace("\r\n ", "").replace(note, longer).toUtf8());
    const SyncReport third = sync();
    EXPECT_TRUE(third.ok());
    EXPECT_EQ(counts(third.inBook), "0+ 1~ 0-");
    EXPECT_EQ(third.notes,
              QStringList{"max.vcf: Notes cut from 230 to 200 characters; the card keeps the whole text."});
    // The cut value is the beginning of the new note, and Albany, which came from the book, is
    // still there.
    EXPECT_EQ(test::sqliteShell(book, "SELECT length(Address), City, Memo FROM \"Add\";"),
              "150|Albany|" + longer.left(200) + "\n");
}

// A card with more than the fields hold: what the mapping adds to the memo
// comes from its other properties.
const QByteArray kCarol = "BEGIN:VCARD\r\n"
                          "VERSION:3.0\r\n"
                          "UID:carol\r\n"
                          "FN:Carol King\r\n"
                          "N:King;Carol;Joan;;\r\n"
                          "ORG:Tapestry Records\r\n"
                          "TITLE:Songwriter\r\n"
                          "TEL;TYPE=WORK:(518) 555-0188\r\n"
                          "TEL;TYPE=WORK:+44 20 7946 0000\r\n"
                          "TEL;TYPE=CELL:(518) 555-0142\r\n"
                          "TEL;TYPE=WORK,FAX:(518) 555-0100\r\n"
                          "EMAIL:carol@example.org\r\n"
                          "EMAIL;TYPE=PREF:carol@tapestry.example\r\n"
                          "NOTE:Met in Troy\r\n"
                          "END:VCARD\r\n";
// The card has four numbers for two boxes. The cell phone takes box 1 and the first work number
// box 2, so the British number and the fax become memo lines. The e-mail that is not preferred
// follows, then the company, the title and the additional name. Tests rely on this order.
const char* const kCarolAdded = "Work: +44 20 7946 0000\nWork Fax: (518) 555-0100\nE-mail: carol@example.org\n"
                                "Company: Tapestry Records\nTitle: Songwriter\nAdditional names: Joan";

// The import records no pairs, so the first sync has to recognise the entry by its values. That
// works only while import and sync map a card alike, down to the lines added to the memo; a
// difference there would give a second Carol on each side.
TEST_F(SyncTest, ACardImportedAndThenSyncedIsPairedNotAddedAgain)
{
    // Outside the card folder, so that the sync does not see the imported file itself.
    const QString file = tmp_.filePath("carol.vcf");
    test::writeFile(file, kCarol);
    const ImportReport imported = importContacts(ContactFormat::VCard, file, book);
    ASSERT_EQ(imported.imported, 1) << imported.failure.toStdString();
    // The cell phone takes box 1, the preferred e-mail the field.
    ASSERT_EQ(rows(),
              "Carol|King|518|555|0142|518|555|0188|carol@tapestry.example|3|2|Met in Troy\n" + std::string(kCarolAdded)
                  + "\n");
    test::writeFile(card("carol.vcf"), kCarol);
    const SyncReport r = sync();
    EXPECT_TRUE(r.ok()) << syncSummary(r).toStdString();
    EXPECT_EQ(counts(r.inBook) + counts(r.inCards), "0+ 0~ 0-0+ 0~ 0-");
    EXPECT_EQ(cardNames(), QStringList{"carol.vcf"});
    EXPECT_EQ(read(card("carol.vcf")), kCarol);
}

// The opposite way to the import: a row becomes a card, and the card read back must give the row
// again. Otherwise a book with no recorded pairs would find no equal contact in the folder and add
// everything a second time.
TEST_F(SyncTest, AnEntryWrittenOutAsACardPairsBackWithIt)
{
    // An entry whose memo holds lines as an import puts them, a number that
    // does not split among them.
    test::makeBook(book,
                   {{{"FirstName", "Carol"},
                     {"LastName", "King"},
                     {"Area1", "518"},
                     {"Phone1", "555"},
                     {"Lata1", "0142"},
                     {"HPPC1", "3"},
                     {"HPPC2", "1"},
                     {"Memo", "Met in Troy\nWork: +44 20 7946 0000\nCompany: Tapestry Records"}}});
    const std::string before = rows();
    ASSERT_TRUE(sync().ok());
    ASSERT_EQ(cardNames().size(), 1);
    const QByteArray written = read(card(cardNames()[0]));
    const std::optional<CardEntry> back = cardEntry(written);
    ASSERT_TRUE(back);
    // The values are joined in the order of the table's columns, which makes them comparable with
    // a SELECT * from the shell. All fields are covered this way, including those that rows()
    // leaves out.
    EXPECT_EQ(back->entry.values().join('|').toStdString() + "\n",
              test::sqliteShell(book, "SELECT * FROM \"Add\";").toStdString());
    // Paired anew, as another book of the same entries is: by its values,
    // with nothing added on either side.
    const QString copy = tmp_.filePath("copy.qel");
    ASSERT_TRUE(QFile::copy(book, copy));
    const SyncReport r = syncBookWithFolder(copy, dir);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(counts(r.inBook) + counts(r.inCards), "0+ 0~ 0-0+ 0~ 0-");
    EXPECT_EQ(cardNames().size(), 1);
    EXPECT_EQ(read(card(cardNames()[0])), written);
    // The sync of the copy ran against the same folder; the entry has to stand in the first book
    // as it did before both syncs.
    EXPECT_EQ(rows(), before);
}

// On the way into the book the memo is the note plus lines derived from other properties. On the
// way back those lines have to be taken out again, or they would pile up in NOTE with each sync
// and be derived once more on the next reading.
TEST_F(SyncTest, TheMemoGoesBackAsTheNoteWithoutWhatTheCardHoldsElsewhere)
{
    test::writeFile(card("carol.vcf"), kCarol);
    ASSERT_TRUE(sync().ok());
    const std::string memo = "Met in Troy\n" + std::string(kCarolAdded);
    ASSERT_EQ(test::sqliteShell(book, "SELECT Memo FROM \"Add\";").toStdString(), memo + "\n");
    // Checked after each change of the memo: all other properties are as they were and there is
    // one NOTE. The last check looks for the number followed by a backslash and an n, the way a
    // line break is written inside a note. In the TEL property the number is followed by a real
    // line end, so a match could only come from a memo line copied into the note.
    const auto unchangedButNote = [](const QByteArray& c) {
        for (const char* kept : {"ORG:Tapestry Records\r\n", "TITLE:Songwriter\r\n", "N:King;Carol;Joan;;\r\n",
                                 "TEL;TYPE=WORK:(518) 555-0188\r\n", "TEL;TYPE=WORK:+44 20 7946 0000\r\n",
                                 "TEL;TYPE=CELL:(518) 555-0142\r\n", "TEL;TYPE=WORK,FAX:(518) 555-0100\r\n",
                                 "EMAIL:carol@example.org\r\n", "EMAIL;TYPE=PREF:carol@tapestry.example\r\n"})
            EXPECT_TRUE(c.contains(kept)) << kept << " in\n" << c.toStdString();
        EXPECT_EQ(c.count("NOTE"), 1) << c.toStdString();
        EXPECT_FALSE(c.contains("Company")) << c.toStdString();
        EXPECT_FALSE(c.contains("+44 20 7946 0000\\n")) << c.toStdString();
    };

    // The user's own line changes in the book: the note takes it, and only it.
    sql("UPDATE \"Add\" SET Memo = replace(Memo, 'Met in Troy', 'Met in Albany');");
    SyncReport r = sync();
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(counts(r.inBook) + counts(r.inCards), "0+ 0~ 0-0+ 1~ 0-");
    QByteArray c = read(card("carol.vcf"));
    unchangedButNote(c);
    EXPECT_TRUE(c.contains("\r\nNOTE:Met in Albany\r\n")) << c.toStdString();
    const std::optional<CardEntry> back = cardEntry(c);
    ASSERT_TRUE(back);
    // Reading the card derives the other lines anew and puts them after the changed note, which
    // gives the same memo as in the book.
    EXPECT_EQ(back->entry.memo.toStdString(), "Met in Albany\n" + std::string(kCarolAdded));

    // A line added after the others is the note's too.
    sql("UPDATE \"Add\" SET Memo = Memo || char(10) || 'call back';");
    // In the memo the user's lines now stand before and after the derived ones. The note takes
    // both, one after the other, without what lies between.
    r = sync();
    EXPECT_EQ(counts(r.inCards), "0+ 1~ 0-");
    c = read(card("carol.vcf"));
    unchangedButNote(c);
    EXPECT_TRUE(c.contains("\r\nNOTE:Met in Albany\\ncall back\r\n")) << c.toStdString();

    // Settled: later syncs write nothing, and the note does not grow.
    for (int again = 0; again < 2; ++again) {
        // Read from the card, "call back" would come right after "Met in Albany", while the book
        // has it at the very end. That difference in order must not count as a change on either
        // side, or the two would be written back and forth.
        r = sync();
        EXPECT_EQ(counts(r.inBook) + counts(r.inCards), "0+ 0~ 0-0+ 0~ 0-");
        EXPECT_EQ(read(card("carol.vcf")), c);
    }
    // The book keeps the user's own order of lines; the sync does not sort the memo into the order
    // the card would give.
    EXPECT_EQ(test::sqliteShell(book, "SELECT Memo FROM \"Add\";").toStdString(),
              "Met in Albany\n" + std::string(kCarolAdded) + "\ncall back\n");

    // A note that says what a derived line says keeps it: only the derived
    // copy is left out.
    sql("UPDATE \"Add\" SET Memo = 'Title: Songwriter' || char(10) || Memo;");
    // The memo now has "Title: Songwriter" twice, first as the user's line and further down as the
    // derived one. One TITLE property accounts for one of them, so the other has to reach the
    // note.
    ASSERT_EQ(counts(sync().inCards), "0+ 1~ 0-");
    c = read(card("carol.vcf"));
    EXPECT_TRUE(c.contains("\r\nNOTE:Title: Songwriter\\nMet in Albany\\ncall back\r\n")) << c.toStdString();
    EXPECT_EQ(c.count("TITLE:Songwriter"), 1);
}

// A card may list several numbers, e-mails and addresses, and the one in a field need not be the
// first. The new value has to replace the one the field was filled from; put into the first
// property of its kind, it would destroy another number and leave the old one standing.
TEST_F(SyncTest, AChangedNumberEmailOrAddressGoesIntoThePropertyTheFieldCameFrom)
{
    test::writeFile(card("carol.vcf"), kCarol);
    ASSERT_TRUE(sync().ok());
    // Box 1 holds the cell phone, listed after a work number; the e-mail
    // field the preferred address, listed second.
    sql("UPDATE \"Add\" SET Lata1 = '0143', Email = 'carol@records.example';");
    ASSERT_TRUE(sync().ok());
    const QByteArray c = read(card("carol.vcf"));
    // The first and third lines were not in the changed fields and stay as they are. The second
    // and fourth carry the new values, each with its type and in the property it had before.
    for (const char* now : {"TEL;TYPE=WORK:(518) 555-0188\r\n", "TEL;TYPE=CELL:(518) 555-0143\r\n",
                            "EMAIL:carol@example.org\r\n", "EMAIL;TYPE=PREF:carol@records.example\r\n"})
        EXPECT_TRUE(c.contains(now)) << now << " in\n" << c.toStdString();
    // The old number may not be left anywhere, neither in a second TEL nor in the note.
    EXPECT_FALSE(c.contains("0142"));
    EXPECT_FALSE(c.contains("carol@tapestry.example"));
    const std::optional<CardEntry> back = cardEntry(c);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->entry.values().join('|').toStdString() + "\n",
              test::sqliteShell(book, "SELECT * FROM \"Add\";").toStdString());

    // The address fields hold the preferred address, listed second.
    test::writeFile(card("dan.vcf"),
                    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ross;Dan;;;\r\nADR;TYPE=home:;;1 Elm St;Troy;NY;12180;\r\n"
                    "ADR;TYPE=work,pref:;;9 Oak Ave;Albany;NY;12207;\r\nEND:VCARD\r\n");
    ASSERT_TRUE(sync().ok());
    // The preferred work address fills the fields, and the home address goes into the memo as one
    // line. Carol is still in the same book, hence the condition on the name.
    ASSERT_EQ(test::sqliteShell(book, "SELECT Address, City, Memo FROM \"Add\" WHERE LastName = 'Ross';"),
              "9 Oak Ave|Albany|Home address: 1 Elm St, Troy, NY 12180\n");
    sql("UPDATE \"Add\" SET City = 'Schenectady' WHERE LastName = 'Ross';");
    ASSERT_TRUE(sync().ok());
    const QByteArray dan = read(card("dan.vcf"));
    // Both properties are checked as one piece of text, so the home address is shown to be
    // untouched and still in front of the changed one.
    EXPECT_TRUE(dan.contains("\r\nADR;TYPE=home:;;1 Elm St;Troy;NY;12180;\r\nADR;TYPE=work,pref:;;9 Oak "
                             "Ave;Schenectady;NY;12207;\r\n"))
        << dan.toStdString();
}

// A card without a person's name gives its company as LastName. A change of that field must
// therefore go to ORG and FN; written as a surname into N, it would turn the company into a person
// and leave the old company in ORG.
TEST_F(SyncTest, ACompanysNewNameGoesIntoItsOrganisation)
{
    // No name of a person: the company's is the entry's, its department in
    // the memo.
    const QByteArray acme = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Acme Widgets\r\nORG:Acme Widgets;Sales\r\n"
                            "TEL;TYPE=WORK:(716) 555-0100\r\nEND:VCARD\r\n";
    test::writeFile(card("acme.vcf"), acme);
    ASSERT_TRUE(sync().ok());
    // The unit "Sales" appears as a department here, since the company is already the name and
    // needs no Company line of its own.
    ASSERT_EQ(rows(), "|Acme Widgets|716|555|0100|||||2|1|Department: Sales\n");
    sql("UPDATE \"Add\" SET LastName = 'Acme Gadgets';");
    SyncReport r = sync();
    EXPECT_EQ(counts(r.inCards), "0+ 1~ 0-");
    const QByteArray c = read(card("acme.vcf"));
    // REV holds the time of the write and cannot be foreseen, so the comparison ends before it.
    // All that stands in front is compared byte for byte, with the unit "Sales" still behind the
    // new name.
    EXPECT_EQ(c.left(c.indexOf("REV:")),
              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Acme Gadgets\r\nORG:Acme Gadgets;Sales\r\n"
              "TEL;TYPE=WORK:(716) 555-0100\r\n");
    const std::optional<CardEntry> back = cardEntry(c);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->entry.values().join('|').toStdString() + "\n",
              test::sqliteShell(book, "SELECT * FROM \"Add\";").toStdString());
    r = sync();
    EXPECT_EQ(counts(r.inBook) + counts(r.inCards), "0+ 0~ 0-0+ 0~ 0-");
}

// The old property says that its value is Latin-1 in quoted-printable. The new value is written as
// plain UTF-8, so those parameters have to go with the old value; left in place, they would make a
// reader decode the new text wrongly.
TEST_F(SyncTest, AValueWrittenIntoAnOldCardIsNotTakenForTheOldEncoding)
{
    // As a phone of vCard 2.1 writes: Latin-1 in quoted-printable, a soft
    // line break, bare types.
    const QByteArray old = "BEGIN:VCARD\r\nVERSION:2.1\r\n"
                           "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen\r\n"
                           "TEL;HOME;VOICE:716-555-0101\r\n"
                           "NOTE;ENCODING=QUOTED-PRINTABLE:Zeile eins=0D=0A=\r\nZeile zwei\r\n"
                           "END:VCARD\r\n";
    test::writeFile(card("old.vcf"), old);
    ASSERT_TRUE(sync().ok());
    // =FC is the Latin-1 code of the letter in both names. In the note =0D=0A is a line break that
    // belongs to the text, while the = at the end of the line only continues it, so two lines come
    // out and not three.
    EXPECT_EQ(rows(), "J\u00fcrgen|M\u00fcller|716|555|0101|||||0|1|Zeile eins\nZeile zwei\n");
    sql("UPDATE \"Add\" SET LastName = 'M\u00fcllerov\u00e1', Memo = 'Neue Notiz: \u00e4, lang genug, um in einer "
        "Karte der Version 3.0 gefaltet zu werden';");
    ASSERT_TRUE(sync().ok());
    // N and NOTE have lost their encoding parameters, and the TEL line, whose value did not
    // change, keeps its bare types and its spelling. FN was missing from the old card and is added
    // before REV.
    EXPECT_EQ(read(card("old.vcf")).left(read(card("old.vcf")).indexOf("REV:")),
              "BEGIN:VCARD\r\nVERSION:2.1\r\nN:M\u00fcllerov\u00e1;J\u00fcrgen;;;\r\nTEL;HOME;VOICE:716-555-0101\r\n"
              "NOTE:Neue Notiz: \u00e4\\, lang genug\\, um in einer Karte der Version 3.0 gefaltet zu "
              "werden\r\nFN:J\u00fcrgen M\u00fcllerov\u00e1\r\n");
    // Read back, the card gives what the book holds: its long line is not
    // folded, since 2.1 keeps the space of a fold.
    const std::optional<CardEntry> back = cardEntry(read(card("old.vcf")));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->entry.values().join('|').toStdString() + "\n",
              test::sqliteShell(book, "SELECT * FROM \"Add\";").toStdString());
}

// SQLite gives a new row the highest id plus one, so an id freed at the end of the table is used
// again. To a sync that trusted the id alone, Cy would look like Bob with all his fields changed,
// and Bob's card, with whatever else it holds, would become Cy's.
TEST_F(SyncTest, ARowWhoseIdWasGivenToAnotherEntryNeverOverwritesTheOldCard)
{
    test::makeBook(book,
                   {{{"FirstName", "Ann"}, {"LastName", "Lee"}, {"Email", "ann@example.org"}},
                    {{"FirstName", "Bob"}, {"LastName", "Roe"}, {"Email", "bob@example.org"}}});
    ASSERT_TRUE(sync().ok());
    ASSERT_EQ(cardNames().size(), 2);
    // Bob, the last row, is deleted, and the next row added gets his id.
    sql("DELETE FROM \"Add\" WHERE LastName = 'Roe'; INSERT INTO \"Add\" (FirstName, LastName, Email, HPPC1, HPPC2) "
        "VALUES ('Cy', 'Poe', 'cy@example.org', '1', '1');");
    // The whole test rests on the id being reused, so that is made certain first.
    ASSERT_EQ(test::sqliteShell(book, "SELECT rowid FROM \"Add\" WHERE LastName = 'Poe';"), "2\n");
    const SyncReport r = sync();
    EXPECT_TRUE(r.ok());
    // One card added and one deleted. A wrong pairing would show as one card changed.
    EXPECT_EQ(counts(r.inCards), "1+ 0~ 1-");
    QStringList emails;
    for (const QString& n : cardNames())
        emails << QString::fromUtf8(read(card(n))).section("EMAIL:", 1).section("\r\n", 0, 0);
    // The cards are named by their UIDs, so their order in the folder says nothing about their
    // order in the book.
    emails.sort();
    EXPECT_EQ(emails, (QStringList{"ann@example.org", "cy@example.org"}));
}

// Three ways in which the recorded pairs no longer fit the book: the file is a copy under another
// name, another file has taken its place, or its rows are gone. In the first two the contacts are
// matched by their values; the third is refused unless the caller allows it.
TEST_F(SyncTest, ACopiedReplacedOrEmptiedBookNeverGivesDuplicatesOrWrongPairs)
{
    test::makeBook(book,
                   {{{"FirstName", "Ann"}, {"LastName", "Lee"}, {"Email", "ann@example.org"}},
                    {{"FirstName", "Bob"}, {"LastName", "Roe"}, {"Email", "bob@example.org"}}});
    ASSERT_TRUE(sync().ok());
    const QStringList synced = cardNames();
    ASSERT_EQ(synced.size(), 2);

    // A copy is another book: its first sync pairs by values.
    const QString copy = tmp_.filePath("copy.qel");
    // The copy has the same row ids as the original but another path, and so no state of its own
    // with this folder.
    ASSERT_TRUE(QFile::copy(book, copy));
    SyncReport r = syncBookWithFolder(copy, dir);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(counts(r.inBook) + counts(r.inCards), "0+ 0~ 0-0+ 0~ 0-");
    EXPECT_EQ(cardNames(), synced);

    // Another file under the book's name, whose first row is someone else:
    // no card is overwritten with another contact, and none is lost.
    const QString other = tmp_.filePath("other.qel");
    test::makeBook(other,
                   {{{"FirstName", "Cy"}, {"LastName", "Poe"}, {"Email", "cy@example.org"}},
                    {{"FirstName", "Bob"}, {"LastName", "Roe"}, {"Email", "bob@example.org"}}});
    // The system call replaces an existing file in one step, whereas QFile::rename refuses when
    // the target exists. The path stays the same, so the sync still finds the old state, whose row
    // 1 is Ann while row 1 of the new file is Cy.
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(book).constData()), 0);
    r = sync();
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.notes,
              QStringList{"The book is another file than the one last synced with this folder: its entries "
                          "were paired anew with the cards."});
    EXPECT_EQ(counts(r.inBook), "1+ 0~ 0-");  // Ann comes back
    EXPECT_EQ(counts(r.inCards), "1+ 0~ 0-");  // Cy goes out
    // Bob is there once: his values are equal on both sides, so he was paired and not added.
    EXPECT_EQ(test::sqliteShell(book, "SELECT FirstName FROM \"Add\" ORDER BY FirstName;"), "Ann\nBob\nCy\n");
    EXPECT_EQ(cardNames().size(), 3);

    // Emptied: refused, until asked for.
    sql("DELETE FROM \"Add\";");
    // An empty book would otherwise read as three deletes. When the sync refuses, the summary is
    // the failure alone, without the counts.
    r = sync();
    EXPECT_EQ(syncSummary(r),
              QString("qeladdress: The book %1 has no entries, but 3 were synced with %2 before; "
                      "nothing was synced. To delete their cards too, sync with --delete-all.\n")
                  .arg(book, dir));
    EXPECT_EQ(cardNames().size(), 3);
    SyncOptions all;
    // What --delete-all in the message stands for: with it an empty side is taken at its word and
    // the other side is emptied too.
    all.allowEmptying = true;
    r = sync(all);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(counts(r.inCards), "0+ 0~ 3-");
    EXPECT_TRUE(cardNames().isEmpty());
}

// The counterpart of the emptied book: when no card at all is left, the entries are kept and the
// sync reports a failure. Single deletes are still carried over as long as one card remains, which
// is why other tests keep a contact they do not touch.
TEST_F(SyncTest, AFolderThatHasLostEveryCardIsNotTakenForDeletes)
{
    test::makeBook(book, {{{"FirstName", "Ann"}, {"LastName", "Lee"}}});
    ASSERT_TRUE(sync().ok());
    for (const QString& n : cardNames())
        QFile::remove(card(n));
    const SyncReport r = sync();
    // The failure field has the bare sentence; the program's name in front of it is added by
    // syncSummary().
    EXPECT_EQ(r.failure,
              QString("The folder %1 has no cards, but 1 were synced with %2 before; nothing was synced. "
                      "To delete their entries too, sync with --delete-all.")
                  .arg(dir, book));
    EXPECT_EQ(rows(), "Ann|Lee||||||||||\n");
}

// Both sides of the bargain are checked: the sync writes into a book that a session has open, and
// the session's next save notices it. The refused save must neither lose what the user typed nor
// hide what the sync brought.
TEST_F(SyncTest, ItSyncsBesideARunningProgramAndNeitherUndoesTheOther)
{
    test::makeBook(book, {{{"FirstName", "Ann"}, {"LastName", "Lee"}, {"City", "Rome"}}});
    test::writeFile(card("jane.vcf"), kJane);
    // The running program has the book open and shows Ann.
    BookSession session;
    // The cast is right only as long as a session made without arguments uses a PlainForm. The
    // test reads and types through its entry, as a user would in the window.
    auto& form = static_cast<PlainForm&>(session.form());
    session.open(book, QStringLiteral("LastName"));
    // Without this the test could pass with a book that is not in use, and would show nothing
    // about working side by side.
    ASSERT_TRUE(Database::isInUse(book));
    ASSERT_EQ(form.entry.city, "Rome");

    SyncReport r = sync();
    EXPECT_TRUE(r.ok()) << syncSummary(r).toStdString();
    EXPECT_EQ(counts(r.inBook) + counts(r.inCards), "1+ 0~ 0-1+ 0~ 0-");

    // The card of Ann changes; the program saves another field of Ann.
    QString ann;
    for (const QString& n : cardNames())
        if (n != "jane.vcf")
            ann = card(n);
    QByteArray annCard = read(ann);
    // The line is put in before the end of the card, as another program would add an e-mail. The
    // rest of the card, with its UID, stays the same.
    annCard.replace("\r\nEND:VCARD", "\r\nEMAIL:ann@example.org\r\nEND:VCARD");
    test::writeFile(ann, annCard);
    r = sync();
    // The row in the file now has the e-mail, while the session still holds the entry as it was
    // before.
    EXPECT_EQ(counts(r.inBook), "0+ 1~ 0-");
    // Ann is no longer what the program shows: its save is refused, the
    // sync's e-mail is shown beside the typed city, and saving again keeps
    // both.
    form.entry.city = QStringLiteral("Albany");
    try {
        // The save has to throw; reaching the next line means that it overwrote the newer row.
        session.update();
        ADD_FAILURE() << "the save went over the sync's change";
    } catch (const ChangedElsewhere& e) {
        // Only the column that someone else changed is named. The city differs as well, but that
        // is the user's own edit.
        EXPECT_EQ(e.columns(), QStringList{"Email"});
        EXPECT_EQ(e.message(),
                  "Another program has changed Email of this entry since it was shown, so nothing was saved.");
    }
    // Nothing of the refused save may be in the file, not even the city, which was in no conflict.
    EXPECT_EQ(test::sqliteShell(book, "SELECT City, Email FROM \"Add\" WHERE LastName = 'Lee';"),
              "Rome|ann@example.org\n");
    EXPECT_EQ(form.entry.email, "ann@example.org");
    EXPECT_EQ(form.entry.city, "Albany");
    // This save goes through because the refusal has taken the stored e-mail into what the session
    // regards as shown; the row is again what it expects.
    session.update();
    EXPECT_EQ(test::sqliteShell(book, "SELECT City, Email FROM \"Add\" WHERE LastName = 'Lee';"),
              "Albany|ann@example.org\n");
    // The city saved by the session now travels on to the card, beside the e-mail that came from
    // there.
    r = sync();
    EXPECT_EQ(counts(r.inCards), "0+ 1~ 0-");
    EXPECT_TRUE(read(ann).contains(";Albany;"));
    EXPECT_TRUE(read(ann).contains("EMAIL:ann@example.org"));
}

// Sync and writer change different fields of the same row over and over. If either wrote a row
// back from an older reading, the city would fall back to an earlier value or the e-mail would
// disappear.
TEST_F(SyncTest, AnotherProgramSavingAllTheWhileLosesNoSaveAndUndoesNoSync)
{
    test::makeBook(book, {{{"FirstName", "Ann"}, {"LastName", "Ash"}, {"City", "Rome"}}});
    ASSERT_TRUE(sync().ok());
    const QString ash = card(cardNames().value(0));
    QByteArray changed = read(ash);
    changed.replace("\r\nEND:VCARD", "\r\nEMAIL:ann@example.org\r\nEND:VCARD");
    test::writeFile(ash, changed);

    // A second program saves the city again and again while the sync runs.
    QProcess writer;
    // The helper program, whose path comes from the build, gets the book, a last name, a column, a
    // value and the number of saves. It appends a running number to the value, from Albany0 to
    // Albany299, so the last save can be told from all the others.
    writer.start(QStringLiteral(QEL_BOOK_WRITER), {book, "Ash", "City", "Albany", "300"});
    ASSERT_TRUE(writer.waitForStarted(10000));
    int syncs = 0;
    while (writer.state() != QProcess::NotRunning) {
        const SyncReport r = sync();
        // Only failure is looked at, not ok(): the sync as a whole must not give up while another
        // program keeps writing.
        EXPECT_TRUE(r.failure.isEmpty()) << r.failure.toStdString();
        ++syncs;
        // The short wait also lets QProcess notice that the child has ended. There is no event
        // loop here, and without it state() would go on saying that the program runs.
        writer.waitForFinished(1);
    }
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    // The writer itself must have got all its saves through, or its last value below would prove
    // nothing about the sync.
    EXPECT_EQ(writer.readAllStandardOutput(), "saved 300\n");
    // The last save may have come after the last sync had read the book, so a few more runs carry
    // it over now that nothing else writes.
    for (int settle = 0; settle < 3; ++settle)
        sync();
    EXPECT_EQ(test::sqliteShell(book, "SELECT City, Email FROM \"Add\";"), "Albany299|ann@example.org\n");
    EXPECT_TRUE(read(ash).contains(";Albany299;")) << read(ash).toStdString();
    EXPECT_TRUE(read(ash).contains("EMAIL:ann@example.org"));
    // Shows that at least one sync ran while the writer was alive.
    EXPECT_GT(syncs, 0);
}

// The two building blocks under the sync, tested directly. Each write is given what was read
// before, the old values of a row or the stamp of a card, and is turned down if that no longer
// holds.
TEST_F(SyncTest, AWriteWaitsForWhatItReadAndNeverOverwritesAnotherProgramsChange)
{
    // The book: a row another program changed after it was read is not
    // written; the card: the same.
    test::makeBook(book, {{{"LastName", "Lee"}, {"City", "Rome"}}});
    {
        // The block closes the editor and the database before the shell looks at the result.
        auto db = Database::open(book);
        struct Read {
            qint64 id;
            QStringList values;
        };
        std::vector<Read> read;
        forEachBookRow(*db, kBookTable, bookColumnNames(), [&read](qint64 id, const QStringList& values) {
            read.push_back({id, values});
        });
        ASSERT_EQ(read.size(), 1u);
        // The change comes from another process, between the reading of the row and the attempt to
        // write it.
        sql("UPDATE \"Add\" SET City = 'Oslo';");
        RowEditor editor(*db, kBookTable, bookColumnNames());
        QStringList mine = read[0].values;
        // The zip is a different field from the city that the other program changed, and the write
        // is still refused: the whole old row has to match, not just the field to be written.
        mine[static_cast<int>(Field::Zip)] = QStringLiteral("00100");
        EXPECT_FALSE(editor.update(read[0].id, read[0].values, mine));
        EXPECT_FALSE(editor.remove(read[0].id, read[0].values));
        // Both attempts changed no row, so the commit has nothing to carry into the book.
        editor.commit();
    }
    EXPECT_EQ(test::sqliteShell(book, "SELECT LastName, City, Zip FROM \"Add\";"), "Lee|Oslo|\n");

    test::writeFile(card("a.vcf"), kJane);
    CardStamp stamp;
    QString error;
    // Fills the stamp that tells this state of the file from a later one; the writes below hand it
    // back.
    ASSERT_TRUE(readCard(dir, "a.vcf", stamp, error));
    // Another program replaces the card, as vdirsyncer does: a new file
    // renamed over it.
    test::writeFile(card("b.tmp"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Other\r\nEND:VCARD\r\n");
    // QFile::rename does not replace an existing file, so where the first attempt fails the old
    // card is removed and the new one then moved to its name. Either way the name now belongs to
    // another file than the one the stamp was taken from.
    ASSERT_TRUE(QFile::rename(card("b.tmp"), card("a.vcf"))
                || (QFile::remove(card("a.vcf")) && QFile::rename(card("b.tmp"), card("a.vcf"))));
    CardStamp written;
    EXPECT_EQ(writeCard(dir, "a.vcf", "BEGIN:VCARD\r\nEND:VCARD\r\n", stamp, written, error),
              CardWrite::ChangedMeanwhile);
    EXPECT_EQ(removeCard(dir, "a.vcf", stamp, error), CardWrite::ChangedMeanwhile);
    // Neither the refused write nor the refused removal may have touched the other program's card.
    EXPECT_EQ(read(card("a.vcf")), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Other\r\nEND:VCARD\r\n");
    // A new card never replaces a file of its name.
    EXPECT_EQ(writeCard(dir, "a.vcf", "x", std::nullopt, written, error), CardWrite::ChangedMeanwhile);
    // And no temporary file is left behind.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"a.vcf"});
}

// Two syncs at once would read the same state and both add the same new contacts. The second one
// therefore returns at once with a failure and does not wait for the first.
TEST_F(SyncTest, TwoSyncsOfOneBookNeverRunAtOnce)
{
    test::makeBook(book, {{{"FirstName", "Ann"}, {"LastName", "Lee"}}});
    // The lock goes by the canonical path, so that two ways of naming one book meet at the same
    // lock. The message names the book that way too.
    const QString canonical = QFileInfo(book).canonicalFilePath();
    SyncLock held;
    QString error;
    ASSERT_TRUE(held.take(canonical, error)) << error.toStdString();
    const SyncReport r = sync();
    EXPECT_EQ(r.failure, QString("Another sync of the book %1 is running; nothing was done.").arg(canonical));
    EXPECT_TRUE(cardNames().isEmpty());
    // One that holds the lock itself runs.
    SyncOptions locked;
    // The flag says that the caller already has the lock, so the sync does not try to take it
    // again, which would fail here. It is right only while held is alive.
    locked.locked = true;
    EXPECT_TRUE(sync(locked).ok());
    EXPECT_EQ(cardNames().size(), 1);
}

// That a file was not read cannot be seen from outside, so the test changes the content while all
// that the sync compares stays the same. A result of no change then shows that the card was passed
// over.
TEST_F(SyncTest, ASyncWithNothingChangedReadsNoCardWhoseSizeAndTimeAreUnchanged)
{
    test::writeFile(card("jane.vcf"), kJane);
    ASSERT_TRUE(sync().ok());
    // The card's bytes change in place, with its size, inode and time kept:
    // a sync that read it would take the change.
    struct stat st { };
    const QByteArray path = QFile::encodeName(card("jane.vcf"));
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    QByteArray changed = kJane;
    // Both addresses have the same length, so the size of the file does not change.
    changed.replace("jane@example.org", "jane@example.net");
    {
        // Opened without truncating and written over from the start, the file keeps its inode. A
        // new file moved to the name would have another one and be noticed.
        const int fd = ::open(path.constData(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, changed.constData(), static_cast<size_t>(changed.size()), 0), changed.size());
        ::close(fd);
    }
    // The time of the last change is put back to the nanosecond. The inode's own change time moves
    // on all the same and cannot be set, so the sync must not go by it.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    EXPECT_EQ(counts(sync().inBook), "0+ 0~ 0-");
    EXPECT_EQ(rows(), std::string(kJaneRow) + "\n");
    // Once its time moves, it is read.
    const struct timespec later[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
    // One second later is enough; size and inode are still the old ones, so the time alone makes
    // the sync read the card.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), later, 0), 0);
    EXPECT_EQ(counts(sync().inBook), "0+ 1~ 0-");
    EXPECT_EQ(test::sqliteShell(book, "SELECT Email FROM \"Add\";"), "jane@example.net\n");
}

// An unreadable card is neither a delete nor a change. Taken for a delete, it would cost the entry
// in the book; taken for a change, it would empty the entry's fields.
TEST_F(SyncTest, ACardSpoiledByAnotherProgramKeepsItsPairUntilItIsMended)
{
    test::writeFile(card("jane.vcf"), kJane);
    test::writeFile(card("ann.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\nEND:VCARD\r\n");
    ASSERT_TRUE(sync().ok());
    test::writeFile(card("jane.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nBDAY:1980-04-01\r\nEND:VCARD\r\n");
    // Twice, because the first run writes no new content for Jane but must still keep her pair in
    // the state. If it dropped the pair, the second run would find an entry without a card and
    // write her out under another name.
    for (int run = 0; run < 2; ++run) {
        const SyncReport r = sync();
        EXPECT_EQ(r.skipped,
                  QStringList{"jane.vcf: it no longer holds a card with a name, a number, an e-mail or an "
                              "address; the entry Jane Doe is kept as it was."});
        EXPECT_EQ(counts(r.inBook) + counts(r.inCards), "0+ 0~ 0-0+ 0~ 0-");
        EXPECT_EQ(cardNames(), (QStringList{"ann.vcf", "jane.vcf"}));
        EXPECT_EQ(rows("WHERE LastName = 'Doe'"), std::string(kJaneRow) + "\n");
    }
    QByteArray mended = kJane;
    test::writeFile(card("jane.vcf"), mended.replace("jane@example.org", "jane@mended.example"));
    const SyncReport r = sync();
    EXPECT_TRUE(r.ok());
    // One changed and none added: the mended card met its old entry, though it had been skipped
    // twice in between.
    EXPECT_EQ(counts(r.inBook), "0+ 1~ 0-");
    EXPECT_EQ(test::sqliteShell(book, "SELECT Email FROM \"Add\" WHERE LastName = 'Doe';"), "jane@mended.example\n");
}

// Files without the .vcf suffix and hidden ones are passed over in silence, since calendar and
// contact tools keep their own files in such folders. Only a visible .vcf file without a usable
// card is named.
TEST_F(SyncTest, WhatIsNoCardIsPassedOverAndNamed)
{
    test::writeFile(card("jane.vcf"), kJane);
    test::writeFile(dir + "/displayname", "Family");
    test::writeFile(dir + "/color", "#ff0000");
    // A complete copy of Jane's card under a hidden name: if the sync read it, the book would have
    // her twice.
    test::writeFile(card(".hidden.vcf"), kJane);
    test::writeFile(card("bday.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nBDAY:1980-04-01\r\nEND:VCARD\r\n");
    // Cut off before END:VCARD. Its name could be read, but half a card must not become an entry.
    test::writeFile(card("cut.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Half\r\n");
    const SyncReport r = sync();
    EXPECT_EQ(r.skipped,
              (QStringList{"bday.vcf: it holds no card with a name, a number, an e-mail or an address.",
                           "cut.vcf: it holds no card with a name, a number, an e-mail or an address."}));
    // Jane was synced, and still the skipped files make ok() false, so that a caller can tell that
    // something was left out.
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(rows(), std::string(kJaneRow) + "\n");
    EXPECT_EQ(read(dir + "/displayname"), "Family");
}

}  // namespace

// The state is read and written as JSON that has to stay exchangeable with QJsonDocument in both
// directions. If a state could not be read, or its pairs were lost, the contacts would have to be
// matched anew or the sync would stop.
TEST_F(SyncTest, AStateAsEarlierVersionsWroteItSyncsOnWithNothingAddedAgain)
{
    // Values JSON has to escape, and a character beyond the first plane.
    const QString memo = QString::fromUtf8("say \"hi\" \\ back\tslash \xF0\x9F\x98\x80 caf\xC3\xA9");
    test::makeBook(book,
                   {{{"FirstName", "Ann"}, {"LastName", "Lee"}, {"Memo", memo}},
                    {{"FirstName", "Bob"}, {"LastName", "Roe"}, {"Email", "bob@example.org"}}});
    // A control character and a line break, set in SQL with char(). In JSON both have to be
    // written as escapes, and reading has to bring back the same characters.
    sql("UPDATE \"Add\" SET Address = 'one' || char(1) || char(10) || 'two' WHERE LastName = 'Lee';");
    ASSERT_TRUE(sync().ok());
    const QStringList cards = cardNames();
    ASSERT_EQ(cards.size(), 2);
    // rows() has no address column, and the hex form shows each byte, including the control
    // character, which could be lost or changed when printed as text.
    const std::string rowsBefore =
        rows("") + test::sqliteShell(book, "SELECT hex(Address) FROM \"Add\";").toStdString();
    // The state file is named after the canonical paths of both book and folder, so these have to
    // be asked for in the same way the sync does.
    const QString state = pairsFile(QFileInfo(book).canonicalFilePath(), QFileInfo(dir).canonicalFilePath());
    const QByteArray written = read(state);

    // The file is byte for byte what QJsonDocument writes of its pairs, as
    // earlier versions wrote the state.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(written, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << written.toStdString();
    // QJsonDocument writes the keys of an object in sorted order. The text is equal only if the
    // state is written with that order, no spaces and the same escapes.
    EXPECT_EQ(doc.toJson(QJsonDocument::Compact), written);
    const QJsonArray pairs = doc.object().value("pairs").toArray();
    ASSERT_EQ(pairs.size(), 2);
    QStringList memos;
    QStringList addresses;
    for (const QJsonValue& p : pairs) {
        // The book's values are stored as an array in the order of Field. Both pairs are collected
        // first, as their order in the file is not taken for granted.
        memos << p.toObject().value("book").toArray().at(static_cast<int>(Field::Memo)).toString();
        addresses << p.toObject().value("book").toArray().at(static_cast<int>(Field::Address)).toString();
    }
    EXPECT_TRUE(memos.contains(memo)) << memos.join('|').toStdString();
    EXPECT_TRUE(addresses.contains(QString::fromUtf8("one\x01\ntwo"))) << addresses.join('|').toStdString();

    // Laid out with spaces and new lines, and with a key of its own, it
    // still pairs every entry with its card.
    QJsonObject root = doc.object();
    // A key that the sync does not know has to be passed over and must not make the state count as
    // damaged.
    root.insert("written by", "a later version");
    const QByteArray indented = QJsonDocument(root).toJson(QJsonDocument::Indented);
    test::writeFile(state, indented);
    const SyncReport r = sync();
    EXPECT_TRUE(r.ok()) << syncSummary(r).toStdString();
    EXPECT_EQ(counts(r.inBook) + counts(r.inCards), "0+ 0~ 0-0+ 0~ 0-");
    // No note means that the recorded pairs were used; a book paired anew would be reported here.
    EXPECT_TRUE(r.notes.isEmpty()) << r.notes.join('\n').toStdString();
    EXPECT_EQ(cardNames(), cards);
    EXPECT_EQ(rows("") + test::sqliteShell(book, "SELECT hex(Address) FROM \"Add\";").toStdString(), rowsBefore);
    // The same pairs: the file is left as it was.
    EXPECT_EQ(read(state), indented);

    // A change is still carried across, and the state written anew.
    sql("UPDATE \"Add\" SET City = 'Oslo' WHERE LastName = 'Roe';");
    EXPECT_EQ(counts(sync().inCards), "0+ 1~ 0-");
    // The write caused by the change has replaced the indented text with the compact form again.
    EXPECT_EQ(QJsonDocument::fromJson(read(state)).toJson(QJsonDocument::Compact), read(state));
}

// With a damaged state the sync cannot know what was synced before. Starting afresh on its own
// would lose the knowledge of deletes and edits, so it stops and leaves the decision to the user:
// the message names the file to remove.
TEST_F(SyncTest, ADamagedStateStopsTheSyncAndLeavesBothSidesAsTheyAre)
{
    test::makeBook(book, {{{"FirstName", "Ann"}, {"LastName", "Lee"}, {"Email", "ann@example.org"}}});
    ASSERT_TRUE(sync().ok());
    // With a change waiting, a sync that went on in spite of the damage would rewrite the card and
    // be caught by the comparison in the loop.
    sql("UPDATE \"Add\" SET City = 'Oslo';");  // to be carried once the state is mended
    const QString state = pairsFile(QFileInfo(book).canonicalFilePath(), QFileInfo(dir).canonicalFilePath());
    const QByteArray good = read(state);
    const QStringList cards = cardNames();
    ASSERT_EQ(cards.size(), 1);
    // The local name hides the fixture's function, hence this->card() further down.
    const QByteArray card = read(this->card(cards[0]));
    const std::string rowsBefore = rows();
    // The variants are made from the good state with one spot changed, so that the rest of the
    // text is well formed and the refusal can only come from that spot. The patterns have no
    // spaces because the state is written compactly.
    QByteArray badEscape = good;
    badEscape.replace("\"file\":\"", "\"file\":\"\\q");
    QByteArray version = good;
    version.replace("\"version\":1", "\"version\":2");
    QByteArray stray = good;
    stray.replace("\"row\":\"", "\"row\":~\"");
    // The cases range from text that is not JSON at all to JSON that is correct but of no use: a
    // bare array, or an object with another version number.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"cut short", good.left(good.size() / 2)},
        {"text after the end", good + "{}"},
        {"an unknown escape", badEscape},
        {"another version", version},
        {"a stray character where a value begins", stray},
        {"no object", "[]"},
        {"empty", ""},
    };
    for (const auto& [what, bytes] : cases) {
        test::writeFile(state, bytes);
        EXPECT_EQ(sync().failure,
                  QString("The sync state %1 is damaged; remove it to pair the book and the folder anew.").arg(state))
            << what;
        // The damaged file is left as it was found, so that it can still be mended by hand, as the
        // end of the test does.
        EXPECT_EQ(read(state), bytes) << what;
        EXPECT_EQ(cardNames(), cards) << what;
        EXPECT_EQ(read(this->card(cards[0])), card) << what;
        EXPECT_EQ(rows(), rowsBefore) << what;
    }
    // Mended, the sync goes on.
    test::writeFile(state, good);
    // The city is carried over only now. The refused runs in between neither lost the waiting
    // change nor marked it as done.
    EXPECT_EQ(counts(sync().inCards), "0+ 1~ 0-");
}

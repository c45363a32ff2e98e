// Contacts files handed to the window: counted and asked about before
// anything is written, imported into the open book or into one the user
// picks, summed up, and the book shown again with the new entries.
#include "gui/commands/contactsin.h"
#include "support/files.h"
#include "support/holdingprogram.h"
#include "support/mainfixture.h"

#include <QDir>
#include <QFile>

using namespace qel;
using namespace qel::test;

namespace {

const QString kTitle = QStringLiteral("Import Contacts");

// Two cards as an address book exports them, and a third cut short.
const QByteArray kCards = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Birch;Bo;;;\r\nFN:Bo Birch\r\n"
                          "ADR;TYPE=HOME:;;4 Elm St;Yonkers;NY;10701;\r\nEND:VCARD\r\n"
                          "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Aalto;Al;;;\r\nFN:Al Aalto\r\n"
                          "ADR;TYPE=HOME:;;9 Lake Rd;Buffalo;NY;14201;\r\nEND:VCARD\r\n"
                          "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Cut;Off;;;\r\n";
const QString kCardsSkipped = QStringLiteral("Skipped 1:\n  card 3 (line 13): the card has no END:VCARD.");

const std::vector<test::Row> kTrees = {
    {{"LastName", "Cedar"}, {"City", "Albany"}},
    {{"LastName", "Ash"}, {"City", "Utica"}},
};

using ContactsInTest = ContactsInFixture;

TEST(ContactFormatOfFile, FollowsTheExtension)
{
    const struct {
        const char* path;
        std::optional<ContactFormat> format;
    } cases[] = {
        {"/home/ann/friends.vcf", ContactFormat::VCard},
        {"Friends.VCF", ContactFormat::VCard},
        {"a.vcard", ContactFormat::VCard},
        {"/tmp/export.csv", ContactFormat::Csv},
        {"B.CSV", ContactFormat::Csv},
        {"/tmp/notes.txt", std::nullopt},
        {"/tmp/vcf", std::nullopt},
        {"/tmp/book.qel", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatOfFileName(c.path), c.format) << c.path;
}

// Into the open book: the typed change is saved, the book is let go for the
// import and opened again in the order it was shown in (City here, while
// the search criteria still name Last Name).
TEST_F(ContactsInTest, IntoTheOpenBookAfterTheQuestion)
{
    openEntries(kTrees, "City");
    ASSERT_EQ(ui.FldLastName->text(), "Cedar");
    ui.FldEmail->setText("cedar@example.com");
    const QString cards = file("friends.vcf", kCards);
    dialogs.answers = {BoxAnswer::Yes};
    w.contactsIn().importFiles({cards});

    EXPECT_EQ(dialogs.boxes,
              (std::vector<ShownBox>{
                  question(kTitle, "Import 2 contacts from " + cards + " into the book " + bookPath() + "?"),
                  notice(kTitle, "Imported 2 entries from " + cards + " into " + bookPath() + ".\n" + kCardsSkipped)}));
    EXPECT_TRUE(dialogs.fileDialogs.empty());
    EXPECT_EQ(rows(bookPath()), "Cedar|Albany|cedar@example.com\nAsh|Utica|\nBirch|Yonkers|\nAalto|Buffalo|\n");
    EXPECT_EQ(app.session().sortColumn(), "City");
    EXPECT_EQ(app.session().view()->count(), 4);
    EXPECT_EQ(ui.FldLastName->text(), "Cedar");
    EXPECT_EQ(ui.FldEmail->text(), "cedar@example.com");
    app.session().moveNext();
    EXPECT_EQ(ui.FldLastName->text(), "Aalto");
    EXPECT_EQ(ui.FileNm->text(), "File: " + bookPath());
    EXPECT_TRUE(fieldsShown());
    EXPECT_TRUE(entryMenusOn());
}

TEST_F(ContactsInTest, NoWritesNothingAndKeepsWhatWasTyped)
{
    openEntries(kTrees);
    app.session().moveNext();  // Cedar
    ui.FldEmail->setText("cedar@example.com");
    const QString cards = file("friends.vcf", kCards);
    dialogs.answers = {BoxAnswer::No};
    w.contactsIn().importFiles({cards});

    EXPECT_EQ(dialogs.boxes,
              std::vector<ShownBox>{
                  question(kTitle, "Import 2 contacts from " + cards + " into the book " + bookPath() + "?")});
    EXPECT_EQ(rows(bookPath()), "Cedar|Albany|\nAsh|Utica|\n");
    EXPECT_EQ(ui.FldLastName->text(), "Cedar");
    EXPECT_EQ(ui.FldEmail->text(), "cedar@example.com");
    EXPECT_TRUE(app.session().isChanged());
}

// With no book open the book dialog asks once for every file of the run; a
// new name creates the book, which is then shown.
TEST_F(ContactsInTest, WithNoBookOpenTheChosenBookIsCreatedAndShown)
{
    const QString cards = file("friends.vcf", kCards);
    const QString csv = file("more.csv", "First Name,Last Name,E-mail Address\r\nDee,Elm,dee@example.com\r\n");
    const QString book = bookPath("new.qel");
    dialogs.files.push_back({FileAnswer::InvalidName, dir.filePath("*.qel")});
    chooseFile(book);
    dialogs.answers = {BoxAnswer::Yes, BoxAnswer::Yes};
    w.contactsIn().importFiles({cards, csv});

    ASSERT_EQ(dialogs.fileDialogs.size(), 2u);
    for (const ShownFileDialog& d : dialogs.fileDialogs) {
        EXPECT_TRUE(d.save);
        EXPECT_EQ(d.request.title, "Import Into Book");
        EXPECT_EQ(d.request.fileName, "*.qel");
        EXPECT_EQ(d.request.filter, "QelAddress Files (*.qel)|*.qel|");
        EXPECT_EQ(d.request.defaultExtension, "qel");
    }
    EXPECT_EQ(
        dialogs.boxes,
        (std::vector<ShownBox>{
            notice(kTitle, "Invalid File Name."),
            question(kTitle, "Import 2 contacts from " + cards + " into the new book " + book + "?"),
            notice(kTitle, "Imported 2 entries from " + cards + " into " + book + " (a new book).\n" + kCardsSkipped),
            question(kTitle, "Import 1 contact from " + csv + " into the book " + book + "?"),
            notice(kTitle, "Imported 1 entry from " + csv + " into " + book + ".")}));
    EXPECT_EQ(rows(book), "Birch|Yonkers|\nAalto|Buffalo|\nElm||dee@example.com\n");
    // In the order of the search criteria, as "Open/Reopen Book" opens.
    EXPECT_EQ(ui.FldLastName->text(), "Aalto");
    EXPECT_EQ(app.session().view()->count(), 3);
    EXPECT_EQ(ui.FileNm->text(), "File: " + book);
    EXPECT_TRUE(fieldsShown());
}

TEST_F(ContactsInTest, NoBookChosenGivesUpTheRun)
{
    const QString cards = file("friends.vcf", kCards);
    w.contactsIn().importFiles({cards, file("more.vcf", kCards)});
    EXPECT_EQ(dialogs.fileDialogs.size(), 1u);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"friends.vcf", "more.vcf"}));
    EXPECT_EQ(ui.FileNm->text(), "");
}

// A file that cannot be imported is named with why, before any book is
// asked for; the files after it still come.
TEST_F(ContactsInTest, FilesThatCannotBeImportedAreNamedFirst)
{
    const QString text = file("notes.txt", "BEGIN:VCARD\r\nEND:VCARD\r\n");
    const QString picture = file("photo.vcf", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    const QString sheet = file("sheet.csv", "Price,Amount\r\n1,2\r\n");
    const QString missing = dir.filePath("gone.csv");
    openEntries(kTrees);
    w.contactsIn().importFiles({text, picture, sheet, missing});

    EXPECT_EQ(
        dialogs.boxes,
        (std::vector<ShownBox>{
            notice(kTitle,
                   text
                       + " is not a contacts file: QelAddress imports vCard files (.vcf, .vcard) and "
                         "CSV files (.csv)."),
            notice(kTitle, "Cannot read " + picture + ": it holds no vCard (no line BEGIN:VCARD)."),
            notice(kTitle,
                   "Cannot read " + sheet + ": its first line is no header of columns that an address book writes."),
            notice(kTitle, "Cannot read " + missing + ": there is no such file.")}));
    EXPECT_TRUE(dialogs.fileDialogs.empty());
    EXPECT_EQ(rows(bookPath()), "Cedar|Albany|\nAsh|Utica|\n");
    EXPECT_EQ(ui.FldLastName->text(), "Ash");
}

// Another QelAddress has the book open as well: the import is refused with
// the command line's words, and this window gets its book back as it was.
TEST_F(ContactsInTest, ABookOpenInAnotherRunningQelAddressIsRefused)
{
    makeBook(bookPath(), kTrees);
    qel::test::ProgramHoldingBook other;
    ASSERT_TRUE(other.start(dir.path(), bookPath()));
    // This window has it open as well.
    w.bookFiles().OpenBook(bookPath(), "LastName");

    ui.FldEmail->setText("ash@example.com");
    const QString cards = file("friends.vcf", kCards);
    dialogs.answers = {BoxAnswer::Yes};
    w.contactsIn().importFiles({cards});
    other.stop();

    EXPECT_EQ(
        dialogs.boxes,
        (std::vector<ShownBox>{
            question(kTitle, "Import 2 contacts from " + cards + " into the book " + bookPath() + "?"),
            notice(kTitle,
                   "The book " + bookPath() + " is open in QelAddress or another program; close it there first.")}));
    EXPECT_EQ(rows(bookPath()), "Cedar|Albany|\nAsh|Utica|ash@example.com\n");
    EXPECT_EQ(ui.FileNm->text(), "File: " + bookPath());
    EXPECT_EQ(ui.FldLastName->text(), "Ash");
    EXPECT_EQ(ui.FldEmail->text(), "ash@example.com");
    EXPECT_EQ(app.session().view()->count(), 2);
}

}  // namespace

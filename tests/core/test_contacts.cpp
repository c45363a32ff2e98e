// Cards and CSV files as address books write them, and the entries they
// give; the round trip of a book through both formats into an empty book.
#include "core/book/bookschema.h"
#include "core/contacts/contactexport.h"
#include "core/contacts/contactimport.h"
#include "core/contacts/contacttext.h"
#include "core/contacts/entrybuilder.h"
#include "core/contacts/phonenumbers.h"
#include "engine/bookengine.h"
#include "support/books.h"
#include "support/files.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

using qel::ContactFormat;
using qel::Entry;

namespace {

// An entry by its sixteen values in column order; phone types default to "1".
Entry entry(QStringList values)
{
    // Callers give as many leading values as the case needs, and the rest are empty. So entry({"",
    // "Prince"}) becomes a last name followed by fourteen empty values before the types are set.
    // Loop first, then index: positions 13 and 14 exist only once the list is filled up.
    while (values.size() < 16)
        values << QString();
    // Positions 13 and 14 are the types of the first and second number box, HPPC1 and HPPC2. The
    // import gives "1" to a box it leaves empty, so an expected entry without numbers must hold
    // "1" too, or it would differ from what is read. In the cases below "0" goes with a home
    // number, "2" with work and "3" with a cell phone.
    if (values[13].isEmpty())
        values[13] = "1";
    if (values[14].isEmpty())
        values[14] = "1";
    return Entry::fromValues(values);
}

// Puts an entry on one line, with CR and LF spelled out, so that two entries are compared as plain
// strings and a failure shows the value that differs. "one\r\ntwo" and "one\ntwo" would look the
// same on a terminal but give different text here.
std::string describe(const Entry& e)
{
    return e.values().join(" | ").replace('\n', "\\n").replace('\r', "\\r").toStdString();
}

// Bytes with NULs in them, as a literal holds them.
template <std::size_t N> QByteArray bytes(const char (&text)[N])
{
    // N counts the NUL that ends the literal, which is not part of the file, so it is left off.
    // The length has to be given: built from the pointer alone, the array would end at the first
    // NUL, which in the PNG case comes right after its first eight bytes.
    return QByteArray(text, N - 1);
}

// What the import's reader gives for a file's bytes, and the entries it
// passes on.
struct Read {
    // The reader's account of the file: what it skipped, cut, noted or did not import, and why it
    // failed if it did. The entries do not come with it; they go to the callback one by one.
    qel::ReadContacts read;
    std::vector<Entry> entries;
};

// Reads bytes straight from memory, without a file or a book, so that a test sees the reader
// alone. The options default to the lenient import, which cuts a value that is too long; pass
// {true, false} for the strict one.
Read readAll(ContactFormat format, const QByteArray& data, const qel::ImportOptions& options = {})
{
    Read r;
    r.read = qel::readContacts(
        format, data,
        [&r](Entry&& e) {
            // The callback owns the entry it is handed and moves it into the list. It answers
            // Added each time, so the reader takes each contact as new; duplicates are a matter
            // for the tests that import into a real book.
            r.entries.push_back(std::move(e));
            return qel::Taken::Added;
        },
        options);
    return r;
}

// One file and what a strict read of it gives. The same cases also run through the count and a
// lenient import, so the entries here are a lower bound there, not the exact number. The failure
// is the bare reason, without the "Cannot read ...: " that a call with a file name puts before it.
struct Case {
    const char* name;
    ContactFormat format;
    QByteArray file;
    std::vector<Entry> entries;
    QStringList skipped;
    QStringList notImported;  // "NAME (count)"
    QString failure;
};

// Google Test finds this overload by the argument's type and prints the case by its name. Without
// it a failing parameter would be shown as the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class ContactFiles : public testing::TestWithParam<Case> { };

// Checks the strict read of each case: the entries in file order, then what was skipped, what had
// no place and the failure. An expected failure is compared like the rest, so a case that should
// succeed must leave it empty.
TEST_P(ContactFiles, GiveTheseEntries)
{
    const Case& c = GetParam();
    // The first option is strict, the second takes contacts the book already holds. Strict matters
    // for the cases with a last name of 25 characters: they expect it among the skipped, where a
    // lenient read would cut it to 20 and give an entry.
    const auto [read, entries] = readAll(c.format, c.file, {true, false});
    EXPECT_EQ(read.skipped, c.skipped);
    // An assertion that ends the test, since the loop below indexes both lists by the same number
    // and would run past the end of the shorter one.
    ASSERT_EQ(entries.size(), c.entries.size());
    for (std::size_t i = 0; i < c.entries.size(); ++i)
        EXPECT_EQ(describe(entries[i]), describe(c.entries[i])) << "entry " << i;
    QStringList names;
    // Turns the map of property names and counts into the "NAME (count)" form of the cases. The
    // names come out in the map's own order, which is by name and not by place in the file, so a
    // case with several must list them sorted.
    for (auto it = read.notImported.cbegin(); it != read.notImported.cend(); ++it)
        names << QStringLiteral("%1 (%2)").arg(it.key()).arg(it.value());
    EXPECT_EQ(names, c.notImported);
    EXPECT_EQ(read.failure, c.failure);
}

// The count asked before an import: read from the file as the import reads
// it, it is what the import then adds, and a file it cannot use fails with
// the import's own words.
TEST_P(ContactFiles, AreCountedAsTheImportAddsThem)
{
    // Three numbers have to agree for a usable file: the count asked beforehand, the number the
    // import reports and the rows found in the book. For an unusable one it is the two failure
    // texts that have to agree.
    const Case& c = GetParam();
    QTemporaryDir dir;
    const QString file = dir.filePath(c.format == ContactFormat::VCard ? "contacts.vcf" : "contacts.csv");
    {
        // The inner block closes the file before anything reads it. Left open, the bytes could
        // still sit in the buffer of f, and the count would see a shorter or empty file.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.file);
    }
    // The count follows the lenient import, so it can exceed the strict entries of the case. In
    // vcard_too_long_truncated_and_empty the strict read gives one entry, but the card whose name
    // has 25 characters is cut to fit and counted as well.
    const qel::ContactCount count = qel::countContacts(c.format, file);
    // Every contact lands, so at least those that fit whole.
    EXPECT_GE(count.contacts, int(c.entries.size()));
    const QString book = dir.filePath("book.qel");
    const qel::ImportReport imported = qel::importContacts(c.format, file, book);
    // Compared before the branch, so it holds for both outcomes: two empty strings when the file
    // can be used, the same full message when it cannot.
    EXPECT_EQ(count.failure, imported.failure);
    if (c.failure.isEmpty()) {
        EXPECT_EQ(count.failure, "");
        EXPECT_EQ(imported.imported, count.contacts);
        // Asks the database itself instead of trusting the report. The table name is quoted
        // because ADD is a keyword in SQL. The query also shows that the book was made when there
        // was nothing to add: an empty file must give "0" here, not an error about a missing
        // table.
        EXPECT_EQ(qel::test::sqliteShell(book, "SELECT count(*) FROM \"Add\";"),
                  QString::number(count.contacts) + "\n");
    } else {
        // A file that cannot be used counts as zero contacts, so a caller must look at the failure
        // to tell it from an empty file, which gives zero and no failure. The message is the
        // reader's reason with the path put before it.
        EXPECT_EQ(count.contacts, 0);
        EXPECT_EQ(count.failure, "Cannot read " + file + ": " + c.failure);
    }
}

TEST(CountContacts, FailsAsTheImportDoesOnWhatIsNoFile)
{
    // Neither path can be opened as a file: one does not exist, the other is the temporary
    // directory itself. Each has its own reason in the message, so a directory is not reported as
    // missing.
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.vcf");
    EXPECT_EQ(qel::countContacts(ContactFormat::VCard, missing).failure,
              "Cannot read " + missing + ": there is no such file.");
    EXPECT_EQ(qel::countContacts(ContactFormat::Csv, dir.path()).failure,
              "Cannot read " + dir.path() + ": it is not a regular file.");
}

const QString kLongName = QStringLiteral("Abcdefghijklmnopqrstuvwxy");  // 25

INSTANTIATE_TEST_SUITE_P(
    RealWorld, ContactFiles,
    testing::Values(
        Case{"vcard21_quoted_printable",
             ContactFormat::VCard,
             "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;Dr.;\r\n"
             "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Dr. J=C3=BCrgen M=C3=BCller\r\n"
             "TEL;HOME;VOICE:(716) 555-1234\r\nTEL;CELL:+1 212 555 9876\r\nTEL;WORK:+49 30 1234567\r\n"
             "ADR;HOME;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=DFe "
             "1=0D=0AHinterhaus;Berlin;;10115;Germany\r\n"
             "EMAIL;PREF;INTERNET:jm@example.de\r\n"
             "NOTE;ENCODING=QUOTED-PRINTABLE:Met at the fair.=0D=0ALikes =\r\ntea.\r\nEND:VCARD\r\n",
             {entry({"Jürgen", "Müller", "Hauptstraße 1\nHinterhaus\nGermany", "Berlin", "", "10115", "212", "555",
                     "9876", "716", "555", "1234", "jm@example.de", "3", "0",
                     "Met at the fair.\nLikes tea.\nWork: +49 30 1234567"})},
             {},
             {"N prefix (1)"},
             {}},
        Case{"vcard30_folded_several_tels",
             ContactFormat::VCard,
             "BEGIN:VCARD\nVERSION:3.0\nN:Gump;Forrest;;Mr.;\nFN:Forrest Gump\nORG:Bubba Gump Shrimp Co.\n"
             "TEL;TYPE=WORK,VOICE:(111) 555-1212\nTEL;TYPE=HOME,VOICE:(404) 555-1212\n"
             "TEL;TYPE=CELL:404-555-3333\nTEL;TYPE=WORK,FAX:111-555-0000\n"
             "ADR;TYPE=WORK:;;100 Waters Edge;Baytown;LA;30314;United States of America\n"
             "ADR;TYPE=HOME:;;42 Plantation St.;Baytown;LA;30314;\nEMAIL;TYPE=PREF,INTERNET:forrest@example.com\n"
             "EMAIL:second@example.com\nNOTE:Folded over two line\n s\\, with a comma.\nEND:VCARD\n",
             {entry({"Forrest", "Gump", "100 Waters Edge\nUnited States of America", "Baytown", "LA", "30314", "404",
                     "555", "3333", "404", "555", "1212", "forrest@example.com", "3", "0",
                     "Folded over two lines, with a comma.\n"
                     "Work: (111) 555-1212\nWork Fax: 111-555-0000\nE-mail: second@example.com\n"
                     "Home address: 42 Plantation St., Baytown, LA 30314\nCompany: Bubba Gump Shrimp Co."})},
             {},
             {"N prefix (1)"},
             {}},
        Case{"vcard40_missing_n_several_cards",
             ContactFormat::VCard,
             "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann Marie "
             "Oak\r\nTEL;VALUE=uri;TYPE=\"home,voice\":tel:+1-716-555-0101\r\n"
             "TEL;TYPE=pager:5550102\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:4.0\r\nFN:Doe\\, Jane\r\n"
             "TEL:555 0103 ext. 7\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:4.0\r\nFN:Prince\r\nEND:VCARD\r\n",
             {entry({"Ann Marie", "Oak", "", "", "", "", "", "555", "0102", "716", "555", "0101", "", "3", "0"}),
              entry({"Jane", "Doe", "", "", "", "", "", "", "", "", "", "", "", "1", "1", "Phone: 555 0103 ext. 7"}),
              entry({"", "Prince"})},
             {},
             {},
             {}},
        Case{"vcard_too_long_truncated_and_empty",
             ContactFormat::VCard,
             "BEGIN:VCARD\nVERSION:3.0\nN:Abcdefghijklmnopqrstuvwxy;Al\nEND:VCARD\n"
             "BEGIN:VCARD\nVERSION:3.0\nPHOTO;ENCODING=b;TYPE=JPEG:MIICajCCAdOgAwIBAgICBEUwDQYJKoZIhvcN\nEND:VCARD\n"
             "BEGIN:VCARD\nVERSION:3.0\nN:Ok;Bo\nEND:VCARD\n"
             "BEGIN:VCARD\nVERSION:3.0\nN:Cut;Off\nTEL:555-1",
             {entry({"Bo", "Ok"})},
             {"card 1 (line 1): Last Name is 25 characters long; the book holds 20.",
              "card 2 (line 5): nothing in it has a place in the book.",
              "card 4 (line 13): the card has no END:VCARD."},
             {"PHOTO (1)"},
             {}},
        Case{"vcard_empty_file", ContactFormat::VCard, "\r\n  \r\n", {}, {}, {}, {}},
        Case{"vcard_binary_garbage",
             ContactFormat::VCard,
             bytes("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\xff\xfe"),
             {},
             {},
             {},
             "it holds no vCard (no line BEGIN:VCARD)."},
        Case{"csv_common_names",
             ContactFormat::Csv,
             "First Name,Middle Name,Last Name,Company,E-mail Address,Home Phone,Business Phone,Mobile Phone,"
             "Home Street,Home Street 2,Home City,Home State,Home Postal Code,Business Street,Business City,Notes\r\n"
             "Ann,B.,Oak,Acme,ann@example.com,716-555-0101,(212) 555-0102,+1 917 555 0103,1 Elm St,Apt 2,Buffalo,NY,"
             "14201,5 Wall St,New York,\"Likes \"\"jazz\"\",\r\nand tea\"\r\n"
             ",,,,,,,,,,,,,,,\r\n",
             {entry({"Ann", "Oak", "1 Elm St\nApt 2", "Buffalo", "NY", "14201", "917", "555", "0103", "716", "555",
                     "0101", "ann@example.com", "3", "0",
                     "Likes \"jazz\",\r\nand tea\nBusiness Phone: (212) 555-0102\n"
                     "Business address: 5 Wall St, New York\nCompany: Acme\nAdditional names: B."})},
             {"line 4: nothing in it has a place in the book."},
             {},
             {}},
        Case{"csv_numbered_columns",
             ContactFormat::Csv,
             "Given Name,Family Name,E-mail 1 - Value,Phone 1 - Type,Phone 1 - Value,Phone 2 - Label,Phone 2 - Value,"
             "Address 1 - Street,Address 1 - City,Address 1 - Region,Address 1 - Postal Code\n"
             "Bo,Lind,bo@example.com,Mobile,555-0104 ::: 555-0105,Work Fax,555-0106,9 Pine Rd,Salem,OR,97301\n",
             {entry({"Bo", "Lind", "9 Pine Rd", "Salem", "OR", "97301", "", "555", "0104", "", "555", "0105",
                     "bo@example.com", "3", "3", "Work Fax: 555-0106"})},
             {},
             {},
             {}},
        Case{"csv_bad_lines",
             ContactFormat::Csv,
             "Last Name,First Name\nOak,Ann\nElm,Bo,extra\nAbcdefghijklmnopqrstuvwxy,Al\nFir,\"Cy\n",
             {entry({"Ann", "Oak"})},
             {"line 3: 3 fields, but the header has 2.", "line 4: Last Name is 25 characters long; the book holds 20.",
              "line 5: the file ends inside a quoted field."},
             {},
             {}},
        Case{"csv_empty_file", ContactFormat::Csv, "", {}, {}, {}, {}},
        Case{"csv_binary_garbage",
             ContactFormat::Csv,
             bytes("\x7f"
                   "ELF\x02\x01\x01\x00\x00,\x00\x03\x00>\x00\n\x01\x00"),
             {},
             {},
             {},
             "its first line is no header of columns that an address book writes."}),
    [](const testing::TestParamInfo<Case>& p) { return p.param.name; });

// ---------------------------------------------------------------------------

class RoundTrip : public testing::TestWithParam<ContactFormat> {
protected:
    // Made afresh for each test and removed with it, so the two formats cannot find each other's
    // source or target book.
    QTemporaryDir dir_;
};

// Takes entries through a book, an export, a file and an import into a second book, then compares
// the two books. Whatever the formats cannot carry would show as a difference, so the entries keep
// to what both can say; what a vCard changes is tested on its own further down.
TEST_P(RoundTrip, GivesTheSameEntriesFieldForField)
{
    // Each entry holds something that is easily lost on the way: separators, backslashes and
    // quotes in a memo, spaces around a name, a type without a number, number parts that are no
    // digits, a missing first name, CR LF breaks. The memo of 200 accented letters fills the field
    // to its limit in characters while taking 400 bytes in UTF-8, so a limit counted in bytes
    // would cut it.
    const std::vector<Entry> entries = {
        entry({
            "Zoë",
            "Ångström",
            "Storgatan 1\nLägenhet 3",
            "Malmö",
            "Skåne",
            "211 22",
            "716",
            "555",
            "1234",
            "212",
            "555",
            "9876",
            "zoe@example.se",
            "0",
            "3",
            "Two lines;\nwith, commas \\ and \"quotes\"",
        }),
        entry({"  padded ", "O'Neil", "", "", "", "", "", "", "", "716", "555", "0000", "", "1", "2", "only number 2"}),
        entry({"Emoji", "😀 Face", "", "", "", "", "", "", "", "", "", "", "", "2", "1", "a type without a number"}),
        entry({"Odd", "Parts", "", "", "", "", "71", "5 5", "HELP", "", "", "", "", "0", "1",
               QString(200, QChar(0x00E9))}),
        entry({"", "Solo"}),
        entry({"Old", "Windows", "12 Elm Row\r\nFlat 3", "", "", "", "", "", "", "", "", "", "", "1", "1",
               "a memo\r\nof two lines"}),
    };
    const QString source = dir_.filePath("source.qel");
    std::vector<qel::test::Row> rows;
    for (const Entry& e : entries) {
        qel::test::Row row;
        // The row is filled by walking the field table and reading each value through its member
        // pointer. A column that is in the table is therefore copied without being named here.
        for (const qel::FieldInfo& f : qel::entryFields())
            row[QLatin1String(f.column)] = e.*f.value;
        rows.push_back(row);
    }
    qel::test::makeBook(source, rows);

    QByteArray out;
    // The export goes to memory and is checked before it is written to disk. Should it fail, the
    // test stops here instead of reporting a puzzling import of a partial file.
    const qel::ExportReport exported = qel::exportContacts(GetParam(), source, out);
    ASSERT_EQ(exported.failure, "");
    ASSERT_EQ(exported.exported, 6);
    // The name has no extension, so nothing in it tells the format. The import below is given the
    // format outright.
    const QString file = dir_.filePath("contacts");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(out);
    // Closing writes out what is still buffered; the import opens the file by its name and reads
    // what is on the disk.
    f.close();

    const QString target = dir_.filePath("target.qel");
    // Nothing exists at the target path yet, so the import has to create the book, and says so in
    // created. It starts empty, so none of the six can be left out as already there.
    const qel::ImportReport imported = qel::importContacts(GetParam(), file, target);
    ASSERT_EQ(imported.failure, "");
    EXPECT_EQ(imported.read.skipped, QStringList());
    EXPECT_TRUE(imported.created);
    EXPECT_EQ(imported.imported, 6);

    // In Last Name order both ways: the export's order is the book's.
    auto book = qel::test::openBook(target);
    // Both books are read through the same view by position, and so in the same order. That is why
    // the comparison below goes against the source book and not against the list above, which is
    // in the order the entries were written down.
    std::vector<Entry> back;
    for (int i = 0; i < book.view->count(); ++i)
        back.push_back(Entry::fromValues(book.view->valuesAt(i)));
    auto original = qel::test::openBook(source);
    // Keeps the loop from indexing past the end of back if the import lost an entry.
    ASSERT_EQ(back.size(), entries.size());
    for (int i = 0; i < original.view->count(); ++i)
        EXPECT_EQ(describe(back[std::size_t(i)]), describe(Entry::fromValues(original.view->valuesAt(i))));
}

INSTANTIATE_TEST_SUITE_P(BothFormats, RoundTrip, testing::Values(ContactFormat::VCard, ContactFormat::Csv),
                         [](const testing::TestParamInfo<ContactFormat>& p) {
                             // Names the two runs in the test output; without this they would be
                             // called 0 and 1.
                             return p.param == ContactFormat::VCard ? "vCard" : "CSV";
                         });

TEST(ContactExport, WritesOneVCard40CardPerEntryInLastNameOrder)
{
    QTemporaryDir dir;
    const QString book = dir.filePath("b.qel");
    // The entries are stored in the opposite of the order expected. "adams" must come before
    // "Young", which takes an order that ignores case: by character code the capital Y would be
    // first.
    qel::test::makeBook(book,
                        {{{"LastName", "Young"}, {"FirstName", "Amy"}, {"HPPC1", "1"}, {"HPPC2", "1"}},
                         {{"LastName", "adams"},
                          {"FirstName", "Bo"},
                          {"Area1", "716"},
                          {"Phone1", "555"},
                          {"Lata1", "1234"},
                          {"HPPC1", "2"},
                          {"HPPC2", "1"},
                          {"City", "Salem"},
                          {"Memo", "a, b\nc"}}});
    QByteArray out;
    const qel::ExportReport r = qel::exportContacts(ContactFormat::VCard, book, out);
    EXPECT_EQ(r.exported, 2);
    // The whole output is compared, so the order of the lines counts as well. Type "2" is written
    // as work, and the number in box 1 gets PREF=1. The second entry has no address, number or
    // memo, and its card has no line for them, although its two types are set. A comma and a line
    // break in the memo are escaped.
    EXPECT_EQ(out,
              "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bo adams\r\nN:adams;Bo;;;\r\nADR:;;;Salem;;;\r\n"
              "TEL;TYPE=work;PREF=1:(716) 555-1234\r\nNOTE:a\\, b\\nc\r\nEND:VCARD\r\n"
              "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Amy Young\r\nN:Young;Amy;;;\r\nEND:VCARD\r\n");
}

// What vCard cannot say as the book holds it is counted on the way out,
// and reads back as the notes say; CR LF breaks alone read back as they were.
TEST(ContactExport, CountsWhatAVCardChanges)
{
    QTemporaryDir dir;
    const QString book = dir.filePath("b.qel");
    // Each value provokes one count. The memo mixes CR LF, LF and CR; type "7" is none of those a
    // card can name; and the exchange "55-" makes a number that cannot be split again. The address
    // has CR LF breaks alone and so must not be counted.
    qel::test::makeBook(book,
                        {{{"LastName", "Crlf"},
                          {"Address", "1 Main St\r\nApt 2"},
                          {"Area1", "716"},
                          {"Phone1", "55-"},
                          {"Lata1", "1234"},
                          {"HPPC1", "7"},
                          {"HPPC2", "1"},
                          {"Memo", "one\r\ntwo\nthree\rfour"}}});
    QByteArray out;
    const qel::ExportReport r = qel::exportContacts(ContactFormat::VCard, book, out);
    EXPECT_EQ(r.notes.mixedLineBreaks, 1);
    EXPECT_EQ(r.notes.otherPhoneTypes, 1);
    EXPECT_EQ(r.notes.unsplittableNumbers, 1);
    // A break in a vCard value is written as \n whatever it was, so the parameter carries that it
    // was CR LF. The line ends on both sides of the searched text make sure that it is the whole
    // line and that nothing else was added to it.
    EXPECT_TRUE(out.contains("\r\nADR;X-QEL-LINEBREAK=CRLF:;;1 Main St\\nApt 2;;;;\r\n")) << out.constData();
    const Read back = readAll(ContactFormat::VCard, out);
    ASSERT_EQ(back.entries.size(), 1u);
    // What the notes warned of, read back: the mixed breaks have all become LF, type "7" has
    // become "1", and (716) 55--1234, which does not split, has moved from its box to the memo
    // with the label Phone. The address alone returns as it was.
    EXPECT_EQ(describe(back.entries[0]),
              describe(entry({"", "Crlf", "1 Main St\r\nApt 2", "", "", "", "", "", "", "", "", "", "", "1", "1",
                              "one\ntwo\nthree\nfour\nPhone: (716) 55--1234"})));
}

TEST(SplitNumber, SplitsAsThePhoneBoxesHoldNumbers)
{
    // A leading 1 or +1 is dropped and any other country code refuses the split. Letters count as
    // on a phone's keys, so FLO-WERS is accepted. Neither area nor exchange may begin with 0 or 1,
    // which is why 016-555-1234 and 716-155-1234 are refused. An extension refuses the split too,
    // as the boxes have no place for it.
    const struct {
        const char* text;
        const char* parts;  // "area|exchange|line", or "" when it does not split
    } cases[] = {
        {"(716) 555-1234", "716|555|1234"},
        {"716-555-1234", "716|555|1234"},
        {"716.555.1234", "716|555|1234"},
        {"+1 716 555 1234", "716|555|1234"},
        {"1-716-555-1234", "716|555|1234"},
        {"tel:+1-716-555-1234", "716|555|1234"},
        {"555-1234", "|555|1234"},
        {"5551234", "|555|1234"},
        {"(800) FLO-WERS", "800|FLO|WERS"},
        {"+44 20 7946 0958", ""},
        {"555-1234 x12", ""},
        {"12345", ""},
        {"+7 716 555 1234", ""},
        // Only the North American shape splits; others are kept as written.
        {"0351 223344", ""},
        {"(035) 122-3344", ""},
        {"+49 351 223344", ""},
        {"016-555-1234", ""},
        {"716-155-1234", ""},
        {"055-1234", ""},
        {"1 (800) 555-0100", "800|555|0100"},
        {"(800) 555-0100", "800|555|0100"},
    };
    for (const auto& c : cases) {
        const auto parts = qel::splitNumber(QString::fromUtf8(c.text));
        // A number without an area code still has its three parts and joins to "|555|1234", while
        // one that does not split gives an empty string. The two can therefore not be mistaken for
        // each other.
        const QString got = parts ? QStringList{parts->area, parts->exchange, parts->line}.join('|') : QString();
        EXPECT_EQ(got, QString::fromUtf8(c.parts)) << c.text;
    }
}

// ---------------------------------------------------------------------------
// Files as real programs export them (tests/core/contacts/): each lands
// whole through the import itself, into a real book, with what was cut told.

struct Fixture {
    // The name within the fixture directory. The format is not given, so the import has to tell it
    // from the file.
    const char* file;
    // A lenient import is expected, so long values stand here already cut, and the matching words
    // are in cut.
    std::vector<Entry> entries;  // in file order
    QStringList cut;
    QStringList notes;
};

void PrintTo(const Fixture& f, std::ostream* os)
{
    *os << f.file;
}

class ExportedFiles : public testing::TestWithParam<Fixture> {
protected:
    QTemporaryDir dir_;
};

// Unlike the cases above, this goes through importContacts with its default options and reads the
// result from the stored book. No contact may be skipped: a value that is too long is cut and
// named in cut, and a general remark, such as on the encoding or unknown columns, is in notes.
TEST_P(ExportedFiles, LandEveryContact)
{
    const Fixture& f = GetParam();
    const QString book = dir_.filePath("book.qel");
    const qel::ImportReport r =
        qel::importContacts(std::nullopt, QStringLiteral(QEL_CONTACT_FIXTURES "/") + f.file, book);
    ASSERT_EQ(r.failure, "");
    EXPECT_EQ(r.read.skipped, QStringList());
    EXPECT_EQ(r.read.cut, f.cut);
    EXPECT_EQ(r.read.notes, f.notes);
    EXPECT_EQ(r.imported, int(f.entries.size()));
    std::vector<Entry> stored;
    auto opened = qel::test::openBook(book);
    // readAll is expected to hand over the rows in the order they were added, which is that of the
    // file. Reading by position, as the round trip does, would give Last Name order, and the
    // nameless second contact of phone-v21.vcf would no longer match its place.
    opened.view->readAll([&](int, const QStringList& values) { stored.push_back(Entry::fromValues(values)); });
    // Ends the test before the loop, which takes an expected entry for each stored one.
    ASSERT_EQ(stored.size(), f.entries.size());
    for (std::size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(describe(stored[i]), describe(f.entries[i])) << "entry " << i;
}

// The note has 123 characters. With the work number (22) and the fax (26) after it, each with its
// label and line break, the memo reaches 171, so the cut at 200 falls inside the first e-mail
// address, which ends in "work.e". The second address is lost entirely.
const QString kCastellanosNote = QStringLiteral(
    "Old friend from college; call on her birthday in May. Prefers e-mail to phone calls during the week, and texts "
    "on weekends.");

// The entries show what becomes of values without a field of their own: they follow the note in
// the memo, each on a line with its label. A file's own label is kept, as with Ferienhaus or
// Studio, and so is a CSV column's name, as with "Tel. privat". A contact without a person's name
// gets its company as last name. "Harbor Freight Mover" is exactly the 20 characters that the
// field holds, cut from 34.
INSTANTIATE_TEST_SUITE_P(
    RealPrograms, ExportedFiles,
    testing::Values(
        Fixture{"phone-v21.vcf",
                {entry({"Anna", "Grün", "", "", "", "", "716", "555", "0142", "", "", "", "anna.gruen@example.net", "3",
                        "1", "Home: 0351 223344"}),
                 entry({"", "", "", "", "", "", "716", "555", "0199", "", "", "", "", "3", "1"})},
                {},
                {}},
        Fixture{"phone-crcrlf.vcf",
                {entry({"Lars", "Berg", "12 Harbor Rd\nUSA", "Portland", "ME", "04101", "212", "555", "0175", "", "",
                        "", "", "2", "1", "Work Fax: (212) 555-0176"})},
                {},
                {}},
        Fixture{"utf16-bom.vcf",
                {entry({"Ingrid", "Øster", "Karl Johans gate 1\nNorway", "Oslo", "", "0154", "646", "555", "0134", "",
                        "", "", "ingrid@example.no", "3", "1", "Work: +47 22 33 44 55"})},
                {},
                {}},
        Fixture{"utf16be-nomark.vcf",
                {entry({"Sven", "Ødegård", "Karl Johans gate 1\nNorway", "Oslo", "", "0154", "646", "555", "0134", "",
                        "", "", "sven@example.no", "3", "1", "Work: +47 22 33 44 55"})},
                {},
                {}},
        Fixture{"grouped-labels.vcf",
                {entry({"Carmen", "Rivera", "22 Mission St\nUnited States", "San Francisco", "CA", "94105", "415",
                        "555", "0123", "415", "555", "0126", "carmen@example.com", "3", "0",
                        "Met at the design fair.\nHome Fax: (415) 555-0124\nFerienhaus: (415) 555-0125\n"
                        "Studio: carmen@studio.example\nCompany: Rivera Design\nTitle: Art Director"}),
                 entry({"", "Harbor Freight Mover", "", "", "", "", "207", "555", "0188", "", "", "", "", "2", "1",
                        "Department: Dispatch"})},
                {"card 2 (line 24): Last Name cut from 34 to 20 characters."},
                {}},
        Fixture{
            "webmail-long.vcf",
            {entry({"Maria", "Castellanos", "Via Roma 14\nItaly", "Castellammare di Sta", "NA", "80053", "305", "555",
                    "0161", "305", "555", "0162", "maria.castellanos@example.com", "3", "0",
                    (kCastellanosNote
                     + "\nWork: +1 305 555 0163\nWork Fax: +1 305 555 0164\nE-mail: m.castellanos@work.example\n"
                       "E-mail: mmc@other.example")
                        .left(200)}),
             entry({"Hubert", "Wolfeschlegelsteinha", "", "", "", "", "267", "555", "0170", "", "", "", "", "0", "1"})},
            {"card 1 (line 1): City cut from 23 to 20 characters; Notes cut from 385 to 200 characters.",
             "card 2 (line 17): Last Name cut from 24 to 20 characters."},
            {}},
        Fixture{
            "v40-kinds.vcf",
            {entry({"", "Acme Tools", "", "", "", "", "312", "555", "0100", "", "", "", "info@acme.example", "2", "1"}),
             entry({"Dana", "Whit", "400 Lake St\nUSA", "Chicago", "IL", "60601", "312", "555", "0101", "", "", "", "",
                    "3", "1", "Company: Acme Tools, Sales\nTitle: Account Manager"}),
             entry({"Lee", "Park", "12 Oak Ave\nSpringfield, IL 62701"}),
             entry({"Kim", "Roe", "5 Elm St\nDayton, OH 45402"})},
            {},
            {}},
        Fixture{"label-only.vcf",
                {entry({"Harper", "Quinn", "18 Birch Lane\nApt 4\nBoulder, CO 80302", "", "", "", "303", "555", "0147",
                        "", "", "", "", "0", "1"}),
                 entry({"Per", "Olsen", "Fjordveien 3\n5003 Bergen\nNorway", "", "", "", "", "", "", "", "", "",
                        "per.olsen@example.no"})},
                {},
                {}},
        Fixture{"mail-de.csv",
                {entry({"Jürgen", "Weiß", "Königsbrücker Str. 12\nHinterhaus\nDeutschland", "Dresden", "Sachsen",
                        "01099", "", "", "", "", "", "", "jw@example.de", "1", "1",
                        "Kennt uns seit 2019\nTel. dienstlich: 0351 4455667\nTel. privat: +49 351 223344\n"
                        "Mobil-Tel.-Nr.: 0171 2345678\nCompany: Elbe GmbH\nTitle: Ingenieur"})},
                {},
                {"12 columns were not recognised: Spitzname, Messenger-Name, Abteilung, Webseite 1, Webseite 2, "
                 "Geburtsjahr, Geburtsmonat, Geburtstag, Benutzerdef. 1, Benutzerdef. 2, Benutzerdef. 3, Benutzerdef. "
                 "4."}},
        Fixture{"groupware-de.csv",
                {entry({"Käthe", "Müller", "Hafenstraße 5\nDeutschland", "Kiel", "", "24103", "617", "555", "0111", "",
                        "", "", "kaethe.mueller@nordlicht.example", "3", "1",
                        "Bestellt quartalsweise\nTelefon geschäftlich: +49 431 987654\n"
                        "Fax geschäftlich: +49 431 987655\nCompany: Nordlicht AG\nTitle: Leiterin\n"
                        "Additional names: Luise"}),
                 entry({"", "Stadtwerke Meißen", "Am Werk 1", "Meißen", "", "01662", "", "", "", "", "", "",
                        "info@stadtwerke.example", "1", "1", "Telefon geschäftlich: 03521 4600"})},
                {},
                {"The file is not UTF-8; it was read as Windows-1252.",
                 "3 columns were not recognised: Anrede, Suffix, Abteilung."}},
        Fixture{"webmail-outlook.csv",
                {entry({"Grace", "Hopper", "1 Compiler Way\nUS", "Arlington", "VA", "22201", "703", "555", "0193",
                        "703", "555", "0192", "grace@example.org", "1", "3",
                        "Home Phone: (703) 555-0190\nBusiness Phone: (703) 555-0191\nBusiness Fax: (703) 555-0194\n"
                        "Company: Navy Labs\nTitle: Rear Admiral\nAdditional names: Ann"}),
                 entry({"Alan", "Kay", "9 Park Pl\nGlendale, CA 91203", "", "", "", "", "", "", "", "", "",
                        "alan@example.org", "1", "1", "Whole address only"})},
                {},
                {}},
        Fixture{
            "mail-en.csv",
            {entry({"Ada", "Lovelace", "12 St James's Sq\nFlat 3\nUK", "London", "", "SW1Y 4JH", "", "", "", "", "", "",
                    "ada@example.uk", "1", "1", "Analyst\nHome Phone: +44 20 7946 0018\nE-mail: ada2@example.uk"}),
             entry({"", "Northwind Traders", "4 Commerce Dr", "Redmond", "WA", "98052", "425", "555", "0177", "", "",
                    "", "sales@northwind.example", "2", "1"})},
            {},
            {"12 columns were not recognised: Nickname, Screen Name, Department, Web Page 1, Web Page 2, Birth "
             "Year, Birth Month, Birth Day, Custom 1, Custom 2, Custom 3, Custom 4."}}),
    [](const testing::TestParamInfo<Fixture>& p) {
        // Test names may not hold dashes or dots, so these become underscores: phone-v21.vcf runs
        // as phone_v21_vcf. Two files that differ only in such characters would get the same name.
        return QString::fromLatin1(p.param.file).replace(QRegularExpression("[^A-Za-z0-9]"), "_").toStdString();
    });

// ---------------------------------------------------------------------------

TEST(CutToFit, CutsOnACharacterBoundary)
{
    // In UTF-16 this takes two code units, so a cut by QString's own length could leave half of
    // it.
    const QString face = QString::fromUtf8("😀");  // a surrogate pair, one character
    // Two characters that are shown as one. A cut between them would turn é into e and change the
    // text without a trace.
    const QString eAcute = QString::fromUtf8("e\u0301");  // e and a combining acute accent
    // The limit counts characters, not UTF-16 units: "ab" and the face are three characters in
    // four units and fit a limit of 3. An accent counts as a character of its own but is not
    // parted from its letter, so a cut at 3 that falls between e and its accent goes back to "ab".
    // The last value is one letter with two accents, three characters in all; at a limit of 2
    // nothing of it can stay.
    const struct {
        QString value;
        int max;
        QString cut;
    } cases[] = {
        {"abcdef", 4, "abcd"},
        {"abc", 4, "abc"},
        {"ab" + face + "cd", 3, "ab" + face},
        {"abc" + face, 3, "abc"},
        {"ab" + eAcute + "x", 3, "ab"},  // the accent would be cut off its e
        {"ab" + eAcute + "x", 4, "ab" + eAcute},
        {eAcute + QString::fromUtf8("\u0302"), 2, ""},
    };
    for (const auto& c : cases) {
        const QString got = qel::cutToFit(c.value, c.max);
        EXPECT_EQ(got, c.cut) << c.value.toStdString() << " at " << c.max;
        // Checks the promise itself, whatever the expected text: the result, counted as the book
        // counts, fits the field. Giving up a whole letter with its accents may leave it shorter
        // than the limit.
        EXPECT_LE(qel::characterCount(got), c.max);
    }
}

// A value longer than its field is cut and told; a strict import leaves the
// contact out, as the book cannot hold it whole.
TEST(ContactImport, CutsWhatDoesNotFitUnlessStrict)
{
    // The note, the number and the second address all end up in the memo. That makes 150
    // characters of note, 23 for the number's line and 81 for the address's, with their labels and
    // line breaks: 254 in all, though no single value is over 200.
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Oak;Ann\r\nNOTE:" + QByteArray(150, 'n')
        + "\r\nTEL;TYPE=HOME:+44 20 7946 0018\r\nEMAIL:a@example.com\r\nEMAIL:" + QByteArray(60, 'b')
        + "@example.com\r\nEND:VCARD\r\n";
    const Read cut = readAll(ContactFormat::VCard, card);
    ASSERT_EQ(cut.entries.size(), 1u);
    // The expected memo is put together whole and then cut, so the cut applies to the finished
    // text. The number is still complete at character 173, and the address is the part that loses
    // its end.
    EXPECT_EQ(cut.entries[0].memo,
              (QString(150, 'n') + "\nHome: +44 20 7946 0018\nE-mail: " + QString(60, 'b') + "@example.com").left(200));
    EXPECT_EQ(cut.read.cut, QStringList{"card 1 (line 1): Notes cut from 254 to 200 characters."});
    EXPECT_EQ(cut.read.skipped, QStringList());

    // The same card read strictly gives no entry, and the message goes to skipped with the length
    // that was needed. Nothing is reported as cut, since a contact is either shortened or left
    // out, not both.
    const Read strict = readAll(ContactFormat::VCard, card, {true, false});
    EXPECT_TRUE(strict.entries.empty());
    EXPECT_EQ(strict.read.skipped, QStringList{"card 1 (line 1): Notes is 254 characters long; the book holds 200."});
    EXPECT_EQ(strict.read.cut, QStringList());
}

// Base64 data is never text: only the card whose text really is not UTF-8
// is named.
TEST(ContactImport, BinaryValuesAreNeverReadAsText)
{
    // The decoded bytes are not valid UTF-8, but their Base64 form is plain ASCII. If the reader
    // judged the encoding by the decoded value, the cards holding it would be named in the notes
    // as well. The length is given because the data holds NULs.
    const QByteArray photo = QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x80\x81\xFE", 15).toBase64();
    const QByteArray file = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Oak;Ann\r\nPHOTO;ENCODING=b;TYPE=JPEG:" + photo
        + "\r\nKEY;ENCODING=B:" + photo
        + "\r\nEND:VCARD\r\n"
          "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ren\xE9;Marc\r\nEND:VCARD\r\n"
          "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Elm;Bo\r\nLOGO;ENCODING=BASE64;TYPE=GIF:"
        + photo + "\r\nSOUND;ENCODING=BASE64:" + photo + "\r\nEND:VCARD\r\n";
    const Read r = readAll(ContactFormat::VCard, file);
    EXPECT_EQ(r.read.notes, QStringList{"card 2 (line 7) held text that is not UTF-8; it was read as Windows-1252."});
    ASSERT_EQ(r.entries.size(), 3u);
    // E9 is é in Windows-1252. The fallback must give the right letter, not a replacement
    // character.
    EXPECT_EQ(r.entries[1].lastName, QString::fromUtf8("René"));
    QStringList names;
    for (auto it = r.read.notImported.cbegin(); it != r.read.notImported.cend(); ++it)
        names << QStringLiteral("%1 (%2)").arg(it.key()).arg(it.value());
    // The properties stand in the order of their names, not of the file, where PHOTO comes before
    // KEY.
    EXPECT_EQ(names, (QStringList{"KEY (1)", "LOGO (1)", "PHOTO (1)", "SOUND (1)"}));
}

TEST(ContactImport, RefusesEncodingsItCannotReadByName)
{
    const QByteArray card = "BEGIN:VCARD\nN:Oak;Ann\nEND:VCARD\n";
    QByteArray utf32le;
    QByteArray utf32be;
    // Spreads each ASCII character over four bytes, the character first for little-endian and last
    // for big-endian. B becomes 42 00 00 00 or 00 00 00 42.
    for (const char c : card) {
        utf32le += QByteArray(1, c) + QByteArray(3, '\0');
        utf32be += QByteArray(3, '\0') + QByteArray(1, c);
    }
    const QString utf32 = "it is in UTF-32, which an import does not read; save it as UTF-8 or UTF-16.";
    // The little-endian mark of UTF-32, FF FE 00 00, begins with that of UTF-16, FF FE. A check
    // for the shorter one first would take the file for UTF-16 and give the wrong message. Two
    // cases have no mark and must be told by where the zero bytes stand. In the last one a high
    // surrogate is followed by G, so the pair is never completed. Lengths are given where the data
    // holds NULs.
    const struct {
        const char* name;
        QByteArray data;
        QString failure;
    } cases[] = {
        {"UTF-32LE with its mark", QByteArray("\xFF\xFE\0\0", 4) + utf32le, utf32},
        {"UTF-32BE with its mark", QByteArray("\0\0\xFE\xFF", 4) + utf32be, utf32},
        {"UTF-32LE", utf32le, utf32},
        {"UTF-32BE", utf32be, utf32},
        {"UTF-7", "+/v8-" + card, "it is in UTF-7, which an import does not read; save it as UTF-8 or UTF-16."},
        {"UTF-16 with half a character",
         QByteArray("\xFF\xFE"
                    "B\0E\0\x3D\xD8"
                    "G\0",
                    10),
         "it looks like UTF-16 but is not valid UTF-16."},
    };
    for (const auto& c : cases) {
        const Read r = readAll(ContactFormat::VCard, c.data);
        EXPECT_EQ(r.read.failure, c.failure) << c.name;
        // The failure concerns the whole file, so no entry may have been passed on before it was
        // found.
        EXPECT_TRUE(r.entries.empty()) << c.name;
    }
}

// Header names as address books write them in other languages, with the
// separator the header shows.
TEST(ContactImport, ReadsLocalizedCsvHeaders)
{
    // The separators are a semicolon, a comma and a tab, none of them told to the reader. The
    // French row shows the rules for numbers: the mobile number splits and takes box 1 with type
    // "3", the home number does not split and goes to the memo under the file's own column name,
    // and the fax goes there although it would split. In the Italian row the home address takes
    // the fields and the business address the memo, whichever comes first.
    const struct {
        const char* language;
        const char* file;
        Entry entry;
    } cases[] = {
        {"French",
         "Prénom;Nom;Adresse de messagerie;Téléphone domicile;Téléphone mobile;Télécopie bureau;Rue (domicile);"
         "Ville (domicile);Code postal (domicile);Pays (domicile);Société;Notes\r\n"
         "Élodie;Martin;elodie@example.fr;01 23 45 67 89;+1 514 555 0120;(514) 555-0121;3 rue des Lilas;Lyon;69003;"
         "France;Soieries SA;Amie\r\n",
         entry({"Élodie", "Martin", "3 rue des Lilas\nFrance", "Lyon", "", "69003", "514", "555", "0120", "", "", "",
                "elodie@example.fr", "3", "1",
                "Amie\nTéléphone domicile: 01 23 45 67 89\nTélécopie bureau: (514) 555-0121\nCompany: Soieries SA"})},
        {"Spanish",
         "Nombre,Apellidos,Dirección de correo electrónico,Teléfono del trabajo,Móvil,Calle del trabajo,"
         "Ciudad del trabajo,Código postal del trabajo,Notas\r\n"
         "José,García López,jose@example.es,+34 91 123 45 67,(305) 555-0140,Gran Vía 1,Madrid,28013,Cliente\r\n",
         entry({"José", "García López", "Gran Vía 1", "Madrid", "", "28013", "305", "555", "0140", "", "", "",
                "jose@example.es", "3", "1", "Cliente\nTeléfono del trabajo: +34 91 123 45 67"})},
        {"Italian",
         "Nome\tCognome\tIndirizzo posta elettronica\tTelefono abitazione\tVia (uff.)\tCittà (uff.)\tVia (ab.)\t"
         "Città (ab.)\tCAP (ab.)\tProvincia (ab.)\tNote\r\n"
         "Giulia\tRossi\tgiulia@example.it\t06 1234 5678\tVia Nazionale 5\tMilano\tVia Appia 7\tRoma\t00179\tRM\t"
         "Cugina\r\n",
         entry({"Giulia", "Rossi", "Via Appia 7", "Roma", "RM", "00179", "", "", "", "", "", "", "giulia@example.it",
                "1", "1", "Cugina\nTelefono abitazione: 06 1234 5678\nBusiness address: Via Nazionale 5, Milano"})},
        {"Dutch",
         "Voornaam;Achternaam;E-mailadres;Telefoon thuis;Mobiele telefoon;Straat thuis;Plaats thuis;Postcode thuis;"
         "Notities\r\n"
         "Daan;de Vries;daan@example.nl;020 123 4567;+1 212 555 0150;Prinsengracht 263;Amsterdam;1016 GV;Buurman\r\n",
         entry({"Daan", "de Vries", "Prinsengracht 263", "Amsterdam", "", "1016 GV", "212", "555", "0150", "", "", "",
                "daan@example.nl", "3", "1", "Buurman\nTelefoon thuis: 020 123 4567"})},
        {"Portuguese",
         "Nome,Sobrenome,Endereço de email,Telefone comercial,Celular,Rua comercial,Cidade comercial,CEP comercial,"
         "Observações\r\n"
         "João,Silva,joao@example.br,(11) 3456-7890,+1 617 555 0160,Av. Paulista 1000,São "
         "Paulo,01310-100,Fornecedor\r\n",
         entry({"João", "Silva", "Av. Paulista 1000", "São Paulo", "", "01310-100", "617", "555", "0160", "", "", "",
                "joao@example.br", "3", "1", "Fornecedor\nTelefone comercial: (11) 3456-7890"})},
    };
    for (const auto& c : cases) {
        // No options are given, so a value that is too long would be cut without being listed in
        // skipped; the comparison of the whole entry below would show it.
        const Read r = readAll(ContactFormat::Csv, QByteArray(c.file));
        EXPECT_EQ(r.read.failure, "") << c.language;
        EXPECT_EQ(r.read.skipped, QStringList()) << c.language;
        ASSERT_EQ(r.entries.size(), 1u) << c.language;
        EXPECT_EQ(describe(r.entries[0]), describe(c.entry)) << c.language;
    }
}

// A record whose every column with text is one no table knows is no
// contact read, and its columns are named.
TEST(ContactImport, ARecordOfUnrecognisedColumnsIsNotImported)
{
    // The first record does have text in a known column, Notes, but a note says nothing of who the
    // contact is, so it is not enough beside unknown columns. The second record has no text at all
    // and gets a different reason. Notes is not listed among the unknown columns.
    const Read r = readAll(ContactFormat::Csv, "Notes;Spitzname;Lieblingsfarbe\nmag Tee;Jo;blau\n;;\n");
    EXPECT_TRUE(r.entries.empty());
    EXPECT_EQ(r.read.skipped,
              (QStringList{"line 2: no column of its name, e-mail, numbers or address was recognised.",
                           "line 3: nothing in it has a place in the book."}));
    EXPECT_EQ(r.read.notes, QStringList{"2 columns were not recognised: Spitzname, Lieblingsfarbe."});
}

// The preferred number takes box 1, then cell, home, work; a fax never
// takes a box; the rest go to the memo in file order, as written.
TEST(ContactImport, NumbersTakeTheBoxesByPreference)
{
    // In the first card 212.555.0105 is preferred and takes box 1, with type "1" as it names no
    // kind; the cell number takes box 2. The fax is marked as preferred too but stays out of the
    // boxes, and the second home number would not split. In the second card there is no
    // preference, so home comes before work although the file has them the other way round.
    const Read r = readAll(ContactFormat::VCard,
                           "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Oak;Ann\r\n"
                           "TEL;TYPE=WORK:(212) 555-0101\r\nTEL;TYPE=HOME:(212) 555-0102\r\n"
                           "TEL;TYPE=FAX,PREF:(212) 555-0103\r\nTEL;TYPE=CELL:(212) 555-0104\r\n"
                           "TEL;TYPE=HOME:0351 223344\r\nTEL;PREF=1:212.555.0105\r\nEND:VCARD\r\n"
                           "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Elm;Bo\r\n"
                           "TEL;TYPE=WORK:(212) 555-0201\r\nTEL;TYPE=HOME:(212) 555-0202\r\nEND:VCARD\r\n");
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(describe(r.entries[0]),
              describe(entry({"Ann", "Oak", "", "", "", "", "212", "555", "0105", "212", "555", "0104", "", "1", "3",
                              "Work: (212) 555-0101\nHome: (212) 555-0102\nFax: (212) 555-0103\nHome: 0351 223344"})));
    EXPECT_EQ(describe(r.entries[1]),
              describe(entry({"Bo", "Elm", "", "", "", "", "212", "555", "0202", "212", "555", "0201", "", "0", "2"})));
    // CSV has no mark for a preferred number, but the column Primary Phone counts as one. It takes
    // box 1 from the last column, home takes box 2, and the business number goes to the memo under
    // its column's name.
    const Read csv = readAll(ContactFormat::Csv,
                             "Last Name,Business Phone,Home Phone,Primary Phone\nOak,212-555-0301,212-555-0302,"
                             "212-555-0303\n");
    ASSERT_EQ(csv.entries.size(), 1u);
    EXPECT_EQ(describe(csv.entries[0]),
              describe(entry({"", "Oak", "", "", "", "", "212", "555", "0303", "212", "555", "0302", "", "1", "0",
                              "Business Phone: 212-555-0301"})));
}

// The preferred e-mail address and address take their fields wherever
// they come; the ones they displace go to the memo where they stood.
TEST(ContactImport, PreferredAddressesTakeTheFields)
{
    // Two of the four e-mail addresses are marked as preferred; the first of them takes the field
    // and the later one is treated like the rest. The preferred home address comes after the work
    // address and displaces it as a whole, so street, city, state and ZIP code are not mixed from
    // both.
    const Read r = readAll(ContactFormat::VCard,
                           "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Oak;Ann\r\n"
                           "EMAIL;TYPE=WORK:ann@work.example\r\nEMAIL;TYPE=HOME:ann@home.example\r\n"
                           "EMAIL;TYPE=INTERNET,PREF:ann@pref.example\r\nEMAIL;TYPE=PREF:ann@late.example\r\n"
                           "ADR;TYPE=WORK:;;1 Work St;Salem;OR;97301;\r\n"
                           "ADR;TYPE=HOME,PREF:;;2 Home Rd;Bend;OR;97701;\r\nEND:VCARD\r\n");
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(describe(r.entries[0]),
              describe(entry({"Ann", "Oak", "2 Home Rd", "Bend", "OR", "97701", "", "", "", "", "", "",
                              "ann@pref.example", "1", "1",
                              "E-mail: ann@work.example\nE-mail: ann@home.example\nE-mail: ann@late.example\n"
                              "Work address: 1 Work St, Salem, OR 97301"})));
}

TEST(ContactFormats, AreToldByNameExtensionAndFirstLine)
{
    // Names and extensions are matched without regard to case. An unknown one gives no value
    // instead of a default, so that the caller can go on to another way of telling or refuse the
    // file.
    EXPECT_EQ(qel::formatNamed("vCard"), ContactFormat::VCard);
    EXPECT_EQ(qel::formatNamed("CSV"), ContactFormat::Csv);
    EXPECT_EQ(qel::formatNamed("ldif"), std::nullopt);
    EXPECT_EQ(qel::formatOfFileName("/a/b/Contacts.VCF"), ContactFormat::VCard);
    EXPECT_EQ(qel::formatOfFileName("x.vcard"), ContactFormat::VCard);
    EXPECT_EQ(qel::formatOfFileName("export.csv"), ContactFormat::Csv);
    EXPECT_EQ(qel::formatOfFileName("contacts.txt"), std::nullopt);
    EXPECT_EQ(qel::formatOfFileName("contacts"), std::nullopt);
    // The byte order mark, an empty line, leading spaces and small letters do not hide the first
    // line of a card. Whatever does not begin like a card counts as CSV, even an empty text, so
    // this check gives an answer for each of these inputs where the name may give none.
    EXPECT_EQ(qel::formatOfText("\xEF\xBB\xBF\r\n  begin:vcard\r\n"), ContactFormat::VCard);
    EXPECT_EQ(qel::formatOfText("First Name,Last Name\r\n"), ContactFormat::Csv);
    EXPECT_EQ(qel::formatOfText(""), ContactFormat::Csv);
    EXPECT_EQ(qel::formatNames("or"), "vcard or csv");
}

// An incoming contact equal to an entry of the book is not added again,
// unless asked; a contact that differs in one value is.
TEST(ContactImport, LeavesOutWhatTheBookHolds)
{
    QTemporaryDir dir;
    const QString book = dir.filePath("b.qel");
    // The types are stored as "1" because that is what the import gives a contact without numbers.
    // With other types the rows of the file would differ from these entries in that one value and
    // would be added again.
    qel::test::makeBook(book,
                        {{{"LastName", "Oak"}, {"FirstName", "Ann"}, {"HPPC1", "1"}, {"HPPC2", "1"}},
                         {{"LastName", "Elm"}, {"HPPC1", "1"}, {"HPPC2", "1"}, {"Memo", "x"}}});
    const QString file = dir.filePath("in.csv");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The first two rows equal the entries of the book, columns missing from the file counting as
    // empty. The third differs from the second in its memo alone.
    f.write("First Name,Last Name,Notes\nAnn,Oak,\n,Elm,x\n,Elm,y\n");
    f.close();
    const qel::ImportReport once = qel::importContacts(std::nullopt, file, book);
    EXPECT_EQ(once.failure, "");
    EXPECT_EQ(once.imported, 1);
    EXPECT_EQ(once.alreadyInBook, 2);
    // The empty braces stand for no progress callback; the second option, set here, takes contacts
    // the book holds already. By now all three rows are in the book, and all three are added once
    // more.
    const qel::ImportReport all = qel::importContacts(ContactFormat::Csv, file, book, {}, {false, true});
    EXPECT_EQ(all.imported, 3);
    EXPECT_EQ(all.alreadyInBook, 0);
    // In the order of adding: the two entries the book began with, the one row that was new to the
    // first import, then the three of the second.
    EXPECT_EQ(qel::test::sqliteShell(book, "SELECT FirstName, LastName, Memo FROM \"Add\" ORDER BY rowid;"),
              "Ann|Oak|\n|Elm|x\n|Elm|y\nAnn|Oak|\n|Elm|x\n|Elm|y\n");
}

// An import that fails in the middle on something other than the book
// (here the progress shown, as running out of memory does) adds nothing: a
// book it made goes again, one that was there keeps its rows. The progress
// is shown every 1024 contacts; by the fourth time, entries have come to
// the book, however many batches of CSV records are under way.
TEST(ContactImport, AFailureOfAnyKindLeavesTheBookAsItWas)
{
    QTemporaryDir dir;
    QByteArray csv = "First Name,Last Name\n";
    QByteArray vcard;
    // There must be more than 4 times 1024, that is 4096, contacts, or the progress would not be
    // shown a fourth time and nothing would be thrown. 5000 leaves some still to come at that
    // point.
    for (int i = 0; i < 5000; ++i) {
        csv += "Ann,Oak" + QByteArray::number(i) + "\n";
        vcard += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Oak" + QByteArray::number(i) + ";Ann\r\nEND:VCARD\r\n";
    }
    const QString existing = dir.filePath("existing.qel");
    qel::test::makeBook(existing, {{{"LastName", "Elm"}, {"HPPC1", "1"}, {"HPPC2", "1"}}});
    const struct {
        const char* file;
        QByteArray bytes;
        const char* book;
    } cases[] = {
        {"in.csv", csv, "new.qel"},
        {"in.vcf", vcard, "other.qel"},
        {"in.csv", csv, "existing.qel"},
    };
    // The first two cases make a new book, one for each format, and the third adds to one that
    // exists. They cover both ways of undoing: removing the file and taking back the rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " into " + c.book);
        const QString file = dir.filePath(c.file);
        qel::test::writeFile(file, c.bytes);
        const QString book = dir.filePath(c.book);
        int shown = 0;
        // The exception has to come out of the import as it was thrown. Turned into a failure
        // text, it would hide from the caller that something other than the file or the book went
        // wrong.
        EXPECT_THROW(qel::importContacts(std::nullopt, file, book,
                                         [&shown](const char*, qint64, qint64) {
                                             if (++shown == 4)
                                                 throw std::bad_alloc();
                                         }),
                     std::bad_alloc);
        // Also shows that the progress was not called again after it had thrown, while the import
        // was cleaning up.
        EXPECT_EQ(shown, 4);
        if (book == existing) {
            // The entry that was there before is the only one left, so the rows already added in
            // this import were taken back.
            EXPECT_EQ(qel::test::sqliteShell(book, "SELECT LastName FROM \"Add\";"), "Elm\n");
        } else {
            EXPECT_FALSE(QFileInfo::exists(book));
            // SQLite keeps its rollback journal beside the book under this name. Left behind, it
            // could be taken to belong to a book made later at the same path.
            EXPECT_FALSE(QFileInfo::exists(book + "-journal"));
        }
    }
}

// vCard 4.0 wants a formatted name that says something; it reads back as
// no name at all.
TEST(ContactExport, GivesANamelessEntryAFormattedName)
{
    QTemporaryDir dir;
    const QString book = dir.filePath("b.qel");
    // Three entries without a name, each with less to offer in its place: an e-mail address, a
    // number in the second box while the first is empty, and a memo alone.
    qel::test::makeBook(book,
                        {{{"Email", "who@example.com"}, {"HPPC1", "1"}, {"HPPC2", "1"}},
                         {{"Area2", "716"}, {"Phone2", "555"}, {"Lata2", "0101"}, {"HPPC1", "1"}, {"HPPC2", "1"}},
                         {{"Memo", "just a note"}, {"HPPC1", "1"}, {"HPPC2", "1"}}});
    QByteArray out;
    ASSERT_EQ(qel::exportContacts(ContactFormat::VCard, book, out).failure, "");
    QStringList names;
    // Splitting at LF leaves a CR at the end of each line, which trimming removes.
    for (const QByteArray& line : out.split('\n'))
        if (line.startsWith("FN:"))
            names << QString::fromUtf8(line.trimmed());
    EXPECT_EQ(names, (QStringList{"FN:who@example.com", "FN:(716) 555-0101", "FN:(no name)"}));
    const Read back = readAll(ContactFormat::VCard, out);
    ASSERT_EQ(back.entries.size(), 3u);
    for (const Entry& e : back.entries)
        EXPECT_EQ(e.firstName + e.lastName, "") << describe(e);
}

}  // namespace

namespace {

// Gives the bytes of a UTF-16 file, low byte first, with its mark at the start. The loop goes over
// code units and not characters, so an emoji is written as its two surrogates: U+1F600 becomes 3D
// D8 00 DE.
QByteArray utf16le(const QString& text)
{
    QByteArray out("\xFF\xFE");
    for (const QChar c : text) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

}  // namespace

// The text is read in pieces: whatever falls on the edge of one (half a
// UTF-8 character, half a surrogate pair, a CR LF, a quoted line break, a
// fold), the entries are those of the whole file at once.
TEST(ContactImport, ReadsTheSameWhereverThePiecesEnd)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // Each file holds one contact and at least one place that a careless split would damage. The
    // notes are part of what is expected, since the choice of encoding must not depend on the size
    // of the pieces either.
    const struct {
        const char* name;
        ContactFormat format;
        QByteArray file;
        QString first;
        QString last;
        QString memo;
        QStringList notes;
    } cases[] = {
        {"UTF-8 CSV", ContactFormat::Csv,
         "\xEF\xBB\xBF" "First Name,Last Name,Notes\r\nJos\xC3\xA9,M\xC3\xBCller,\"one\r\ntwo \xE2\x82\xAC\"\r\n",
         QString::fromUtf8("José"), QString::fromUtf8("Müller"), QString::fromUtf8("one\r\ntwo €"), {}},
        {"UTF-16 CSV", ContactFormat::Csv,
         utf16le("First Name,Last Name,Notes\r\nAnn,Oak,\"smile\r\n" + emoji + "\"\r\n"), "Ann", "Oak",
         "smile\r\n" + emoji, {}},
        {"Windows-1252 CSV", ContactFormat::Csv, "First Name,Last Name\r\nRen\xE9,Oak\r\n", QString::fromUtf8("René"),
         "Oak", "", {"The file is not UTF-8; it was read as Windows-1252."}},
        {"UTF-8 vCard", ContactFormat::VCard,
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:M\xC3\xBC\r\n ller;Jos\xC3\xA9\r\nNOTE:one\\ntwo\r\nEND:VCARD\r\n",
         QString::fromUtf8("José"), QString::fromUtf8("Müller"), "one\ntwo", {}},
        {"UTF-16 vCard", ContactFormat::VCard,
         utf16le("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Oak;Ann\r\nNOTE:" + emoji + "\r\nEND:VCARD\r\n"), "Ann", "Oak", emoji,
         {}},
    };
    for (const auto& c : cases) {
        // With pieces of one byte, each possible edge is met. The odd sizes shift the edges
        // through the two-byte units of UTF-16, and 64 gives pieces that hold whole fields.
        for (const qsizetype chunk : {1, 2, 3, 5, 7, 64}) {
            // A head of one piece, and one of the whole file.
            for (const qsizetype head : {chunk, c.file.size()}) {
                SCOPED_TRACE(testing::Message() << c.name << ", pieces of " << chunk << ", head " << head);
                qel::ContactText text(c.file, chunk, head);
                // The text has to be opened before it is handed to the reader.
                ASSERT_TRUE(text.open());
                std::vector<Entry> entries;
                const qel::ReadContacts read = qel::readContacts(c.format, text, [&entries](Entry&& e) {
                    entries.push_back(std::move(e));
                    return qel::Taken::Added;
                });
                EXPECT_EQ(read.failure, "");
                EXPECT_EQ(read.skipped, QStringList());
                EXPECT_EQ(read.notes, c.notes);
                ASSERT_EQ(entries.size(), 1u);
                EXPECT_EQ(entries[0].firstName, c.first);
                EXPECT_EQ(entries[0].lastName, c.last);
                EXPECT_EQ(entries[0].memo, c.memo);
            }
        }
    }
}

// Bytes made as they are read: a head, one byte again and again, a tail;
// a file of gigabytes in no memory.
class MadeText : public QIODevice {
public:
    // The fill is kept as a block of 65536 bytes that is given out again and again; count says how
    // many fill bytes there are in all, not how many blocks. The device opens itself, so it can be
    // read as soon as it is made.
    MadeText(const QByteArray& head, char fill, qint64 count, const QByteArray& tail)
        : text_{head, QByteArray(1 << 16, fill), tail},
          fills_(count)
    {
        // Unbuffered, so that reads go straight to readData and QIODevice keeps no copy of its
        // own.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // Like a pipe, the device can be read once from front to back and has no position to go back
    // to.
    bool isSequential() const override { return true; }

protected:
    // Copies from the current part as much as it has and the caller has room for, and goes to the
    // next part once this one is used up. A read does not cross from one part to the next, so it
    // may give fewer bytes than asked for with more still to come.
    qint64 readData(char* data, qint64 max) override
    {
        while (part_ < 3) {
            const QByteArray& bytes = text_[part_];
            qint64 left = bytes.size() - at_;
            // The block is the same at each pass, so what ends this part is the number of fill
            // bytes still owed. For 2^31 + 5 of them, the full block serves 32768 times and the
            // last pass gives 5.
            if (part_ == 1)
                left = std::min(left, fills_);
            if (left > 0) {
                const qint64 n = std::min(left, max);
                std::memcpy(data, bytes.constData() + at_, static_cast<std::size_t>(n));
                // In the fill part at_ stays at 0 and the count goes down instead, so the next
                // read begins at the start of the block again. Moving at_ here would end the part
                // after one block.
                if (part_ == 1)
                    fills_ -= n;
                else
                    at_ += n;
                return n;
            }
            ++part_;
            // The next part is read from its beginning, not from where the previous one ended.
            at_ = 0;
        }
        return 0;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // Head, fill block and tail, in the order in which they are read.
    QByteArray text_[3];
    // Fill bytes still to be given out. It has 64 bits because the test needs more than an int can
    // count.
    qint64 fills_;
    int part_ = 0;
    // Place within the head or the tail.
    qint64 at_ = 0;
};

// Past two thousand million lines, a record is still named by its own
// line (cards count their lines alike).
TEST(ContactImport, NamesPlacesPastTwoThousandMillionLines)
{
    // Five more than 2^31, so that the number of the last line is past the largest 32-bit int,
    // 2147483647.
    constexpr qint64 kLines = (qint64(1) << 31) + 5;
    MadeText file("First Name,Last Name\n", '\n', kLines, "Ann,Oak,x\n");
    qel::ContactText text(file, 0);
    ASSERT_TRUE(text.open());
    const qel::ReadContacts read =
        qel::readContacts(ContactFormat::Csv, text, [](Entry&&) { return qel::Taken::Added; });
    EXPECT_EQ(read.failure, "");
    // Compared as one string, so that a skipped record too many would show up in it as well.
    EXPECT_EQ(read.skipped.join('\n'), "line 2147483655: 3 fields, but the header has 2.");
}

// Text that stops being UTF-16 past the head fails the whole file, as it
// does within it.
TEST(ContactImport, BrokenUtf16PastTheHeadFailsTheFile)
{
    // Beyond the sample the encoding is told by.
    QByteArray file = utf16le("First Name,Last Name\r\n" + QString("Ann,Oak\r\n").repeated(1000));
    // The surrogate is followed by the letter A, so no later piece can complete the pair. It
    // stands after 18046 bytes: the mark, a header of 44 bytes and a thousand rows of 18. The
    // largest head below is 4096 bytes, so the start of the file looks right at each size.
    file += QByteArray("\x3D\xD8" "A\0", 4);  // a high surrogate alone
    // With pieces of 1 or 3 bytes a code unit can be split between two of them; the larger sizes
    // keep the units whole. The failure must be the same either way.
    for (const qsizetype chunk : {1, 3, 8, 4096}) {
        qel::ContactText text(file, chunk, chunk);
        ASSERT_TRUE(text.open());
        // Rows before the damage are sound and may have been passed on by the time it is met, so
        // the entries are not looked at here. A caller has to wait for the failure text before it
        // keeps what it was given.
        const qel::ReadContacts read = qel::readContacts(ContactFormat::Csv, text, [](Entry&&) {
            return qel::Taken::Added;
        });
        EXPECT_EQ(read.failure, "it looks like UTF-16 but is not valid UTF-16.") << chunk;
        // The reader passes on the words of the text object, so both give the same reason.
        EXPECT_EQ(read.failure, text.failure()) << chunk;
    }
}

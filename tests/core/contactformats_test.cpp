// The vCard and CSV readers and writers, on the examples of their RFCs
// (6350 for vCard 4.0, 2426 for 3.0, 4180 for CSV) and on what address books
// write in practice.
#include "core/contacts/csvsyntax.h"
#include "core/contacts/vcardsyntax.h"

#include <gtest/gtest.h>

#include <vector>

using qel::CsvReader;
using qel::CsvRecord;
using qel::VCard;
using qel::VCardReader;

namespace {

// Collects the cards in file order, incomplete and overlong ones included, so a test must look at
// complete and tooLong itself. One VCard is reused for each call of next() and copied into the
// result.
std::vector<VCard> readCards(const QByteArray& data, int* stray = nullptr)
{
    VCardReader reader(data);
    std::vector<VCard> cards;
    VCard card;
    while (reader.next(card))
        cards.push_back(card);
    // Asked after the loop, so that the count covers the data to its end.
    if (stray)
        *stray = reader.strayLines();
    return cards;
}

// Gives the first property of that name with its escapes still in place; vcardText() or
// vcardComponents() undoes them. The names compare exactly, and "(none)" tells a missing property
// from an empty one.
QString valueOf(const VCard& card, const char* name)
{
    for (const auto& p : card.properties)
        if (p.name == name)
            return p.value;
    return QStringLiteral("(none)");
}

TEST(VCardReader, UnfoldsTheRfcExampleOfALongLine)
{
    // RFC 6350 3.2: the three lines are one, each fold drops CRLF and one space.
    const auto cards = readCards("BEGIN:VCARD\r\nVERSION:4.0\r\nNOTE:This is a long descrip\r\n tion that exists o\r\n "
                                 "n a long line.\r\nEND:VCARD\r\n");
    ASSERT_EQ(cards.size(), 1u);
    // The folds fall inside words: "descrip" and "tion" join, then "o" and "n", so a space kept or
    // lost would show.
    EXPECT_EQ(valueOf(cards[0], "NOTE"), "This is a long description that exists on a long line.");
    EXPECT_TRUE(cards[0].complete);
    EXPECT_EQ(cards[0].version, "4.0");
}

TEST(VCardReader, ReadsTheRfc6350AuthorCard)
{
    // RFC 6350 section 8, with LF line ends instead of CRLF.
    const QByteArray card = "BEGIN:VCARD\nVERSION:4.0\nFN:Simon Perreault\nN:Perreault;Simon;;;ing. jr,M.Sc.\n"
                            "BDAY:--0203\nGENDER:M\nLANG;PREF=1:fr\nLANG;PREF=2:en\nORG;TYPE=work:Viagenie\n"
                            "ADR;TYPE=work:;Suite D2-630;2875 Laurier;\n Quebec;QC;G1V 2M2;Canada\n"
                            "TEL;VALUE=uri;TYPE=\"work,voice\";PREF=1:tel:+1-418-656-9254;ext=102\n"
                            "TEL;VALUE=uri;TYPE=\"work,cell,voice,video,text\":tel:+1-418-262-6501\n"
                            "EMAIL;TYPE=work:simon.perreault@viagenie.ca\nEND:VCARD\n";
    const auto cards = readCards(card);
    ASSERT_EQ(cards.size(), 1u);
    const VCard& c = cards[0];
    // Semicolons split and commas do not: the last component keeps "ing. jr,M.Sc." whole, and the
    // two empty ones hold their places.
    EXPECT_EQ(qel::vcardComponents(valueOf(c, "N")), (QStringList{"Perreault", "Simon", "", "", "ing. jr,M.Sc."}));
    EXPECT_EQ(qel::vcardComponents(valueOf(c, "ADR")),
              (QStringList{"", "Suite D2-630", "2875 Laurier", "Quebec", "QC", "G1V 2M2", "Canada"}));
    std::vector<const qel::VCardProperty*> tels;
    for (const auto& p : c.properties)
        if (p.name == "TEL")
            tels.push_back(&p);
    ASSERT_EQ(tels.size(), 2u);
    // The value starts after the colon that ends the parameters; the later colon and the semicolon
    // belong to it.
    EXPECT_EQ(tels[0]->value, "tel:+1-418-656-9254;ext=102");
    EXPECT_TRUE(tels[0]->hasType("work"));
    // A quoted list of types is split at its commas, and the case of the name asked for does not
    // matter.
    EXPECT_TRUE(tels[0]->hasType("VOICE"));
    EXPECT_FALSE(tels[0]->hasType("cell"));
    EXPECT_TRUE(tels[1]->hasType("cell"));
    EXPECT_EQ(tels[1]->line, 13);
}

TEST(VCardReader, DecodesQuotedPrintableWithCharsetAndSoftLineBreaks)
{
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:2.1\r\n"
                            "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen\r\n"
                            "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:Stra=DFe=0D=0Azweite =\r\nZeile\r\n"
                            "TEL;HOME;VOICE:555-1234\r\n"
                            "TEL;QUOTED-PRINTABLE;CELL:555=2D9876\r\n"
                            "END:VCARD\r\n";
    const auto cards = readCards(card);
    ASSERT_EQ(cards.size(), 1u);
    const VCard& c = cards[0];
    EXPECT_EQ(qel::vcardComponents(valueOf(c, "N")), (QStringList{"Müller", "Jürgen"}));
    // The encoded =0D=0A is a line break of the text, which vcardText() makes a plain newline. The
    // = at the line's end is a soft break that vanishes, joining "zweite " and "Zeile". In
    // ISO-8859-1 the byte DF is ß.
    EXPECT_EQ(qel::vcardText(valueOf(c, "NOTE")), "Straße\nzweite Zeile");
    // VERSION counts as a property too, so the TEL lines have the indexes 3 and 4.
    ASSERT_EQ(c.properties.size(), 5u);
    EXPECT_TRUE(c.properties[3].hasType("home"));
    EXPECT_TRUE(c.properties[3].hasType("voice"));
    // Version 2.1 allows bare parameters: QUOTED-PRINTABLE without ENCODING= still decodes =2D to
    // a hyphen, while CELL is taken as a type.
    EXPECT_EQ(c.properties[4].value, "555-9876");
    EXPECT_TRUE(c.properties[4].hasType("cell"));
    // The ISO-8859-1 note does not set the flag, as its charset was declared.
    EXPECT_FALSE(c.notUtf8);
}

TEST(VCardReader, FoldsOf21KeepTheirWhiteSpaceAndOf30DropIt)
{
    const auto v21 = readCards("BEGIN:VCARD\nVERSION:2.1\nNOTE:one\n two\nEND:VCARD\n");
    const auto v30 = readCards("BEGIN:VCARD\nVERSION:3.0\nNOTE:one\n two\nEND:VCARD\n");
    // With 2.1 just the line end goes and the space stays; with 3.0 the space belongs to the fold
    // and goes as well.
    EXPECT_EQ(valueOf(v21.at(0), "NOTE"), "one two");
    EXPECT_EQ(valueOf(v30.at(0), "NOTE"), "onetwo");
}

TEST(VCardReader, TextWithoutCharsetThatIsNotUtf8IsReadAsWindows1252)
{
    // The byte 80 is the euro sign in Windows-1252 but a control character in ISO-8859-1, so it
    // tells the two apart; E9 is é in both.
    const auto cards = readCards("BEGIN:VCARD\nVERSION:2.1\nN:Ren\xe9;\x80uro\nEND:VCARD\n");
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(qel::vcardComponents(valueOf(cards[0], "N")), (QStringList{"René", "€uro"}));
    EXPECT_TRUE(cards[0].notUtf8);
}

TEST(VCardReader, TellsTruncatedCardsStrayLinesAndSeveralCards)
{
    int stray = 0;
    const auto cards = readCards("\xEF\xBB\xBFgarbage\n\nBEGIN:VCARD\nVERSION:3.0\nFN:A\n"
                                 "BEGIN:VCARD\nVERSION:3.0\nFN:B\nEND:VCARD\nbegin:vcard\nversion:3.0\nfn:C\n",
                                 &stray);
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_FALSE(cards[0].complete);
    EXPECT_EQ(cards[0].line, 3);
    EXPECT_TRUE(cards[1].complete);
    EXPECT_EQ(cards[1].line, 6);
    EXPECT_EQ(valueOf(cards[1], "FN"), "B");
    EXPECT_FALSE(cards[2].complete);
    // Names in small letters are found under capitals, so the reader evens out their case.
    EXPECT_EQ(valueOf(cards[2], "FN"), "C");
    EXPECT_EQ(stray, 1);
}

// A card is read up to kMaxCardBytes after its BEGIN line; a longer one is
// passed over to its END, and the next card is read.
TEST(VCardReader, PassesOverACardLongerThanTheLimit)
{
    const QByteArray head = "BEGIN:VCARD\n";
    const QByteArray tail = "\nEND:VCARD\n";
    // The limit covers what follows the BEGIN line, END line included: 5 bytes of "NOTE:", the x's
    // and the tail add up to exactly kMaxCardBytes.
    const QByteArray fits = "NOTE:" + QByteArray(qel::kMaxCardBytes - 5 - tail.size(), 'x');
    // The second is one byte longer, and holds an agent's card.
    const auto cards = readCards(head + fits + tail + head + fits + "y\nAGENT:\nBEGIN:VCARD\nFN:B" + tail
                                 + "END:VCARD\n" + head + "FN:C" + tail);
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_FALSE(cards[0].tooLong);
    EXPECT_EQ(valueOf(cards[0], "NOTE").size(), fits.size() - 5);
    EXPECT_TRUE(cards[1].tooLong);
    // The first END closes the agent's card and the second the outer one, so the card passed over
    // still counts as complete, though it keeps no properties.
    EXPECT_TRUE(cards[1].complete);
    EXPECT_TRUE(cards[1].properties.empty());
    EXPECT_EQ(cards[2].line, 11);
    EXPECT_EQ(valueOf(cards[2], "FN"), "C");
}

TEST(VCardReader, SkipsTheCardOfA21Agent)
{
    const auto cards = readCards("BEGIN:VCARD\nVERSION:2.1\nN:Boss;Big\nAGENT:\nBEGIN:VCARD\nVERSION:2.1\n"
                                 "N:Helper;Little\nEND:VCARD\nTEL:555-1234\nEND:VCARD\n");
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_TRUE(cards[0].complete);
    EXPECT_EQ(valueOf(cards[0], "N"), "Boss;Big");
    // The phone number follows the agent's END, which therefore must not close the outer card.
    EXPECT_EQ(valueOf(cards[0], "TEL"), "555-1234");
}

TEST(VCardText, UndoesTheEscapesOfRfc6350)
{
    // A lone backslash at the end stays, and CRLF or a bare CR becomes one newline.
    const struct {
        const char* raw;
        const char* text;
    } cases[] = {
        {"a\\,b\\;c\\\\d", "a,b;c\\d"}, {"line one\\nline two\\Nthree", "line one\nline two\nthree"},
        {"C:\\temp", "C:\\temp"},  // an escape the RFC has not: left as written
        {"trailing\\", "trailing\\"},   {"qp\r\nbreak\rold mac", "qp\nbreak\nold mac"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qel::vcardText(QString::fromUtf8(c.raw)), QString::fromUtf8(c.text)) << c.raw;
    // RFC 6350 3.4: an escaped semicolon does not split a component.
    EXPECT_EQ(qel::vcardComponents("Main St\\; Apt 4;City"), (QStringList{"Main St; Apt 4", "City"}));
}

TEST(VCardWriter, FoldsAt75OctetsWithoutSplittingACharacter)
{
    QByteArray out;
    qel::VCardWriter w(out);
    // "NOTE:" and 70 letters fill 75 octets exactly, so the two-octet é's begin right where the
    // first fold is due.
    const QString note = QString(70, QLatin1Char('a')) + QString::fromUtf8("ééééé") + QString(80, QLatin1Char('b'));
    w.text("NOTE", note);
    // Splitting at LF leaves the CR on each line; the empty piece after the last one passes both
    // checks.
    for (const QByteArray& line : out.split('\n')) {
        EXPECT_LE(line.size(), 76) << line.constData();  // 75 and the CR
        // A9 is the second octet of é in UTF-8; after the space of a fold it would mean a
        // character was cut in two.
        EXPECT_FALSE(line.startsWith("\x80") || line.startsWith(" \xA9"));
    }
    // Read back whole.
    const auto cards = readCards("BEGIN:VCARD\r\nVERSION:4.0\r\n" + out + "END:VCARD\r\n");
    // The version matters: read as 2.1, each fold would leave its space in the text.
    EXPECT_EQ(qel::vcardText(valueOf(cards.at(0), "NOTE")), note);
}

TEST(VCardWriter, EscapesWhatTheReaderUndoes)
{
    QByteArray out;
    qel::VCardWriter w(out);
    w.components("N", {"O'Neil; Jr.", "Ann, Marie", "back\\slash"});
    w.text("NOTE", "one\ntwo\r\nthree");
    // Semicolons between components stay bare while those within one are escaped. LF and CRLF are
    // both written as \n, so the kind of line break is not kept.
    EXPECT_EQ(out, "N:O'Neil\\; Jr.;Ann\\, Marie;back\\\\slash\r\nNOTE:one\\ntwo\\nthree\r\n");
}

// ---------------------------------------------------------------------------

std::vector<CsvRecord> readCsv(const QString& text)
{
    CsvReader reader(text);
    std::vector<CsvRecord> records;
    CsvRecord r;
    while (reader.next(r))
        records.push_back(r);
    return records;
}

TEST(CsvReader, ReadsTheRfc4180Examples)
{
    // The last record has no line end and must be read all the same.
    const auto records = readCsv("field_name,field_name,field_name\r\naaa,bbb,ccc\r\n\"aaa\",\"b\r\nbb\",\"ccc\"\r\n"
                                 "\"aaa\",\"b\"\"bb\",\"ccc\"\r\nzzz,yyy,xxx");
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[1].fields, (QStringList{"aaa", "bbb", "ccc"}));
    // A line break inside quotes is kept as CRLF, not evened out.
    EXPECT_EQ(records[2].fields, (QStringList{"aaa", "b\r\nbb", "ccc"}));
    EXPECT_EQ(records[3].fields, (QStringList{"aaa", "b\"bb", "ccc"}));
    EXPECT_EQ(records[4].fields, (QStringList{"zzz", "yyy", "xxx"}));
    // Lines as an editor counts them: the quoted line break moves the rest on.
    EXPECT_EQ(records[2].line, 3);
    EXPECT_EQ(records[3].line, 5);
    EXPECT_EQ(records[4].line, 6);
}

TEST(CsvReader, KeepsSpacesAndEmptyFieldsAndToleratesStrayQuotes)
{
    const auto records = readCsv(QString::fromUtf8("\xEF\xBB\xBF a , b ,\n\n\nx\"y,,\"q\"z\n"));
    ASSERT_EQ(records.size(), 2u);
    // The comma at the end opens a third, empty field. Spaces stay, and the byte order mark leaves
    // no trace in the first field.
    EXPECT_EQ(records[0].fields, (QStringList{" a ", " b ", ""}));
    // A quote in the middle of an unquoted field is plain text; text after a closing quote is
    // added to the field, so "q"z gives qz.
    EXPECT_EQ(records[1].fields, (QStringList{"x\"y", "", "qz"}));
    // Empty lines give no record but are counted.
    EXPECT_EQ(records[1].line, 4);
}

TEST(CsvReader, TakesCrCrLfForOneLineEnd)
{
    const auto records = readCsv("a,b\r\r\n1,2\r\r\n\r\r\n3,4\r\r\n");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].fields, (QStringList{"1", "2"}));
    EXPECT_EQ(records[1].line, 2);
    EXPECT_EQ(records[2].fields, (QStringList{"3", "4"}));
    EXPECT_EQ(records[2].line, 4);
}

TEST(CsvReader, SaysWhenTheFileEndsInsideAQuotedField)
{
    const auto records = readCsv("a,b\n1,\"two\nthree");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FALSE(records[0].unterminated);
    // The broken record is still handed over, under the line it starts on and not the one where
    // the data ends.
    EXPECT_TRUE(records[1].unterminated);
    EXPECT_EQ(records[1].line, 2);
}

TEST(CsvReader, KeepsTheFirstFieldsAndCountsTheRest)
{
    const QString text = "a,b\n1,2,,,\n1,2,,\"x\"\n1,\"two\nlines\",\"y\n";
    qel::CsvReader reader(text);
    // One reader serves the whole loop, so the cases follow the order of the records. With a limit
    // of 2, fieldCount still counts the dropped fields, and extraText tells whether one of them
    // held text: "1,2,,," has 5 fields but nothing lost, while the "x" in the next record is lost.
    const struct {
        QStringList fields;
        qsizetype count;
        bool extraText;
    } cases[] = {
        {{"a", "b"}, 2, false},
        {{"1", "2"}, 5, false},
        {{"1", "2"}, 4, true},
        {{"1", "two\nlines"}, 3, true},  // the file ends inside the third
    };
    for (const auto& c : cases) {
        qel::CsvRecord record;
        ASSERT_TRUE(reader.next(record, 2));
        EXPECT_EQ(record.fields, c.fields);
        EXPECT_EQ(record.fieldCount, c.count) << record.line;
        EXPECT_EQ(record.extraText, c.extraText) << record.line;
    }
    qel::CsvRecord record;
    // The unterminated field used up the data, so no further record follows it.
    EXPECT_FALSE(reader.next(record, 2));
}

TEST(CsvWriter, QuotesOnlyWhatNeedsIt)
{
    QString out;
    qel::appendCsvRecord(out, {"plain", "a,b", "say \"hi\"", "two\nlines", " lead", "", "é"});
    // Commas, quotes, line breaks and a leading space call for quoting; an empty field and é do
    // not. The record ends with CRLF even when it is the last.
    EXPECT_EQ(out, QString::fromUtf8("plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\" lead\",,é\r\n"));
    const auto back = readCsv(out);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].fields, (QStringList{"plain", "a,b", "say \"hi\"", "two\nlines", " lead", "", "é"}));
}

}  // namespace

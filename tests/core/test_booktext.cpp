// The whole-book text from entries, and from every entry of a book in the
// order of its view.
#include "core/book/booksession.h"
#include "core/book/boxtext.h"
#include "core/text/booktext.h"
#include "support/books.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qel;

namespace {

Entry named(const char* last, const char* code = "1")
{
    Entry e;
    e.lastName = last;
    e.firstName = "Kim";
    e.hppc1 = code;
    e.area1 = "716";
    e.phone1 = "555";
    e.lata1 = "0143";
    e.email = "never@example.com";
    e.memo = "never copied";
    return e;
}

TEST(BookText, EachEntryThenTwoBreaksWithTheBreakChosen)
{
    EXPECT_EQ(bookText(std::vector<Entry>{}, QChar(10)), "");
    EXPECT_EQ(bookText({named("Ash")}, QChar(10)), "Ash, Kim\n\n\n");
    EXPECT_EQ(bookText({named("Ash", "0"), named("Birch")}, QChar(13)),
              "Ash, Kim\rHome Phone: (716) 555-0143\r\r\rBirch, Kim\r\r\r");
}

// A form that shows last names in capitals, as a box might show a value
// otherwise than it is stored.
class CapitalsForm : public PlainForm {
public:
    Entry asShown(const Entry& given) const override
    {
        Entry shown = given;
        shown.lastName = given.lastName.toUpper();
        return shown;
    }
};

TEST(BookText, TheBookInViewOrderAsItsFormShowsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("trees.qel");
    test::makeBook(path, {{{"LastName", "Cedar"}}, {{"LastName", "ash"}, {"HPPC1", "2"}}, {{"LastName", "Birch"}}});
    BookSession session;
    CapitalsForm form;
    session.setForm(&form);
    EXPECT_EQ(bookText(session, QChar(10)), "");  // no book
    session.open(path, "LastName");
    session.addNew();
    form.entry.lastName = "Alder";  // added: last until the book is opened again
    session.update();
    EXPECT_EQ(bookText(session, QChar(10)), "ASH, \nWork Phone: () -\n\n\nBIRCH, \n\n\nCEDAR, \n\n\nALDER, \n\n\n");
    EXPECT_EQ(form.entry.lastName, "Alder");  // nothing moved
}

// The clipboard's copy is built in UTF-8 directly: it must be the same text,
// every character beyond ASCII included, and a progress that gives up ends
// it with nothing.
TEST(BookText, InUtf8TheSameTextAndGivenUpOnRequest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("names.qel");
    test::makeBook(path,
                   {{{"LastName", "Müller"}, {"FirstName", "Jürgen"}, {"City", "Łódź"}},
                    {{"LastName", "Guðmundsdóttir"}, {"Address", "1 Straße\r\n2 中文"}, {"HPPC2", "0"}},
                    {{"LastName", "😀 Smile"}, {"State", "ß"}}});
    BookSession session;
    session.open(path, "LastName");
    for (QChar lineBreak : {QChar(10), QChar(13)}) {
        const std::optional<QByteArray> utf8 = bookTextUtf8(session, lineBreak);
        ASSERT_TRUE(utf8.has_value());
        EXPECT_EQ(*utf8, bookText(session, lineBreak).toUtf8());
    }

    session.close();
    ASSERT_EQ(test::sqliteShell(path,
                                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                                "INSERT INTO \"Add\" (LastName) SELECT 'N' || i FROM n;"),
              "");
    session.open(path, "LastName");
    ASSERT_EQ(session.view()->count(), 5003);
    int calls = 0;
    qint64 lastTotal = 0;
    const auto keepGoing = [&](qint64, qint64 total) {
        lastTotal = total;
        return ++calls < 2;
    };
    EXPECT_FALSE(bookTextUtf8(session, QChar(10), keepGoing).has_value());
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(lastTotal, 2 * 5003);  // two passes over every entry
    EXPECT_EQ(bookTextUtf8(session, QChar(10), [](qint64, qint64) { return true; })->size(),
              bookText(session, QChar(10)).toUtf8().size());
}

// The first rows the file holds are kept from the first pass, the rest
// written by the second: whichever way a book splits, every entry is in its
// place. In file order the names run backwards, and every third entry is
// long, so where keeping stops moves with the size of the book.
TEST(BookText, EveryEntryInItsPlaceWhereverTheKeptRowsEnd)
{
    for (int n : {1, 2, 3, 4, 7, 50}) {
        QTemporaryDir dir;
        const QString path = dir.filePath("split.qel");
        std::vector<test::Row> rows;
        std::vector<Entry> inOrder(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            Entry& e = inOrder[static_cast<std::size_t>(n - 1 - i)];
            e.lastName = QString("N%1").arg(n - i, 2, 10, QChar('0'));
            e.address = i % 3 == 0 ? QString("%1 Long Road, Flat %2").arg(i).arg(i * 7) : QString();
            e.hppc1 = i % 2 ? "2" : "1";
            e.area1 = "716";
            rows.push_back({{"LastName", e.lastName}, {"Address", e.address}, {"HPPC1", e.hppc1}, {"Area1", e.area1}});
        }
        test::makeBook(path, rows);
        BookSession session;
        session.open(path, "LastName");
        const QString expected = bookText(inOrder, QChar(10));
        EXPECT_EQ(bookText(session, QChar(10)), expected) << n;
        EXPECT_EQ(bookTextUtf8(session, QChar(10)), expected.toUtf8()) << n;
    }

    // Enough text that what is kept fills more than one block.
    QTemporaryDir dir;
    const QString path = dir.filePath("large.qel");
    test::makeBook(path, {});
    const int n = 80000;
    ASSERT_EQ(test::sqliteShell(path,
                                QString("WITH RECURSIVE k(i) AS (SELECT %1 UNION ALL SELECT i - 1 FROM k WHERE i > 1) "
                                        "INSERT INTO \"Add\" (LastName, Address) SELECT printf('N%05d', i), "
                                        "printf('%d Rather Long Road Name, Flat %d', i, i % 97) FROM k;")
                                    .arg(n)),
              "");
    std::vector<Entry> inOrder(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        inOrder[static_cast<std::size_t>(i - 1)].lastName = QString("N%1").arg(i, 5, 10, QChar('0'));
        inOrder[static_cast<std::size_t>(i - 1)].address =
            QString("%1 Rather Long Road Name, Flat %2").arg(i).arg(i % 97);
    }
    BookSession session;
    session.open(path, "LastName");
    const QByteArray expected = bookText(inOrder, QChar(10)).toUtf8();
    ASSERT_GT(expected.size(), 3 << 20);  // about half of it kept
    EXPECT_TRUE(bookTextUtf8(session, QChar(10)) == expected);
}

// A form of boxes as the main window has them, but small: the last name in
// a one-line box of four characters, the street address in a multi-line
// box, the rest shown as given. It says so in advance, so the text in UTF-8
// is laid out from the file's bytes, where it can be; the text in UTF-16
// asks it for every value.
class SmallBoxesForm : public PlainForm {
public:
    void toShown(Field field, QString& value) const override
    {
        if (field == Field::LastName)
            value = lineBoxText(value, 4);
        else if (field == Field::Address)
            toMultiLineBoxText(value);
    }
    ShownAs shownAs(Field field) const override
    {
        if (field == Field::LastName)
            return {ShownAs::LineBox, 4};
        if (field == Field::Address)
            return {ShownAs::MultiLineBox};
        return {ShownAs::AsGiven};
    }
};

TEST(BookText, FromTheFilesBytesWhatTheFormShows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("boxes.qel");
    test::makeBook(path, {});
    BookSession session;
    SmallBoxesForm form;
    session.setForm(&form);
    session.open(path, "LastName");
    EXPECT_EQ(bookTextUtf8(session, QChar(10)), QByteArray());  // an empty book
    session.close();

    // Last name, first name, address, city, in hexadecimal UTF-8.
    const char* const rows[][4] = {
        {"416e6e", "", "3120456c6d0d0a4170742032", ""},  // Ann, 1 Elm CR LF Apt 2
        {"4d61726b", "c3a9", "610d620d0d0a630a", "efbbbf546f776e"},  // Mark, é, a CR b CR CR LF c LF, BOM Town
        {"4dc3bc6c6c6572", "", "53747261c39f650d0a4d69747465", ""},  // Müller (cut), Straße CR LF Mitte
        {"6162636f", "", "61c2a062e280a863", ""},  // abco: no-break space, line separator
        {"6162f09f9880", "626164c320ff", "", ""},  // ab and an emoji: four units; not UTF-8
        {"616263f09f9880", "", "", "00"},  // abc and an emoji: cut through it; a NUL
        {"616263", "", "", ""},
    };
    QString sql = "BEGIN;";
    for (const auto& r : rows)
        sql += QStringLiteral("INSERT INTO \"Add\" (LastName, FirstName, Address, City) VALUES (CAST(X'%1' AS TEXT), "
                              "CAST(X'%2' AS TEXT), CAST(X'%3' AS TEXT), CAST(X'%4' AS TEXT));")
                   .arg(r[0], r[1], r[2], r[3]);
    ASSERT_EQ(test::sqliteShell(path, sql + "COMMIT;"), "");
    session.open(path, "LastName");
    const std::optional<QByteArray> utf8 = bookTextUtf8(session, QChar(10));
    ASSERT_TRUE(utf8.has_value());
    EXPECT_EQ(*utf8, bookText(session, QChar(10)).toUtf8());
    // A line box cuts at four UTF-16 units, through an emoji too (its half
    // goes out as "?"); a memo box turns every break into a line feed, a
    // no-break space into a space; invalid UTF-8 reads as replacement
    // characters, and a leading byte order mark is dropped.
    EXPECT_EQ(*utf8,
              QByteArray("ab\xf0\x9f\x98\x80, bad\xef\xbf\xbd \xef\xbf\xbd\n\n\n"
                         "abc, \n\n\n"
                         "abc?, \n\x00, \n\n\n"
                         "abco, \na b\nc\n\n\n"
                         "Ann, \n1 Elm\nApt 2\n\n\n"
                         "Mark, \xc3\xa9\na\nb\n\nc\n\nTown, \n\n\n"
                         "M\xc3\xbcll, \nStra\xc3\x9f"
                         "e\nMitte\n\n\n",
                         127));
}

}  // namespace

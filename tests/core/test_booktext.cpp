// The whole-book text from entries, and from every entry of a book in the
// order of its view.
#include "core/book/booksession.h"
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

}  // namespace

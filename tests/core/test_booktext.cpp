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

}  // namespace

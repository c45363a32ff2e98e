// The entry text layout, on values as the main window shows them.
#include "core/text/entrytext.h"
#include "support/qtprint.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

using namespace qel;

namespace {

// One row of the layout table. The text in what also becomes the test's name, so it must stay
// unique after its punctuation is replaced.
struct LayoutCase {
    const char* what;
    Entry entry;
    const char* text;  // with LF as the break
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LayoutCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.what;
}

// hppc2 stays empty on purpose: number 2 is filled in, yet 585 must not appear in the expected
// text.
Entry full()
{
    Entry e;
    e.lastName = "Lake";
    e.firstName = "Fay";
    e.address = "1 Main St";
    e.city = "Buffalo";
    e.state = "NY";
    e.zip = "14222";
    e.hppc1 = "0";
    e.area1 = "716";
    e.phone1 = "555";
    e.lata1 = "0100";
    e.area2 = "585";
    e.phone2 = "555";
    e.lata2 = "0199";
    return e;
}

// Lets a table row build its entry in one expression; fields that change does not set keep their
// defaults.
template <typename F> Entry with(F change)
{
    Entry e;
    change(e);
    return e;
}

const LayoutCase kCases[] = {
    {"everything, number 2 without a type", full(),
     "Lake, Fay\n1 Main St\nBuffalo, NY  14222\nHome Phone: (716) 555-0100\n"},
    {"nothing at all", {}, ", \n"},
    {"only a last name", with([](Entry& e) { e.lastName = "Lake"; }), "Lake, \n"},
    {"only a first name", with([](Entry& e) { e.firstName = "Fay"; }), ", Fay\n"},
    {"home then pager: number 1 first", with([](Entry& e) {
         e.lastName = "L";
         e.hppc1 = "0";
         e.area1 = "1";
         e.phone1 = "2";
         e.lata1 = "3";
         // The code is higher than that of number 1, but lines follow the number's place in the
         // entry, not its code.
         e.hppc2 = "3";
         e.area2 = "4";
         e.phone2 = "5";
         e.lata2 = "6";
     }),
     "L, \nHome Phone: (1) 2-3\nPager/Cellular: (4) 5-6\n"},
    {"only number 2 has a type", with([](Entry& e) {
         e.area1 = "111";
         e.phone1 = "222";
         e.lata1 = "3333";
         e.hppc2 = "2";
         e.area2 = "716";
         e.phone2 = "555";
         e.lata2 = "1234";
     }),
     ", \nWork Phone: (716) 555-1234\n"},
    {"codes without a label", with([](Entry& e) {
         // Codes are compared as strings, so "00" is not taken for "0". Without a label the whole
         // number line is left out.
         e.hppc1 = "1";
         e.area1 = "716";
         e.hppc2 = "00";
         e.area2 = "585";
     }),
     ", \n"},
    {"code with a space is not a code", with([](Entry& e) { e.hppc1 = "0 "; }), ", \n"},
    {"labelled number with empty parts", with([](Entry& e) { e.hppc1 = "3"; }), ", \nPager/Cellular: () -\n"},
    {"address lines keep their breaks", with([](Entry& e) { e.address = "Flat 2\n1 Main St"; }),
     ", \nFlat 2\n1 Main St\n"},
    {"city and ZIP, no state", with([](Entry& e) {
         // A city brings ", " after it and a state brings two spaces, whether or not a ZIP
         // follows. That gives "Buffalo, 14222" here and "Buffalo, NY  " when the ZIP is missing.
         e.city = "Buffalo";
         e.zip = "14222";
     }),
     ", \nBuffalo, 14222\n"},
    {"state and ZIP, no city", with([](Entry& e) {
         e.state = "NY";
         e.zip = "14222";
     }),
     ", \nNY  14222\n"},
    {"city without ZIP still ends its line", with([](Entry& e) {
         e.city = "Buffalo";
         e.state = "NY";
         e.hppc1 = "2";
     }),
     ", \nBuffalo, NY  \nWork Phone: () -\n"},
    {"only spaces are a value", with([](Entry& e) {
         // Fields are tested for being empty and are not trimmed, so two spaces as city still make
         // a line.
         e.lastName = " ";
         e.city = "  ";
     }),
     " , \n  , \n"},
};

class EntryTextLayout : public ::testing::TestWithParam<LayoutCase> { };

TEST_P(EntryTextLayout, WithEitherBreak)
{
    const LayoutCase& c = GetParam();
    EXPECT_EQ(entryText(c.entry, QChar(10)), QString::fromUtf8(c.text));
    // Replacing every LF in the expected text would also change those typed into the address,
    // which entryText keeps. Such rows are skipped here and covered by the next test.
    if (!c.entry.address.contains(QChar(10))) {
        EXPECT_EQ(entryText(c.entry, QChar(13)), QString::fromUtf8(c.text).replace(QChar(10), QChar(13)));
    }
}

TEST(EntryText, BreaksTypedIntoTheAddressStayAsTheyAre)
{
    Entry e;
    e.lastName = "L";
    e.address = "Flat 2\n1 Main St";
    EXPECT_EQ(entryText(e, QChar(13)), QString("L, \rFlat 2\n1 Main St\r"));
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryTextLayout, ::testing::ValuesIn(kCases), [](const auto& p) {
    // GoogleTest accepts only letters, digits and underscores in these names, so "nothing at all"
    // becomes nothing_at_all. The cast is needed because isalnum is undefined for negative char
    // values.
    std::string name;
    for (const char ch : std::string(p.param.what))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

TEST(WholeBookText, EachEntryIsFollowedByTwoBreaks)
{
    QString text;
    Entry a;
    a.lastName = "A";
    Entry b;
    b.lastName = "B";
    b.hppc2 = "0";
    appendBookEntry(text, a, QChar(13));
    appendBookEntry(text, b, QChar(13));
    // Three breaks follow each entry: one ends its last line and two come from appendBookEntry.
    // The text grows at its end, so call order is book order.
    EXPECT_EQ(text, QString("A, \r\r\rB, \rHome Phone: () -\r\r\r"));
}

// The match is exact, so " 0" and "02" get an empty label, and entryText then prints no line for
// that number.
TEST(PhoneLabel, OnlyThreeCodesHaveOne)
{
    EXPECT_EQ(phoneLabel("0"), "Home Phone: ");
    EXPECT_EQ(phoneLabel("2"), "Work Phone: ");
    EXPECT_EQ(phoneLabel("3"), "Pager/Cellular: ");
    for (const char* other : {"", "1", "4", " 0", "02", "Home"})
        EXPECT_EQ(phoneLabel(other), "") << other;
}

}  // namespace

#include "engine/patternmatch.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace {

struct MatchCase {
    const char* pattern;
    const char* value;  // UTF-8
    bool expected;
};

void PrintTo(const MatchCase& c, std::ostream* os)
{
    *os << "pattern \"" << c.pattern << "\" value \"" << c.value << "\"";
}

class PatternMatchTable : public testing::TestWithParam<MatchCase> { };

TEST_P(PatternMatchTable, MatchesAsTheSearchDefines)
{
    const MatchCase& c = GetParam();
    const QString value = QString::fromUtf8(c.value);
    const qel::Pattern pattern(QString::fromUtf8(c.pattern));
    EXPECT_EQ(pattern.matches(value), c.expected);
    const std::string utf8(c.value);
    EXPECT_EQ(pattern.matchesUtf8(utf8.data(), utf8.size()), c.expected) << "UTF-8 path";
}

INSTANTIATE_TEST_SUITE_P(WholeValue, PatternMatchTable,
                         testing::Values(MatchCase{"Cedar", "Cedar", true},
                                         MatchCase{"Cedar", "Cedarwood", false},  // nothing is added to the pattern
                                         MatchCase{"Cedar", "Red Cedar", false},
                                         MatchCase{"", "", true},  // empty pattern: empty value only
                                         MatchCase{"", "a", false}, MatchCase{"a", "", false},
                                         MatchCase{"O'Neil", "O'Neil", true},  // quotes are ordinary characters
                                         MatchCase{"'", "''", false},
                                         MatchCase{"!a", "!a", true},  // '!' and ']' mean nothing outside a list
                                         MatchCase{"a]", "a]", true}));

INSTANTIATE_TEST_SUITE_P(Wildcards, PatternMatchTable,
                         testing::Values(MatchCase{"Cedar*", "Cedarwood", true},
                                         MatchCase{"Cedar*", "Cedar", true},  // '*' may stand for nothing
                                         MatchCase{"*", "", true}, MatchCase{"*wood", "Cedarwood", true},
                                         MatchCase{"*wood", "Woodward", false}, MatchCase{"*ar*", "Cedarwood", true},
                                         MatchCase{"a*b*c", "aXbYbZc", true},  // needs a second try of the first star
                                         MatchCase{"a*b*c", "aXbYbZ", false}, MatchCase{"**x", "x", true},
                                         MatchCase{"?", "", false},
                                         MatchCase{"?", "é", true},  // one character, not one byte
                                         MatchCase{"?", "😀", true},  // outside the BMP: still one character
                                         MatchCase{"A?h", "Ash", true}, MatchCase{"A?h", "Ah", false},
                                         MatchCase{"*?", "", false}));

INSTANTIATE_TEST_SUITE_P(Digits, PatternMatchTable,
                         testing::Values(MatchCase{"###", "555", true}, MatchCase{"###", "55", false},
                                         MatchCase{"###", "55a", false}, MatchCase{"#", "٣", false},  // only 0 to 9
                                         MatchCase{"9#*", "90210", true},
                                         MatchCase{"(###) ###-####", "(555) 123-4567", true}));

INSTANTIATE_TEST_SUITE_P(Lists, PatternMatchTable,
                         testing::Values(MatchCase{"[ABC]sh", "Ash", true}, MatchCase{"[ABC]sh", "Dsh", false},
                                         MatchCase{"[!ABC]sh", "Dsh", true}, MatchCase{"[!ABC]sh", "Ash", false},
                                         MatchCase{"[a-c]*", "Birch", true},  // ranges compare folded characters
                                         MatchCase{"[A-C]*", "birch", true}, MatchCase{"[a-c]*", "Dogwood", false},
                                         MatchCase{"[!a-c]*", "Dogwood", true}, MatchCase{"[a-cx-z]", "y", true},
                                         MatchCase{"[-a]", "-", true},  // '-' at either end stands for itself
                                         MatchCase{"[a-]", "-", true},
                                         MatchCase{"[*]", "*", true},  // special characters are literal inside
                                         MatchCase{"[*]", "a", false}, MatchCase{"[?#]", "#", true},
                                         MatchCase{"[?#]", "5", false}, MatchCase{"[[]x", "[x", true},
                                         MatchCase{"[!]", "q", true},  // empty list: nothing in it, anything outside
                                         MatchCase{"[]", "q", false}, MatchCase{"[é]", "É", true}));

INSTANTIATE_TEST_SUITE_P(Case, PatternMatchTable,
                         testing::Values(MatchCase{"cedar", "Cedar", true}, MatchCase{"CEDAR*", "cedarwood", true},
                                         MatchCase{"müller", "MÜLLER", true},
                                         MatchCase{"resume", "résumé", false},  // accents are not case
                                         MatchCase{"ΣΟΦΙΑ", "σοφια", true},
                                         // The first letter decides early; it still folds as the rest does.
                                         MatchCase{"\u212A*", "kilo", true},  // the Kelvin sign folds to k
                                         MatchCase{"Q*", "quinlan", true}, MatchCase{"q*", "Ash", false},
                                         MatchCase{"é*", "e", false}));

// Plain text, text* and *text* are matched on ASCII values without decoding
// them; a value beyond ASCII must still match as the general match has it.
INSTANTIATE_TEST_SUITE_P(AsciiShapes, PatternMatchTable,
                         testing::Values(MatchCase{"*dentist*", "Call the DENTIST at six", true},
                                         MatchCase{"*dentist*", "dentis", false},
                                         MatchCase{"*dentist*", "dentist", true},
                                         MatchCase{"*kilo*", "5 \u212Ailo", true},  // only the general match folds it
                                         MatchCase{"*kilo*", "5 Ki\u0301lo", false},
                                         MatchCase{"*ste*", "Müller Ste", true},  // found before any decoding
                                         MatchCase{"*x*", "Ḿüller", false}, MatchCase{"kilo*", "\u212Ailo", true},
                                         MatchCase{"kilo", "\u212Ailo", true}, MatchCase{"ab", "ab\u0301", false},
                                         MatchCase{"ab", "abc", false}, MatchCase{"ab*", "a", false},
                                         MatchCase{"abc", "ABC", true},
                                         MatchCase{"ab*", "ab\xff", true},  // ill-formed bytes are characters too
                                         MatchCase{"*b*",
                                                   "\xff"
                                                   "b\xfe",
                                                   true}));

// The ASCII shapes read a value sixteen or eight bytes at a time: wherever the text
// sits in a value of any length, in either case, next to characters beyond
// ASCII or cut short, they must say what the general match says.
TEST(PatternMatch, TheAsciiShapesAgreeWithTheGeneralMatchAtEveryOffset)
{
    const char* const patterns[] = {"*dentist*", "*de*", "*d*", "* oak*", "*ki*", "dentist*", "dentist"};
    // Put around and into the text: plain letters, a space, the Kelvin sign
    // (folds to k), an accented letter, a byte that is not UTF-8.
    const char* const fills[] = {"x", " ", "\u212A", "\u00E9", "\xff"};
    const char* const texts[] = {"dentist", "DenTist", "dentis", "dentisT", " oak", " Oak", "ki", "\u212Ai", "de", "d"};
    int compared = 0;
    int matched = 0;
    for (const char* pattern : patterns) {
        const qel::Pattern compiled(QString::fromUtf8(pattern));
        for (const char* text : texts) {
            for (const char* fill : fills) {
                for (int before = 0; before <= 40; ++before) {
                    for (int after : {0, 1, 7, 8, 9, 16, 17}) {
                        std::string value;
                        for (int i = 0; i < before; ++i)
                            value += i % 3 == 2 ? fill : "a";
                        value += text;
                        for (int i = 0; i < after; ++i)
                            value += i == 0 ? fill : "z";
                        const bool general = compiled.matches(QString::fromUtf8(value.data(), int(value.size())));
                        matched += general;
                        ASSERT_EQ(compiled.matchesUtf8(value.data(), value.size()), general)
                            << "pattern \"" << pattern << "\" value \"" << value << "\"";
                        ++compared;
                    }
                }
            }
        }
    }
    EXPECT_EQ(compared, 7 * 10 * 5 * 41 * 7);
    EXPECT_GT(matched, 0);
    EXPECT_LT(matched, compared);
}

TEST(PatternMatch, MalformedPatternsAreRefusedWithAClearMessage)
{
    const struct {
        const char* pattern;
        const char* message;
    } cases[] = {
        {"[abc", "The search pattern has a '[' without a closing ']'."},
        {"Smith[", "The search pattern has a '[' without a closing ']'."},
        {"[!", "The search pattern has a '[' without a closing ']'."},
        {"[z-a]", "The search pattern has a range whose first character comes after its last."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        try {
            qel::Pattern p(QString::fromUtf8(c.pattern));
            ADD_FAILURE() << "accepted";
        } catch (const qel::PatternError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_THROW(qel::matchesPattern("x", "[x"), qel::PatternError);
}

TEST(PatternMatch, IllFormedUtf8IsMatchedCharacterByCharacter)
{
    // Text written by another program may not be valid UTF-8; each bad byte
    // counts as one character.
    const qel::Pattern threeChars("a??");
    const std::string bad = "a\xff\xfe";
    EXPECT_TRUE(threeChars.matchesUtf8(bad.data(), bad.size()));
    const std::string truncated = "a\xc3";  // first byte of a two-byte sequence only
    EXPECT_TRUE(qel::Pattern("a?").matchesUtf8(truncated.data(), truncated.size()));
}

TEST(PatternMatch, ManyStarsOnALongValueFinishStraightAway)
{
    // A backtracking matcher needs on the order of 200^8 steps for this.
    const QString value(200, QLatin1Char('a'));
    EXPECT_FALSE(qel::matchesPattern(value, "*a*a*a*a*a*a*a*a*b"));
    EXPECT_TRUE(qel::matchesPattern(value + "b", "*a*a*a*a*a*a*a*a*b"));
}

}  // namespace

// The dial string, what may be dialled, the command bytes and the reading of
// the modem's replies.
#include "core/dialer/dialstring.h"
#include "core/dialer/modemreply.h"

#include <vector>

#include <gtest/gtest.h>

using namespace qel;

namespace {

// Hands the reads to the reply one by one; returns all that was read.
QByteArray feed(ModemReply& reply, const std::vector<const char*>& reads)
{
    // The return value is what was handed in, not what the reply kept. The two differ once a reply
    // has reached its end.
    QByteArray all;
    for (const char* r : reads) {
        reply.append(r);
        all += r;
    }
    return all;
}

// The outside line comes first, then a comma that is there even when the outside line is empty. An
// area equal to the own one is left out; another one is dialled as 1-area-. So 9 with area 212
// gives "9," + "1-212-" + "555-1234". An empty area also counts as another area when the own one
// is set, hence "1--555-1234".
TEST(DialString, BuiltFromTheOutsideLineAndTheNumber)
{
    const struct {
        const char* ownArea;
        const char* outsideLine;
        const char* area;
        const char* exchange;
        const char* line;
        const char* dialString;
    } cases[] = {
        {"716", "9", "716", "555", "1234", "9,555-1234"},
        {"716", "9", "212", "555", "1234", "9,1-212-555-1234"},
        {"716", "", "212", "555", "1234", ",1-212-555-1234"},
        {"716", "", "", "555", "1234", ",1--555-1234"},
        {"716", "", "716", "555", "1234", ",555-1234"},
        // Compared exactly: a space or a shorter code is another area.
        {"716", "", "716 ", "555", "1234", ",1-716 -555-1234"},
        {"71", "", "716", "555", "1234", ",1-716-555-1234"},
        // Both empty are equal: the number is local.
        {"", "", "", "555", "1234", ",555-1234"},
        {"", "9", "", "", "", "9,-"},
        {"716", "81", "905", "555", "0000", "81,1-905-555-0000"},
        // The prefix is taken as it stands, comma and all.
        {"716", "9,", "716", "555", "1234", "9,,555-1234"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(buildDialString(c.ownArea, c.outsideLine, c.area, c.exchange, c.line), c.dialString)
            << c.ownArea << " / " << c.outsideLine << " / " << c.area;
}

// The outside line is not passed in, so its digits cannot make an empty entry dialable. An area
// counts only when it differs from the own one: with 716 as own area, 212 alone is enough and 716
// alone is not.
TEST(DialString, ANumberToDialHoldsADigitOfTheEntrysOwn)
{
    const struct {
        const char* ownArea;
        const char* area;
        const char* exchange;
        const char* line;
        bool dialable;
    } cases[] = {
        {"716", "", "", "", false},  // ",1---" would go to the modem
        {"716", "716", "", "", false},  // the own area code is left out of the number
        {"716", "   ", " ", "-", false},
        {"716", "ABC", "DEF", "GHIJ", false},
        {"716", "", "", "１２３", false},  // full-width digits are not dialled
        {"716", "212", "", "", true},
        {"716", "", "555", "", true},
        {"716", "", "", "1", true},
        {"", "", "5x", "", true},  // has a digit; what else it holds is checked at the dial
        {"716", "716", "555", "1234", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hasNumberToDial(c.ownArea, c.area, c.exchange, QString::fromUtf8(c.line)), c.dialable)
            << c.area << " / " << c.exchange << " / " << c.line;
}

// The check goes character by character and says nothing about whether a number is there: the
// empty string passes, and hasNumberToDial answers that question.
TEST(DialString, OnlyWhatAModemDialsIsDialable)
{
    for (const char* ok : {"9,555-1234", ",1-212-555-1234", "0123456789", " -(),*#@!", "WPTABCD", "wptabcd",
                           "9W,1 (212) 555-1234", "*70,", ""})
        EXPECT_TRUE(isDialable(QString::fromLatin1(ok))) << ok;
    // A carriage return would end the command line early and leave the rest to be read as a new
    // command. The semicolon is refused too, since dialCommand puts its own at the end.
    for (const char* bad : {"9,555-1234;", "555;ATZ", "555\r", "555\nATH", "555\t1", "E", "o", "K", "x", "+1-212",
                            "555.1234", "555/1234", "\"", "%", "1\x7f"})
        EXPECT_FALSE(isDialable(QString::fromLatin1(bad))) << bad;
    EXPECT_FALSE(isDialable(QString::fromUtf8("555-１２３４")));  // full-width digits
    // A NUL inside a literal would end the const char* in the lists above, so it is appended as a
    // QChar here.
    EXPECT_FALSE(isDialable(QStringLiteral("555") + QChar(0)));
}

// This check is wider than isDialable: "AT&F;DT" passes with its semicolon. The upper edge lies
// between "~" (0x7E), which is accepted, and 0x7F, which is not. An empty command is accepted as
// well.
TEST(DialString, ModemCommandsArePrintableAscii)
{
    for (const char* ok : {"ATDT", "ATH++", "ATH0", "AT&F;DT", "", "~"})
        EXPECT_TRUE(isModemCommand(QString::fromLatin1(ok))) << ok;
    for (const char* bad : {"ATZ\rATDT", "ATH\n", "AT\tDT", "AT\x7f"})
        EXPECT_FALSE(isModemCommand(QString::fromLatin1(bad))) << bad;
    EXPECT_FALSE(isModemCommand(QString::fromUtf8("ATDTé")));
}

// Both functions join their parts without adding spaces. The semicolon after the dial string tells
// a Hayes-style modem to go back to command mode after dialling; commandLine adds only the
// carriage return that makes the modem act.
TEST(DialString, CommandBytes)
{
    EXPECT_EQ(dialCommand("ATDT", "9,555-1234"), QByteArray("ATDT9,555-1234;\r"));
    EXPECT_EQ(dialCommand("ATDP", ",1--555-1234"), QByteArray("ATDP,1--555-1234;\r"));
    EXPECT_EQ(commandLine("ATH++"), QByteArray("ATH++\r"));
    EXPECT_EQ(commandLine(""), QByteArray("\r"));
}

// OK is looked for in all the text gathered so far, with case respected and no line end needed.
// "O" then "K" is found across two reads, even with an empty read between, but "O" then "\r\nK" is
// not, because the break stays in the text.
TEST(ModemReply, OkEndsTheWaitAnywhereAndAcrossReads)
{
    const struct {
        std::vector<const char*> reads;
        ModemReply::State state;
    } cases[] = {
        {{"OK\r\n"}, ModemReply::State::Ok},
        {{"ATDT9,555-1234;\r", "\r\nOK\r\n"}, ModemReply::State::Ok},
        {{"O", "K\r\n"}, ModemReply::State::Ok},
        {{"\r\nO", "", "K"}, ModemReply::State::Ok},
        {{"xxOKxx"}, ModemReply::State::Ok},
        {{"ok\r\n"}, ModemReply::State::Waiting},
        {{"Ok\r\n", "oK\r\n"}, ModemReply::State::Waiting},
        {{"O", "\r\nK"}, ModemReply::State::Waiting},
        {{"CONNECT\r\n", "RING\r\n"}, ModemReply::State::Waiting},
        {{}, ModemReply::State::Waiting},
    };
    for (const auto& c : cases) {
        ModemReply reply;
        const QByteArray all = feed(reply, c.reads);
        EXPECT_EQ(reply.state(), c.state) << all.toStdString();
        // This equality needs rows whose end comes in their last read, as text appended after the
        // end is not kept.
        EXPECT_EQ(reply.text(), all);
    }
}

// Unlike OK, an error counts only when it is the full text of a line closed by a carriage return
// or a line feed. "NO CAR" therefore waits until "RIER\r\n" completes it, and an echoed command on
// an earlier line does no harm.
TEST(ModemReply, FinalErrorsAreWholeLines)
{
    const struct {
        std::vector<const char*> reads;
        ModemReply::State state;
        // The error line without its breaks; empty while waiting and after OK.
        const char* failure;
    } cases[] = {
        {{"\r\nERROR\r\n"}, ModemReply::State::Failed, "ERROR"},
        {{"ATDT9,555-1234;\r\r\nNO DIALTONE\r\n"}, ModemReply::State::Failed, "NO DIALTONE"},
        {{"BUSY\r"}, ModemReply::State::Failed, "BUSY"},
        {{"NO CAR", "RIER\r\n"}, ModemReply::State::Failed, "NO CARRIER"},
        {{"\r\nNO ANSWER\n"}, ModemReply::State::Failed, "NO ANSWER"},
        // Not yet a whole line, or not the whole line.
        {{"\r\nBUSY"}, ModemReply::State::Waiting, ""},
        {{"\r\nNO\r\n"}, ModemReply::State::Waiting, ""},
        {{"\r\nNOT BUSY\r\n"}, ModemReply::State::Waiting, ""},
        {{"\r\nbusy\r\n"}, ModemReply::State::Waiting, ""},
        // Whichever came first decides.
        {{"\r\nBUSY\r\nOK\r\n"}, ModemReply::State::Failed, "BUSY"},
        {{"\r\nOK\r\nBUSY\r\n"}, ModemReply::State::Ok, ""},
        {{"\r\nOK"}, ModemReply::State::Ok, ""},
    };
    for (const auto& c : cases) {
        ModemReply reply;
        const QByteArray all = feed(reply, c.reads);
        EXPECT_EQ(reply.state(), c.state) << all.toStdString();
        EXPECT_EQ(reply.failure(), c.failure) << all.toStdString();
    }
}

// Once an end is reached, further reads change neither state nor text, so one reply object needs
// clear() before it can follow another command.
TEST(ModemReply, KeepsItsEndUntilCleared)
{
    ModemReply reply;
    reply.append("BUSY\r\n");
    // This read is dropped whole: the text below is still "BUSY\r\n", without the OK.
    reply.append("OK\r\n");
    EXPECT_EQ(reply.state(), ModemReply::State::Failed);
    EXPECT_EQ(reply.text(), "BUSY\r\n");
    reply.clear();
    EXPECT_EQ(reply.state(), ModemReply::State::Waiting);
    EXPECT_EQ(reply.text(), "");
    EXPECT_EQ(reply.failure(), "");
    // Reaching Ok here shows that clear() also lifts the block on new reads, not just the old text
    // and failure.
    reply.append("OK");
    EXPECT_EQ(reply.state(), ModemReply::State::Ok);
}

}  // namespace

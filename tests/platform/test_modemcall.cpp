// The modem call without a window: a fake Hayes modem on a real
// pseudo-terminal answers the dial command.
#include "core/dialer/modemcall.h"
#include "platform/serialport.h"
#include "support/fakemodem.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace qel;
using End = ModemCall::End;

namespace {

// In the Hayes command set the closing semicolon returns the modem to command mode after dialing,
// so it can reply OK without waiting for a carrier.
const QByteArray kDial = "ATDT9,555-1234;\r";
const QByteArray kHangUp = "ATH0\r";

// Runs the event loop by hand, since these tests have no exec() to deliver the port's and the
// call's events. The condition is tested once more after the time is up, so a change in the last
// pass still counts.
bool eventually(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class ModemCallTest : public ::testing::Test {
protected:
    test::FakeModem modem;
    SerialPort port;
    ModemCall call{port};
    std::optional<End> end;
    QString failure;
    QByteArray sentWhenEnded;

    ModemCallTest()
    {
        // Copies the modem's bytes at the moment of the signal, so that a test can tell what was
        // sent before the end from what its own hangUp() sends later.
        QObject::connect(&call, &ModemCall::ended, [this](End e, const QString& f) {
            end = e;
            failure = f;
            sentWhenEnded = modem.received();
        });
    }
    bool dial() { return call.dial(modem.slavePath(), 9600, kDial, kHangUp); }
    // Returns all bytes received so far, not just size of them, so surplus bytes fail the caller's
    // comparison; after a timeout the result is short.
    QByteArray modemGot(qsizetype size)
    {
        eventually([&] { return modem.received().size() >= size; });
        return modem.received();
    }
};

TEST_F(ModemCallTest, OkEndsTheWaitAndTheCallerHangsUp)
{
    modem.answerNextCommand("\r\nOK\r\n");
    ASSERT_TRUE(dial());
    EXPECT_TRUE(call.isDialing());
    ASSERT_TRUE(eventually([&] { return end.has_value(); }));
    EXPECT_EQ(*end, End::Answered);
    EXPECT_FALSE(call.isDialing());
    EXPECT_EQ(call.reply(), kDial + "\r\nOK\r\n");  // the echo, then the answer
    EXPECT_EQ(sentWhenEnded, kDial);  // no hang-up before the caller's
    call.hangUp();
    EXPECT_EQ(modemGot(kDial.size() + kHangUp.size()), kDial + kHangUp);
}

TEST_F(ModemCallTest, ErrorRepliesEndTheWaitAsRefused)
{
    QByteArray sent;
    for (const char* error : {"ERROR", "NO DIALTONE", "BUSY", "NO CARRIER", "NO ANSWER"}) {
        // Without the reset, the previous round's value would satisfy the wait at once.
        end.reset();
        modem.answerNextCommand(QByteArray("\r\n") + error + "\r\n");
        ASSERT_TRUE(dial()) << error;
        ASSERT_TRUE(eventually([&] { return end.has_value(); })) << error;
        EXPECT_EQ(*end, End::Refused);
        EXPECT_EQ(failure, error);
        call.hangUp();
        // The modem has had the hang-up before it is given the next answer.
        sent += kDial + kHangUp;
        // received() accumulates over the rounds: 16 bytes of dialing and 5 of hanging up make 21
        // after the first error and 42 after the second.
        ASSERT_EQ(modemGot(sent.size()), sent) << error;
    }
}

TEST_F(ModemCallTest, SilenceEndsAtTheLimitAndACancelAtOnce)
{
    call.setReplyLimit(200);
    ASSERT_TRUE(dial());
    EXPECT_FALSE(dial());  // one call at a time
    ASSERT_TRUE(eventually([&] { return end.has_value(); }));
    EXPECT_EQ(*end, End::NoAnswer);
    call.hangUp();

    end.reset();
    call.setReplyLimit(ModemCall::kReplyLimitMs);
    ASSERT_TRUE(dial());
    call.cancel();
    // No events are processed in between, so cancel() must report the end before it returns.
    EXPECT_EQ(end, End::Cancelled);
    call.hangUp();
    EXPECT_EQ(modemGot(2 * (kDial.size() + kHangUp.size())), kDial + kHangUp + kDial + kHangUp);
}

TEST_F(ModemCallTest, AMissingPortSendsNothingAndAnUnpluggedModemEndsTheWait)
{
    EXPECT_FALSE(call.dial("/nonexistent/ttyQel", 9600, kDial, kHangUp));
    EXPECT_FALSE(call.dial(QString(), 9600, kDial, kHangUp));
    EXPECT_FALSE(call.isDialing());

    ASSERT_TRUE(dial());
    // Waiting for the whole command puts the unplugging after the dialing, and the exact match
    // shows that the two failed attempts sent nothing.
    ASSERT_EQ(modemGot(kDial.size()), kDial);
    modem.unplug();
    ASSERT_TRUE(eventually([&] { return end.has_value(); }));
    EXPECT_EQ(*end, End::Lost);
}

}  // namespace

// The modem's replies as they arrive: the first byte is the size of each
// read (0 means one read), the rest is what the modem sends. However the
// bytes are cut into reads, the outcome must be the one the whole reply gives
// when read in one piece by a plain scan.
#include "core/dialer/modemreply.h"
#include "fuzz/fuzzinput.h"

namespace {

const char* const kFinalErrors[] = {"ERROR", "NO DIALTONE", "BUSY", "NO CARRIER", "NO ANSWER"};

// "OK" anywhere decides, unless a whole line before it was a final error.
qel::ModemReply::State plainScan(const QByteArray& text, QString& failure)
{
    const qsizetype ok = text.indexOf("OK");
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != '\r' && text.at(i) != '\n')
            continue;
        if (ok >= 0 && ok < i)
            break;
        const QByteArray line = text.mid(start, i - start).trimmed();
        for (const char* error : kFinalErrors)
            if (line == error) {
                failure = QString::fromLatin1(line);
                return qel::ModemReply::State::Failed;
            }
        start = i + 1;
    }
    return ok >= 0 ? qel::ModemReply::State::Ok : qel::ModemReply::State::Waiting;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype readSize = data[0] == 0 ? static_cast<qsizetype>(size) : data[0];
    const QByteArray sent(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    qel::ModemReply reply;
    for (qsizetype at = 0; at < sent.size(); at += readSize)
        reply.append(sent.mid(at, readSize));

    QString failure;
    const qel::ModemReply::State expected = plainScan(sent, failure);
    qel::fuzz::require(reply.state() == expected, "the outcome does not depend on how the reply was cut");
    qel::fuzz::require(reply.failure() == failure, "the same error reply is named");
    qel::fuzz::require(sent.startsWith(reply.text()), "the reply text is what was received");
    if (expected == qel::ModemReply::State::Waiting)
        qel::fuzz::require(reply.text() == sent, "nothing is dropped while waiting");

    reply.clear();
    qel::fuzz::require(reply.state() == qel::ModemReply::State::Waiting && reply.text().isEmpty(),
                       "a cleared reply waits again");
    return 0;
}

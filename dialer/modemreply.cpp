#include "dialer/modemreply.h"

namespace qel {

namespace {

// Replies after which the modem will not say "OK" for this command.
const char* const kFinalErrors[] = {"ERROR", "NO DIALTONE", "BUSY", "NO CARRIER", "NO ANSWER"};

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

}  // namespace

void ModemReply::clear()
{
    text_.clear();
    state_ = State::Waiting;
    failure_.clear();
}

void ModemReply::append(const QByteArray& bytes)
{
    if (state_ != State::Waiting)
        return;
    text_ += bytes;
    // "OK" counts anywhere, also split over reads; case matters.
    const qsizetype ok = text_.indexOf("OK");
    // An error reply counts only as a whole line, so a half-received line is
    // never taken for another one.
    qsizetype start = 0;
    for (qsizetype i = 0; i < text_.size(); ++i) {
        if (!isLineEnd(text_.at(i)))
            continue;
        if (ok >= 0 && ok < i)
            break;
        const QByteArray line = text_.mid(start, i - start).trimmed();
        for (const char* error : kFinalErrors)
            if (line == error) {
                state_ = State::Failed;
                failure_ = QString::fromLatin1(line);
                return;
            }
        start = i + 1;
    }
    if (ok >= 0)
        state_ = State::Ok;
}

}  // namespace qel

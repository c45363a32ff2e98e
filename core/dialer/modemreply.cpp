#include "core/dialer/modemreply.h"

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
    scanned_ = 0;
    lineStart_ = 0;
}

void ModemReply::append(const QByteArray& bytes)
{
    if (state_ != State::Waiting)
        return;
    // Each read looks only at what is new (and the byte before it, for an
    // "OK" split over two reads), so a long reply arriving a byte at a time
    // costs no more than one read of it.
    const qsizetype before = text_.size();
    text_ += bytes;
    // "OK" counts anywhere, also split over reads; case matters.
    const qsizetype ok = text_.indexOf("OK", before > 0 ? before - 1 : 0);
    // An error reply counts only as a whole line, so a half-received line is
    // never taken for another one.
    for (qsizetype i = scanned_; i < text_.size(); ++i) {
        if (!isLineEnd(text_.at(i)))
            continue;
        if (ok >= 0 && ok < i)
            break;
        const QByteArray line = text_.mid(lineStart_, i - lineStart_).trimmed();
        for (const char* error : kFinalErrors)
            if (line == error) {
                state_ = State::Failed;
                failure_ = QString::fromLatin1(line);
                return;
            }
        lineStart_ = i + 1;
    }
    scanned_ = text_.size();
    if (ok >= 0)
        state_ = State::Ok;
}

}  // namespace qel

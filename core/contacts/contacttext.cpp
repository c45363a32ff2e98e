/*
 * Turns a device's bytes into text held in one buffer that grows at the end and is dropped from
 * the front. The first 4096 bytes are sampled to find the encoding, then pass through the same
 * steps as later pieces: UTF-16 is decoded to UTF-8, other bytes are kept as they are and only
 * checked for being UTF-8. One of the two open calls comes first and fills the head; after it a
 * reader alternates between using the held text, dropping it and asking for more. A failure ends
 * the reading, and its words stay for the caller.
 */
#include "core/contacts/contacttext.h"

#include <QBuffer>
#include <QByteArrayView>
#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace qel {

namespace {

// What tells the encoding: the marks, and a sample of zero bytes.
constexpr qsizetype kSampleBytes = 4096;

// False past the end, so a negated test also holds there; callers that negate it check the size
// first.
bool isZeroAt(const QByteArray& data, qsizetype i)
{
    return i < data.size() && data[i] == '\0';
}

// How many bytes at the end of text start a UTF-8 sequence that the next
// piece finishes.
qsizetype unfinishedUtf8(const char* text, qsizetype size)
{
    // Three bytes back are enough, since a sequence has at most four. For a piece ending in E2 82,
    // 82 is passed over and E2 promises 3 bytes with 2 present, so 2 is returned.
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, size); ++back) {
        const auto c = static_cast<unsigned char>(text[size - back]);
        if ((c & 0xC0) == 0x80)
            continue;  // a continuation byte: its lead is further back
        const qsizetype length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

}  // namespace

struct ContactText::Wide {
    // The flag keeps a byte order mark as a character, so a marked UTF-16 file starts with EF BB
    // BF once decoded, as a marked UTF-8 file does.
    explicit Wide(QStringDecoder::Encoding encoding) : decoder(encoding, QStringDecoder::Flag::ConvertInitialBom) { }
    QStringDecoder decoder;
    QString pending;  // a high surrogate whose low one is in the next piece
    qint64 bytes = 0;
};

ContactText::ContactText(QIODevice& device, qint64 total, qsizetype chunkBytes, qsizetype headBytes)
    : device_(&device),
      total_(total),
      chunk_(std::max<qsizetype>(chunkBytes, 1)),
      head_(headBytes)
{
}

// The size of a piece is at least 1 here too: a read of no bytes would pass for the end of the
// device.
ContactText::ContactText(const QByteArray& bytes, qsizetype chunkBytes, qsizetype headBytes)
    : owned_(std::make_unique<QBuffer>()),
      device_(owned_.get()),
      total_(bytes.size()),
      chunk_(std::max<qsizetype>(chunkBytes, 1)),
      head_(headBytes)
{
    auto* buffer = static_cast<QBuffer*>(owned_.get());
    // The data is set before opening, because an open QBuffer ignores setData.
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
}

ContactText::~ContactText() = default;

bool ContactText::readSample()
{
    // A device may give fewer bytes than asked, so the loop goes on until the sample is full or a
    // read returns 0.
    while (raw_.size() < kSampleBytes) {
        const qsizetype had = raw_.size();
        raw_.resize(kSampleBytes);
        const qint64 got = device_->read(raw_.data() + had, kSampleBytes - had);
        raw_.resize(had + static_cast<qsizetype>(std::max<qint64>(got, 0)));
        if (got < 0) {
            failure_ = device_->errorString() + QLatin1Char('.');
            return false;
        }
        if (got == 0) {
            deviceEnded_ = true;
            break;
        }
        read_ += got;
    }
    return true;
}

bool ContactText::open()
{
    // The head as it is in the file, for its encoding.
    if (!readSample())
        return false;
    const QByteArray& data = raw_;
    const auto starts = [&data](const char* bom, qsizetype n) { return data.startsWith(QByteArrayView(bom, n)); };
    // UTF-32 is tested before UTF-16 because its little-endian mark, FF FE 00 00, begins with that
    // of UTF-16. Without a mark, one zero-free byte among the first four tells it, as in 41 00 00
    // 00.
    if (starts("\xFF\xFE\0\0", 4) || starts("\0\0\xFE\xFF", 4)
        || (data.size() >= 4 && !isZeroAt(data, 0) && isZeroAt(data, 1) && isZeroAt(data, 2) && isZeroAt(data, 3))
        || (data.size() >= 4 && isZeroAt(data, 0) && isZeroAt(data, 1) && isZeroAt(data, 2) && !isZeroAt(data, 3))) {
        failure_ = QStringLiteral("it is in UTF-32, which an import does not read; save it as UTF-8 or UTF-16.");
        return false;
    }
    if (starts("+/v", 3)) {
        failure_ = QStringLiteral("it is in UTF-7, which an import does not read; save it as UTF-8 or UTF-16.");
        return false;
    }
    std::optional<QStringDecoder::Encoding> wide;
    if (starts("\xFF\xFE", 2))
        wide = QStringDecoder::Utf16LE;
    else if (starts("\xFE\xFF", 2))
        wide = QStringDecoder::Utf16BE;
    else {
        // Without a mark, UTF-16 of mostly Latin text has a zero byte in
        // every other place.
        const qsizetype sample = data.size() & ~qsizetype(1);
        qsizetype evenZeros = 0;
        qsizetype oddZeros = 0;
        for (qsizetype i = 0; i < sample; i += 2) {
            evenZeros += data[i] == '\0' ? 1 : 0;
            oddZeros += data[i + 1] == '\0' ? 1 : 0;
        }
        const qsizetype pairs = sample / 2;
        // "Name,Tel" in little-endian UTF-16 is 8 pairs with 8 odd zeros and no even ones: 16 > 8,
        // so it is taken as such. One zero on the other side rules the guess out.
        if (pairs >= 4 && oddZeros * 2 > pairs && evenZeros == 0)
            wide = QStringDecoder::Utf16LE;
        else if (pairs >= 4 && evenZeros * 2 > pairs && oddZeros == 0)
            wide = QStringDecoder::Utf16BE;
    }
    if (wide)
        wide_ = std::make_unique<Wide>(*wide);
    return readHead();
}

bool ContactText::openAsIs()
{
    // With no decoder set, even UTF-16 bytes reach the buffer undecoded; the UTF-8 check still
    // runs.
    return readSample() && readHead();
}

bool ContactText::readHead()
{
    // Room once for the head and a piece, or for all of a smaller file.
    qint64 room = qint64(head_) + chunk_;
    if (total_ > 0)
        room = std::min(room, total_ + 1);
    buffer_.reserve(static_cast<qsizetype>(room));
    // The head is measured in decoded bytes, so plain ASCII in UTF-16 takes about twice as many
    // bytes of the file to fill it.
    while (!ended_ && buffer_.size() < head_)
        if (!readPiece(std::min(chunk_, head_ - buffer_.size())))
            break;
    return failure_.isEmpty();
}

bool ContactText::more()
{
    if (ended_)
        return false;
    // Dropped text leaves the buffer only here, which keeps what is held to the unread rest and
    // one new piece.
    if (start_ > 0) {
        buffer_.remove(0, start_);
        start_ = 0;
    }
    return readPiece(chunk_);
}

bool ContactText::readPiece(qsizetype bytes)
{
    // The sample first, in pieces like the rest.
    if (rawPos_ < raw_.size()) {
        // These bytes were counted when the sample was read, so the count of bytes read is left
        // alone. The result is true even if they are the last: the next call for more finds the
        // end.
        const qsizetype n = std::min(bytes, raw_.size() - rawPos_);
        rawPos_ += n;
        ended_ = deviceEnded_ && rawPos_ == raw_.size();
        append(raw_.constData() + rawPos_ - n, n, ended_);
        if (rawPos_ == raw_.size())
            raw_ = QByteArray();
        if (!failure_.isEmpty()) {
            ended_ = true;
            return false;
        }
        return true;
    }
    qint64 got = 0;
    if (!deviceEnded_) {
        piece_.resize(bytes);
        got = device_->read(piece_.data(), bytes);
        if (got < 0) {
            failure_ = device_->errorString() + QLatin1Char('.');
            ended_ = true;
            return false;
        }
        read_ += got;
    }
    ended_ = deviceEnded_ = got == 0;
    // At the end this runs with no bytes, so that a character still waiting for its rest is
    // judged.
    append(piece_.constData(), static_cast<qsizetype>(got), ended_);
    if (!failure_.isEmpty()) {
        ended_ = true;
        return false;
    }
    return got > 0;
}

void ContactText::append(const char* raw, qsizetype n, bool last)
{
    if (!wide_) {
        buffer_.append(raw, n);
        checkUtf8(raw, n, last);
        return;
    }
    Wide& w = *wide_;
    w.bytes += n;
    QString text = w.pending + w.decoder(QByteArrayView(raw, n));
    w.pending.clear();
    // In the last piece a lone high surrogate is not held back, so the loop below finds it and
    // fails.
    if (!last && !text.isEmpty() && text.back().isHighSurrogate()) {
        w.pending = text.back();
        text.chop(1);
    }
    // Half a surrogate pair is no character, whatever the decoder lets pass;
    // nor is half a unit at the end.
    bool broken = w.decoder.hasError() || (last && (w.bytes % 2) != 0);
    for (qsizetype i = 0; i < text.size() && !broken; ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate() || text[i] == QChar::ReplacementCharacter)
            broken = true;
    }
    if (broken) {
        failure_ = QStringLiteral("it looks like UTF-16 but is not valid UTF-16.");
        return;
    }
    buffer_ += text.toUtf8();
}

void ContactText::checkUtf8(const char* text, qsizetype n, bool last)
{
    // Once a piece has failed the check, the answer stays false for the whole file.
    if (!utf8_)
        return;
    qsizetype from = 0;
    // A character the last piece began.
    if (!unfinished_.isEmpty()) {
        const auto lead = static_cast<unsigned char>(unfinished_[0]);
        const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        while (unfinished_.size() < length && from < n)
            unfinished_ += text[from++];
        // Pieces can be as small as one byte, so a character may need several of them. At the end
        // of the file it is judged incomplete, and fails.
        if (unfinished_.size() < length && !last)
            return;
        utf8_ = QByteArrayView(unfinished_).isValidUtf8();
        unfinished_.clear();
        if (!utf8_)
            return;
    }
    const qsizetype held = last ? 0 : unfinishedUtf8(text + from, n - from);
    utf8_ = QByteArrayView(text + from, n - from - held).isValidUtf8();
    unfinished_ = QByteArray(text + n - held, held);
}

}  // namespace qel

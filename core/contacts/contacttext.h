// The text of a contacts file as the readers take it, read in pieces: UTF-8
// (or the code page the file is in), whatever the file's encoding. Only the
// head of the file is held before reading starts, so a file of any size is
// read in the same memory.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;

namespace qel {

class ContactText {
public:
    // The pieces the device is read in.
    static constexpr qsizetype kChunkBytes = qsizetype(1) << 20;
    // What is read before the readers start: the encoding, the kind of line
    // end and the format are told by it, and a file no longer than it is
    // judged whole.
    static constexpr qsizetype kHeadBytes = qsizetype(8) << 20;

    // device must be open and outlive the text; total is its size in bytes
    // when known, else 0.
    ContactText(QIODevice& device, qint64 total, qsizetype chunkBytes = kChunkBytes,
                qsizetype headBytes = kHeadBytes);
    // Bytes held already, as from a file.
    explicit ContactText(const QByteArray& bytes, qsizetype chunkBytes = kChunkBytes,
                         qsizetype headBytes = kHeadBytes);
    ~ContactText();
    ContactText(const ContactText&) = delete;
    ContactText& operator=(const ContactText&) = delete;

    // Reads the head; false, with the failure, for a file in an encoding no
    // import reads (UTF-32, UTF-7), or one that cannot be read.
    bool open();
    // Reads the head, taking the bytes as they are.
    bool openAsIs();

    // The text held and not yet dropped. Reading more may move it.
    const char* data() const { return buffer_.constData() + start_; }
    qsizetype size() const { return buffer_.size() - start_; }
    // The first n bytes held are done with.
    void drop(qsizetype n) { start_ += n; }
    // Reads the next piece onto what is held; false when there was none
    // (the end of the file), or it failed (then failure() says why).
    bool more();

    // Why reading stopped short: the device failed, or text that looked
    // like UTF-16 is not. In the words of an import's "Cannot read FILE: ".
    const QString& failure() const { return failure_; }
    // Whether every byte read so far is UTF-8. Text decoded from UTF-16 is.
    bool isUtf8() const { return utf8_; }
    // The bytes of the file read, and its size (0 when not known).
    qint64 bytesRead() const { return read_; }
    qint64 total() const { return total_; }

private:
    bool readSample();
    bool readHead();
    bool readPiece(qsizetype bytes);
    void append(const char* raw, qsizetype n, bool last);
    void checkUtf8(const char* text, qsizetype n, bool last);

    std::unique_ptr<QIODevice> owned_;
    QIODevice* device_;
    qint64 total_ = 0;
    qsizetype chunk_;
    qsizetype head_;
    QByteArray buffer_;
    qsizetype start_ = 0;
    QByteArray unfinished_;  // the start of a UTF-8 character the next piece ends
    QByteArray raw_;  // the sample the encoding is told by, until it is read
    qsizetype rawPos_ = 0;
    QByteArray piece_;
    struct Wide;
    std::unique_ptr<Wide> wide_;  // the decoder of UTF-16, when the file is in it
    qint64 read_ = 0;
    bool ended_ = false;
    bool deviceEnded_ = false;
    bool utf8_ = true;
    QString failure_;
};

}  // namespace qel

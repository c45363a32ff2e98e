// Cuts a fuzzer's input into pieces: texts that end at a zero byte, so that
// seeds stay readable files.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace qel::fuzz {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(reinterpret_cast<const char*>(data)), size_(size) { }

    // The bytes up to the next zero byte (or the end), the zero skipped.
    QByteArray nextBytes()
    {
        std::size_t end = pos_;
        while (end < size_ && data_[end] != '\0')
            ++end;
        QByteArray piece(data_ + pos_, static_cast<qsizetype>(end - pos_));
        pos_ = end < size_ ? end + 1 : end;
        return piece;
    }
    QString nextText() { return QString::fromUtf8(nextBytes()); }
    // Everything not taken yet.
    QByteArray rest()
    {
        QByteArray piece(data_ + pos_, static_cast<qsizetype>(size_ - pos_));
        pos_ = size_;
        return piece;
    }
    bool atEnd() const { return pos_ >= size_; }

private:
    const char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// A broken property: report it the way a sanitizer does, with a crash that
// libFuzzer keeps as a reproducer.
[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

inline void require(bool holds, const char* what)
{
    if (!holds)
        fail(what);
}

// True when the bytes are well-formed UTF-8 (they come back from a QString
// unchanged).
inline bool isUtf8(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

}  // namespace qel::fuzz

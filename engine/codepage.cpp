#include "engine/codepage.h"

#include <unicode/ucnv.h>

#include <memory>
#include <utility>

namespace qel {

namespace {

struct CloseConverter {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, CloseConverter>;

Converter openCp1252()
{
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open("windows-1252", &status));
    if (U_FAILURE(status))
        converter.reset();
    return converter;
}

std::optional<QString> decode(UConverter* converter, const QByteArray& bytes)
{
    // A character takes at least one byte; UTF-16 holds each in at most two
    // units.
    QString text(bytes.size() * 2 + 1, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(converter, reinterpret_cast<UChar*>(text.data()), int32_t(text.size()),
                                         bytes.constData(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    text.truncate(length);
    return text;
}

}  // namespace

QString fromCp1252(const QByteArray& bytes)
{
    Converter converter = openCp1252();
    if (!converter || bytes.isEmpty())
        return QString::fromLatin1(bytes);
    std::optional<QString> text = decode(converter.get(), bytes);
    return text ? std::move(*text) : QString::fromLatin1(bytes);
}

std::optional<QByteArray> toCp1252(const QString& text)
{
    Converter converter = openCp1252();
    if (!converter)
        return std::nullopt;
    if (text.isEmpty())
        return QByteArray();
    // A character the code page lacks is an error, not a silent '?'.
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    QByteArray bytes(text.size() * 2 + 1, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_fromUChars(converter.get(), bytes.data(), int32_t(bytes.size()),
                        reinterpret_cast<const UChar*>(text.constData()), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    bytes.truncate(length);
    // ICU drops default-ignorable characters (U+200B, U+FEFF, ...) without
    // calling the callback: only text that reads back the same is written.
    if (fromCp1252(bytes) != text)
        return std::nullopt;
    return bytes;
}

std::optional<QString> fromCharset(const QByteArray& bytes, const QByteArray& charset)
{
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(charset.constData(), &status));
    if (U_FAILURE(status) || !converter)
        return std::nullopt;
    if (bytes.isEmpty())
        return QString(QLatin1String(""));
    // Bytes that are not text in the set are an error, not a silent U+FFFD.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    return decode(converter.get(), bytes);
}

}  // namespace qel

// Code page 1252 both ways: every byte string reads as text that writes back
// to the same bytes, and text that can be written reads back unchanged.
#include "engine/codepage.h"
#include "fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const QString read = qel::fromCp1252(bytes);
    const std::optional<QByteArray> written = qel::toCp1252(read);
    qel::fuzz::require(written.has_value(), "what was read can be written");
    qel::fuzz::require(*written == bytes, "bytes read and written again are the same");

    const QString text = QString::fromUtf8(bytes);
    if (const std::optional<QByteArray> encoded = qel::toCp1252(text))
        qel::fuzz::require(qel::fromCp1252(*encoded) == text, "written text reads back the same");
    return 0;
}

// The books' collating order: sort keys compared with memcmp must order two
// texts exactly as the collator compares them, whatever is in the key
// buffer already.
#include "engine/collation.h"
#include "fuzz/fuzzinput.h"

namespace {

int sign(int v)
{
    return (v > 0) - (v < 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const qel::Collator collator;
    qel::fuzz::Input input(data, size);
    const QString a = input.nextText();
    const QString b = input.nextText();
    const QByteArray a8 = a.toUtf8();
    const QByteArray b8 = b.toUtf8();

    std::vector<unsigned char> keys(static_cast<std::size_t>(size % 7), 0xAB);
    const std::size_t aStart = keys.size();
    const std::size_t aLength =
        collator.appendSortKey(reinterpret_cast<const char16_t*>(a.utf16()), static_cast<int>(a.size()), keys);
    const std::size_t bStart = keys.size();
    const std::size_t bLength =
        collator.appendSortKey(reinterpret_cast<const char16_t*>(b.utf16()), static_cast<int>(b.size()), keys);
    qel::fuzz::require(keys.size() == bStart + bLength && bStart == aStart + aLength, "keys are appended whole");

    const int byKeys = sign(qel::compareSortKeys(keys.data() + aStart, aLength, keys.data() + bStart, bLength));
    const int byCollator = sign(
        collator.compareUtf8(a8.constData(), static_cast<int>(a8.size()), b8.constData(), static_cast<int>(b8.size())));
    qel::fuzz::require(byKeys == byCollator, "sort keys order texts as the collator does");
    const int reverse = sign(
        collator.compareUtf8(b8.constData(), static_cast<int>(b8.size()), a8.constData(), static_cast<int>(a8.size())));
    qel::fuzz::require(reverse == -byCollator, "the order is antisymmetric");

    // Raw bytes as another program may have stored them: no crash.
    const QByteArray raw(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    collator.compareUtf8(raw.constData(), static_cast<int>(raw.size()), a8.constData(), static_cast<int>(a8.size()));
    return 0;
}

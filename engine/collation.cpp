#include "engine/collation.h"

#include "engine/engineerror.h"

#include <sqlite3.h>
#include <unicode/ucol.h>

namespace qel {

const char* const kCollationName = "qel_english";

Collator::Collator()
{
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open("en", &status);
    if (U_FAILURE(status) || collator_ == nullptr) {
        if (collator_ != nullptr)
            ucol_close(collator_);
        collator_ = nullptr;
        throw EngineError(EngineFailure::Other, 0,
                          QStringLiteral("The English collating order is not available: %1.")
                              .arg(QString::fromLatin1(u_errorName(status))));
    }
    ucol_setStrength(collator_, UCOL_SECONDARY);
}

Collator::~Collator()
{
    ucol_close(collator_);
}

int Collator::compareUtf8(const char* a, int aLength, const char* b, int bLength) const
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(collator_, a, aLength, b, bLength, &status);
    if (U_FAILURE(status))  // only for lengths ICU cannot take; fall back to byte order
        return compareSortKeys(reinterpret_cast<const unsigned char*>(a), static_cast<std::size_t>(aLength),
                               reinterpret_cast<const unsigned char*>(b), static_cast<std::size_t>(bLength));
    return static_cast<int>(r);
}

std::size_t Collator::appendSortKey(const char16_t* text, int length, std::vector<unsigned char>& out) const
{
    // Most keys of names are short: try a small window first and ask again
    // with the exact size only for long ones.
    constexpr int kFirstTry = 48;
    const std::size_t start = out.size();
    out.resize(start + kFirstTry);
    int32_t needed =
        ucol_getSortKey(collator_, reinterpret_cast<const UChar*>(text), length, out.data() + start, kFirstTry);
    if (needed > kFirstTry) {
        out.resize(start + static_cast<std::size_t>(needed));
        needed = ucol_getSortKey(collator_, reinterpret_cast<const UChar*>(text), length, out.data() + start, needed);
    }
    // ICU ends every key with a zero byte, which memcmp order does not need.
    const std::size_t keyLength = needed > 0 ? static_cast<std::size_t>(needed) - 1 : 0;
    out.resize(start + keyLength);
    return keyLength;
}

namespace {

int compareCallback(void* context, int aLength, const void* a, int bLength, const void* b)
{
    return static_cast<const Collator*>(context)->compareUtf8(static_cast<const char*>(a), aLength,
                                                              static_cast<const char*>(b), bLength);
}

void destroyCallback(void* context)
{
    delete static_cast<Collator*>(context);
}

}  // namespace

void registerCollation(sqlite3* db)
{
    // Each connection gets a collator of its own; SQLite deletes it with the
    // connection.
    auto* collator = new Collator;
    const int rc =
        sqlite3_create_collation_v2(db, kCollationName, SQLITE_UTF8, collator, compareCallback, destroyCallback);
    if (rc != SQLITE_OK) {
        // SQLite calls the destructor only when registration succeeded.
        delete collator;
        throw EngineError(EngineFailure::Other, rc, QString::fromUtf8(sqlite3_errmsg(db)));
    }
}

}  // namespace qel

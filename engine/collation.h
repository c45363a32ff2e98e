// The books' collating order: English at secondary strength, so case is
// ignored and accents are kept ("cedar" ties with "Cedar", "resume" sorts
// before "résumé").
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

struct UCollator;
struct sqlite3;

namespace qel {

class Collator {
public:
    // Throws EngineError(Other) when ICU cannot provide the collator.
    Collator();
    ~Collator();
    Collator(const Collator&) = delete;
    Collator& operator=(const Collator&) = delete;

    // <0, 0, >0 like strcmp.
    int compareUtf8(const char* a, int aLength, const char* b, int bLength) const;

    // Appends the sort key of UTF-16 text to out and returns its length.
    // Keys compare with memcmp (a shorter key that is a prefix of a longer
    // one sorts first) exactly as the texts compare.
    std::size_t appendSortKey(const char16_t* text, int length, std::vector<unsigned char>& out) const;

private:
    UCollator* collator_ = nullptr;
};

// Name under which the order is known in SQL (COLLATE qel_english).
extern const char* const kCollationName;

// Makes the order available to SQL on one connection. Registered as a UTF-8
// collation: SQLite stores the books' text as UTF-8, and a UTF-16 collation
// would convert both operands on every comparison. Throws EngineError(Other).
void registerCollation(sqlite3* db);

// memcmp order of two sort keys.
inline int compareSortKeys(const unsigned char* a, std::size_t aLength, const unsigned char* b, std::size_t bLength)
{
    const int c = std::memcmp(a, b, aLength < bLength ? aLength : bLength);
    if (c != 0)
        return c;
    return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
}

}  // namespace qel

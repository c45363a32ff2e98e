/*
 * Gives each added value the number of a sort key, then finds the collated order by sorting the
 * keys, not the values, and counting how many values fall under each rank. While repeats are
 * looked for, a hash table over the raw bytes lets a value seen before reuse its key. For a new
 * value add() calls findRepeat, remember and newKey in that order, and they share the pending hash
 * and the next key number. At the end sortAlong() runs buckets, releaseKeys and takeValues; the
 * last two give up storage, so nothing can be added afterwards.
 */
#include "engine/collatedorder.h"

#include "engine/engineerror.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>

namespace qel {

namespace {

constexpr std::uint32_t kMaxIndex = std::numeric_limits<std::uint32_t>::max();

// How often, in values, the share of repeats is looked at, and the share of
// distinct values above which keying each value outright is cheaper.
constexpr std::size_t kCheckEvery = 4096;
constexpr double kMostlyDistinct = 0.5;

[[noreturn]] void tooLarge()
{
    throw EngineError(EngineFailure::Other, 0, QStringLiteral("The book is too large to sort."));
}

// Eight bytes of a key from offset on, as a number that orders like the
// bytes. Keys hold no zero byte, so padding a short key with zeros keeps it
// before every longer key it begins.
std::uint64_t keyWord(const unsigned char* key, std::size_t length, std::size_t offset)
{
    std::uint64_t word = 0;
    // The first byte lands highest: a key of the two bytes 2A 30 gives 0x2A30000000000000 at
    // offset 0, and 0 at offset 8.
    for (std::size_t i = offset; i < offset + 8; ++i)
        word = (word << 8) | (i < length ? key[i] : 0u);
    return word;
}

}  // namespace

// The collator is held by reference and must outlive the order. The slot count has to stay a power
// of two, because probes wrap by masking with size - 1.
CollatedOrder::CollatedOrder(const Collator& collator) : collator_(collator), slots_(1024)
{
}

CollatedOrder::~CollatedOrder() = default;

// Swapping with an empty vector frees the memory, which clear() would keep. Keys already made
// stay, so the numbers in rowKeys_ remain valid; later equal values may get separate keys, which
// buckets() puts under one rank.
void CollatedOrder::giveUpRepeats()
{
    lookForRepeats_ = false;
    std::vector<char>().swap(valueBytes_);
    std::vector<std::uint32_t>().swap(valueStarts_);
    std::vector<Slot>().swap(slots_);
}

bool CollatedOrder::findRepeat(const char* bytes, std::size_t length, std::uint32_t& key)
{
    // With 4096 values added, 2049 keys end the search for repeats and 2048 let it go on.
    if (rowKeys_.size() % kCheckEvery == 0 && rowKeys_.size() > 0
        && static_cast<double>(keyStarts_.size() - 1) > kMostlyDistinct * static_cast<double>(rowKeys_.size())) {
        // Repeats are rare: stop paying for the table.
        giveUpRepeats();
        return false;
    }
    // Kept for remember(), which relies on it and so must be called next, for the same bytes.
    pendingHash_ = std::hash<std::string_view>{}(std::string_view(bytes, length));
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = pendingHash_ & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (!s.used)
            return false;
        // Different values can share a hash, so the bytes decide. An empty value skips memcmp,
        // which must not be given a null pointer even for no bytes.
        if (s.hash == pendingHash_ && s.length == length
            && (length == 0 || std::memcmp(valueBytes_.data() + s.start, bytes, length) == 0)) {
            key = s.key;
            return true;
        }
    }
}

void CollatedOrder::remember(const char* bytes, std::size_t length, std::uint32_t key)
{
    if (valueBytes_.size() + length > kMaxIndex) {
        // The table cannot index more values; keying every value still works.
        giveUpRepeats();
        return;
    }
    // At least half the slots stay free, so every probe loop meets an unused one and ends: with
    // 1024 slots, the 513th distinct value doubles the table. The mask is taken after this, as
    // growing changes it.
    if (2 * (usedSlots_ + 1) > slots_.size())
        grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = pendingHash_ & mask;
    while (slots_[i].used)
        i = (i + 1) & mask;
    Slot& s = slots_[i];
    s.hash = pendingHash_;
    s.start = static_cast<std::uint32_t>(valueBytes_.size());
    s.length = static_cast<std::uint32_t>(length);
    s.key = key;
    s.used = true;
    ++usedSlots_;
    valueStarts_.push_back(s.start);
    valueBytes_.insert(valueBytes_.end(), bytes, bytes + length);
}

void CollatedOrder::grow()
{
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    // The entries are distinct and carry their hashes, so they are placed again without reading
    // the values' bytes.
    for (const Slot& s : old) {
        if (!s.used)
            continue;
        std::size_t i = s.hash & mask;
        while (slots_[i].used)
            i = (i + 1) & mask;
        slots_[i] = s;
    }
}

std::uint32_t CollatedOrder::newKey(const char16_t* text, int length)
{
    if (rowKeys_.size() >= kMaxIndex)
        tooLarge();
    collator_.appendSortKey(text ? text : u"", text ? length : 0, keys_);
    if (keys_.size() > kMaxIndex)
        tooLarge();
    keyStarts_.push_back(static_cast<std::uint32_t>(keys_.size()));
    // The first key leaves two entries in keyStarts_ and gets number 0, the same number nextKey()
    // gave to remember() beforehand.
    return static_cast<std::uint32_t>(keyStarts_.size() - 2);
}

CollatedOrder::Buckets CollatedOrder::buckets() const
{
    const std::size_t keyCount = keyStarts_.size() - 1;
    const unsigned char* base = keys_.data();
    auto keyAt = [&](std::uint32_t k) { return base + keyStarts_[k]; };
    auto lengthOf = [&](std::uint32_t k) { return std::size_t(keyStarts_[k + 1] - keyStarts_[k]); };

    // The keys in order; most comparisons end within the first sixteen
    // bytes, held beside the key's index.
    constexpr std::size_t kHeld = 16;
    struct Sorted {
        std::uint64_t first;
        std::uint64_t second;
        std::uint32_t key;
    };
    std::vector<Sorted> sorted(keyCount);
    for (std::uint32_t k = 0; k < keyCount; ++k)
        sorted[k] = {keyWord(keyAt(k), lengthOf(k), 0), keyWord(keyAt(k), lengthOf(k), 8), k};
    // Compares the rest of two keys whose first sixteen bytes are equal.
    auto compareRest = [&](std::uint32_t a, std::uint32_t b) {
        const std::size_t la = lengthOf(a);
        const std::size_t lb = lengthOf(b);
        // Without zero bytes in the keys, equal padded words mean the shorter key is the start of
        // the other or equal to it, so length alone decides.
        if (la <= kHeld || lb <= kHeld)
            return la < lb ? -1 : (la > lb ? 1 : 0);
        return compareSortKeys(keyAt(a) + kHeld, la - kHeld, keyAt(b) + kHeld, lb - kHeld);
    };
    std::sort(sorted.begin(), sorted.end(), [&](const Sorted& a, const Sorted& b) {
        if (a.first != b.first)
            return a.first < b.first;
        if (a.second != b.second)
            return a.second < b.second;
        const int c = compareRest(a.key, b.key);
        return c < 0 || (c == 0 && a.key < b.key);
    });

    Buckets b;
    std::vector<std::uint32_t>& rank = b.rank;
    rank.resize(keyCount);
    std::uint32_t ranks = 0;
    for (std::size_t i = 0; i < keyCount; ++i) {
        if (i > 0
            && (sorted[i].first != sorted[i - 1].first || sorted[i].second != sorted[i - 1].second
                || compareRest(sorted[i].key, sorted[i - 1].key) != 0))
            ++ranks;
        rank[sorted[i].key] = ranks;
    }

    std::vector<std::uint32_t>& start = b.start;
    start.assign(keyCount + 1, 0);
    const std::size_t n = rowKeys_.size();
    // Counts go one place up so that the running sum gives starts: values of ranks 1, 0, 1, 1
    // under three keys count as 0, 1, 3, 0 and become 0, 1, 4, 4.
    for (std::size_t row = 0; row < n; ++row)
        ++start[rank[rowKeys_[row]] + 1];
    for (std::size_t r = 1; r < start.size(); ++r)
        start[r] += start[r - 1];
    return b;
}

void CollatedOrder::releaseKeys()
{
    // The ranks now stand in for the keys. rowKeys_ and the kept values stay, since sortAlong()
    // and takeValues() still read them.
    std::vector<unsigned char>().swap(keys_);
    std::vector<std::uint32_t>().swap(keyStarts_);
    std::vector<Slot>().swap(slots_);
}

CollatedOrder::Values CollatedOrder::takeValues(const Buckets& b)
{
    Values v;
    if (lookForRepeats_) {
        // While repeats are looked for, every key is a distinct value's.
        v.bytes = std::move(valueBytes_);
        v.starts = std::move(valueStarts_);
        v.starts.push_back(static_cast<std::uint32_t>(v.bytes.size()));
        const std::size_t n = rowKeys_.size();
        v.of.resizeLike(rowKeys_, n);
        std::vector<std::uint32_t> next = b.start;
        // Going through the values in the order added keeps that order within a rank. The key
        // number is also the index into starts, so spellings that share a rank stay distinct.
        for (std::size_t row = 0; row < n; ++row) {
            const std::uint32_t key = rowKeys_[row];
            v.of.set(next[b.rank[key]]++, key);
        }
    }
    rowKeys_ = KeyIndexes();
    return v;
}

}  // namespace qel

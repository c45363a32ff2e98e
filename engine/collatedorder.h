// The order of a column's values under the books' collation, built value by
// value as a scan reads them: the indexes of the values in ascending order,
// equal values (equal sort keys) in the order they were added.
//
// Columns whose values repeat (last names, cities) get one ICU sort key per
// distinct value and then a counting pass over the rows; a column of mostly
// distinct values (addresses) stops looking for repeats once they turn out
// rare, and keys every value. Either way the order is the same.
#pragma once

#include "engine/collation.h"
#include "engine/narrowlist.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qel {

// Which key each added value has: two bytes a value while the keys are few
// (names, cities), four once there are more.
using KeyIndexes = NarrowList<std::uint16_t, std::uint32_t>;

class CollatedOrder {
public:
    explicit CollatedOrder(const Collator& collator);
    ~CollatedOrder();
    CollatedOrder(const CollatedOrder&) = delete;
    CollatedOrder& operator=(const CollatedOrder&) = delete;

    // Adds the next value: its bytes as stored (equal bytes, equal value),
    // and a function that sets a pointer and a length to its UTF-16 text,
    // called only when the value needs a key of its own; the bytes are not
    // read after it. Throws EngineError(Other) when the keys outgrow what
    // the order can index.
    template <typename Utf16> void add(const char* bytes, std::size_t length, Utf16&& utf16)
    {
        std::uint32_t key;
        if (lookForRepeats_ && findRepeat(bytes, length, key)) {
            rowKeys_.push_back(key);
            return;
        }
        // Remembered before utf16 runs: getting the text may invalidate the
        // bytes.
        if (lookForRepeats_)
            remember(bytes, length, nextKey());
        const char16_t* text = nullptr;
        int textLength = 0;
        utf16(text, textLength);
        key = newKey(text, textLength);
        rowKeys_.push_back(key);
    }

    // Room for this many values, so that the order need not grow as it is
    // built (while a list grows it is held twice).
    void reserve(std::size_t n) { rowKeys_.reserve(n); }
    std::size_t size() const { return rowKeys_.size(); }

    // The distinct values and which of them each added value is, in
    // collated order; nothing for a column whose repeats were given up on
    // (then the values were not kept).
    struct Values {
        std::vector<char> bytes;  // the distinct values, one after another
        std::vector<std::uint32_t> starts;  // where each begins, and one past the last
        KeyIndexes of;  // for each value in collated order
    };
    bool keptValues() const { return lookForRepeats_; }

    // Gives companions (one for each added value, in the order added: the
    // rows' ids) in collated order, in sorted, and the values kept in that
    // order. Uses the order up: nothing may be added or asked of it after.
    // A book's worth of items is held twice at most for one list at a time:
    // the companions are let go of before the values are ordered.
    template <typename List, typename T> Values sortAlong(List companions, std::vector<T>& sorted)
    {
        const Buckets b = buckets();
        releaseKeys();
        const std::size_t n = rowKeys_.size();
        sorted.assign(n, T());
        {
            std::vector<std::uint32_t> next = b.start;
            for (std::size_t row = 0; row < n; ++row)
                sorted[next[b.rank[rowKeys_[row]]]++] = static_cast<T>(companions[row]);
        }
        companions = List();
        return takeValues(b);
    }

private:
    // Equal keys (values that differ only in case, say) share a rank; the
    // values of each rank, in the order added, follow those of the ranks
    // before.
    struct Buckets {
        std::vector<std::uint32_t> rank;  // of each key
        std::vector<std::uint32_t> start;  // where each rank's values begin, in collated order
    };
    Buckets buckets() const;
    // Lets go of the sort keys, once the buckets are known.
    void releaseKeys();
    // The values kept, in collated order, given up by the order.
    Values takeValues(const Buckets& b);

    bool findRepeat(const char* bytes, std::size_t length, std::uint32_t& key);
    void remember(const char* bytes, std::size_t length, std::uint32_t key);
    std::uint32_t nextKey() const { return static_cast<std::uint32_t>(keyStarts_.size() - 1); }
    std::uint32_t newKey(const char16_t* text, int length);
    void grow();
    void giveUpRepeats();

    const Collator& collator_;
    // Sort keys, one after another, and where each starts (one more entry
    // than keys).
    std::vector<unsigned char> keys_;
    std::vector<std::uint32_t> keyStarts_{0};
    KeyIndexes rowKeys_;  // the key of each added value

    // The distinct values seen so far, while repeats are worth looking for:
    // an open-addressing table over the values' bytes.
    bool lookForRepeats_ = true;
    std::vector<char> valueBytes_;  // in key order
    std::vector<std::uint32_t> valueStarts_;
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t start = 0;
        std::uint32_t length = 0;
        std::uint32_t key = 0;
        bool used = false;
    };
    std::vector<Slot> slots_;
    std::size_t usedSlots_ = 0;
    std::uint64_t pendingHash_ = 0;
};

}  // namespace qel

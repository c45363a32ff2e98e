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

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qel {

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

    std::size_t size() const { return rowKeys_.size(); }
    // The indexes of the added values, 0 to size() - 1, in collated order.
    std::vector<std::uint32_t> order() const;

    // The distinct values and which of them each added value is, in the
    // given order of the added values; nothing for a column whose repeats
    // were given up on (then the values were not kept).
    struct Values {
        std::vector<char> bytes;  // the distinct values, one after another
        std::vector<std::uint32_t> starts;  // where each begins, and one past the last
        std::vector<std::uint32_t> of;  // for each value in the order given
    };
    bool keptValues() const { return lookForRepeats_; }
    Values values(const std::vector<std::uint32_t>& inOrder) const;

private:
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
    std::vector<std::uint32_t> rowKeys_;  // the key of each added value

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

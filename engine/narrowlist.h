// A list of integers held in the narrower type while every one fits in it,
// and in the wider one from the first that does not: a book of millions of
// entries keeps lists of one item per entry.
#pragma once

#include <cstddef>
#include <limits>
#include <type_traits>
#include <vector>

namespace qel {

template <typename Narrow, typename Wide> class NarrowList {
    static_assert(std::is_unsigned_v<Narrow> && sizeof(Narrow) < sizeof(Wide));

public:
    void reserve(std::size_t n)
    {
        if (wide_)
            wideItems_.reserve(n);
        else
            narrowItems_.reserve(n);
    }
    void push_back(Wide v)
    {
        if (!wide_ && !fits(v))
            widen();
        if (wide_)
            wideItems_.push_back(v);
        else
            narrowItems_.push_back(static_cast<Narrow>(v));
    }
    // n items, in the same width as other: each item of this list is one of
    // other's.
    void resizeLike(const NarrowList& other, std::size_t n)
    {
        *this = NarrowList();
        wide_ = other.wide_;
        if (wide_)
            wideItems_.resize(n);
        else
            narrowItems_.resize(n);
    }
    // Only for a value that fits the list's present width (see resizeLike).
    void set(std::size_t i, Wide v)
    {
        if (wide_)
            wideItems_[i] = v;
        else
            narrowItems_[i] = static_cast<Narrow>(v);
    }
    std::size_t size() const { return wide_ ? wideItems_.size() : narrowItems_.size(); }
    Wide operator[](std::size_t i) const { return wide_ ? wideItems_[i] : static_cast<Wide>(narrowItems_[i]); }

private:
    static bool fits(Wide v)
    {
        // Negative values turn into large ones and do not fit.
        return static_cast<std::make_unsigned_t<Wide>>(v) <= std::numeric_limits<Narrow>::max();
    }
    void widen()
    {
        std::vector<Wide> wider;
        wider.reserve(narrowItems_.capacity());
        wider.assign(narrowItems_.begin(), narrowItems_.end());
        std::vector<Narrow>().swap(narrowItems_);
        wideItems_.swap(wider);
        wide_ = true;
    }

    bool wide_ = false;
    std::vector<Narrow> narrowItems_;
    std::vector<Wide> wideItems_;
};

}  // namespace qel

/*
 * Describes a folder's children without storing them: each id is the raw value of the first child
 * plus a position, so walking the range reads nothing from the tree. The iterators carry the same
 * start and differ only in position. The range must stay inside one fragment, because a sum past
 * the index bits would carry into the fragment number.
 */
#pragma once

#include "StorageEngine/NodeID.h"

#include <cstdint>
#include <iterator>

namespace kelvarin {

// A folder's children: one contiguous index range in one fragment.
struct NodeChildren {
    NodeID start = NodeID::none();
    std::int64_t count = 0;

    // Ids are computed on demand and returned by value; there is no stored element to refer to,
    // hence the plain `reference` and the void `pointer`.
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = NodeID;
        using difference_type = std::int64_t;
        using reference = NodeID;
        using pointer = void;

        Iterator() = default;
        Iterator(NodeID start, std::int64_t position) : start_(start), position_(position) {}
        // Start 0x08000005 at position 3 gives 0x08000008: still fragment 1, now index 8.
        NodeID operator*() const { return NodeID{start_.raw + static_cast<std::uint32_t>(position_)}; }
        NodeID operator[](difference_type n) const { return *(*this + n); }
        Iterator& operator++() {
            ++position_;
            return *this;
        }
        Iterator operator++(int) {
            auto copy = *this;
            ++position_;
            return copy;
        }
        Iterator& operator--() {
            --position_;
            return *this;
        }
        Iterator operator--(int) {
            auto copy = *this;
            --position_;
            return copy;
        }
        Iterator& operator+=(difference_type n) {
            position_ += n;
            return *this;
        }
        Iterator& operator-=(difference_type n) {
            position_ -= n;
            return *this;
        }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(Iterator a, Iterator b) { return a.position_ - b.position_; }
        // Looks at positions alone, as do the difference and the ordering, so both iterators must
        // come from the same range.
        friend bool operator==(Iterator a, Iterator b) { return a.position_ == b.position_; }
        friend auto operator<=>(Iterator a, Iterator b) { return a.position_ <=> b.position_; }

    private:
        NodeID start_{};
        std::int64_t position_ = 0;
    };

    std::int64_t size() const { return count; }
    bool empty() const { return count == 0; }
    // Same fragment as `start`, index start + position.
    NodeID operator[](std::int64_t position) const {
        // Not bounds-checked: `position` must lie in 0 to count - 1.
        return NodeID{start.raw + static_cast<std::uint32_t>(position)};
    }
    Iterator begin() const { return Iterator(start, 0); }
    Iterator end() const { return Iterator(start, count); }

    friend bool operator==(const NodeChildren&, const NodeChildren&) = default;
};

} // namespace kelvarin

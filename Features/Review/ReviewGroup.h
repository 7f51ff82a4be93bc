#pragma once

#include "Cleanup/ReviewItem.h"
#include "Features/Review/ItemLabel.h"
#include "Features/Review/Safety.h"

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kelvarin {

// Items the tray shows as one row: all caches of one browser, all build products of one project,
// every leftover of one application in one place, one row per hand-picked file.
struct ReviewGroup {
    std::string id;
    ItemLabel label; // of the first item
    std::vector<Uuid> itemIDs;
    std::int64_t bytes = 0;
    std::int64_t selectedCount = 0;
    std::int64_t selectedBytes = 0;
    Safety safety = Safety::safe;                // the most cautious class among the items
    std::vector<std::string> requiresNotRunning; // of the first item
    // Whether every item's data comes back by itself: each item's rule, cleanup or footprint, is
    // regenerable. False for an item of no known rule.
    bool comesBack = true;

    static std::string groupID(const ReviewItem& item, const RulesByID& rules);
    // One group per group id, in the order of first appearance.
    static std::vector<ReviewGroup> groups(const std::vector<ReviewItem>& items, const RulesByID& rules,
                                           const LabelFacts& facts = {});
    // The groups of a list with each item's group: `groupOf[i]` is the place in `groups` of the
    // group of the list's item i, whose id is `itemIDs[i]`.
    struct Grouping;
    static Grouping grouping(const std::vector<ReviewItem>& items, const RulesByID& rules,
                             const LabelFacts& facts = {});
    // The grouping of `items` made from `before`, when only the items `touched` changed, came or
    // left since (the rules and facts as before): the other groups are kept, only the touched
    // ones made again. None when an untouched item moved, came or left: then only a full
    // grouping is right. `beforeIndex`: the places of `before`'s groups by id, when the caller
    // keeps them (else they are looked up in a table made for the call).
    static std::optional<Grouping>
    regroup(const Grouping& before, const std::vector<ReviewItem>& items,
            const std::unordered_set<Uuid>& touched, const RulesByID& rules, const LabelFacts& facts = {},
            const std::unordered_map<std::string, std::size_t>* beforeIndex = nullptr);
    static std::optional<ReviewGroup> make(std::string key, std::span<const ReviewItem* const> items,
                                           const RulesByID& rules, const LabelFacts& facts = {});

    friend bool operator==(const ReviewGroup&, const ReviewGroup&) = default;
};

// Groups held shared: a grouping made from another keeps the groups that did not change without
// copying them, and the tray's entries and meter point at them instead of holding copies. Reads
// as a list of groups; equal when the groups are.
class SharedGroups {
public:
    using Pointer = std::shared_ptr<const ReviewGroup>;

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ReviewGroup;
        using difference_type = std::ptrdiff_t;
        using pointer = const ReviewGroup*;
        using reference = const ReviewGroup&;
        Iterator() = default;
        explicit Iterator(std::vector<Pointer>::const_iterator at) : at_(at) {}
        reference operator*() const { return **at_; }
        pointer operator->() const { return at_->get(); }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        Iterator operator++(int) { return Iterator(at_++); }
        difference_type operator-(const Iterator& other) const { return at_ - other.at_; }
        friend bool operator==(const Iterator&, const Iterator&) = default;

    private:
        std::vector<Pointer>::const_iterator at_;
    };

    SharedGroups() = default;
    SharedGroups(const std::vector<ReviewGroup>& groups); // NOLINT: a list of groups reads as one
    SharedGroups(std::initializer_list<ReviewGroup> groups)
        : SharedGroups(std::vector<ReviewGroup>(groups)) {}

    std::size_t size() const { return groups_.size(); }
    bool empty() const { return groups_.empty(); }
    const ReviewGroup& operator[](std::size_t i) const { return *groups_[i]; }
    const ReviewGroup& front() const { return *groups_.front(); }
    const Pointer& shared(std::size_t i) const { return groups_[i]; }
    Iterator begin() const { return Iterator(groups_.begin()); }
    Iterator end() const { return Iterator(groups_.end()); }

    void reserve(std::size_t count) { groups_.reserve(count); }
    void push_back(ReviewGroup group) {
        groups_.push_back(std::make_shared<const ReviewGroup>(std::move(group)));
    }
    void push_back(Pointer group) { groups_.push_back(std::move(group)); }
    void replace(std::size_t i, Pointer group) { groups_[i] = std::move(group); }

    std::vector<ReviewGroup> values() const;
    friend bool operator==(const SharedGroups& a, const SharedGroups& b);

private:
    std::vector<Pointer> groups_;
};

struct ReviewGroup::Grouping {
    SharedGroups groups;
    std::vector<Uuid> itemIDs;
    std::vector<std::uint32_t> groupOf;
    // Per group, when regrouped: its place in the grouping it was made from, when it goes on
    // from a group there (same id), and whether it was kept as it was.
    std::vector<std::optional<std::uint32_t>> from;
    std::vector<bool> kept;
    friend bool operator==(const Grouping&, const Grouping&) = default;
};

} // namespace kelvarin

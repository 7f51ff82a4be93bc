#pragma once

#include "Cleanup/ReviewItem.h"
#include "Features/Review/ItemLabel.h"
#include "Features/Review/Safety.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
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

    static std::string groupID(const ReviewItem& item, const RulesByID& rules);
    // One group per group id, in the order of first appearance.
    static std::vector<ReviewGroup> groups(const std::vector<ReviewItem>& items, const RulesByID& rules,
                                           const LabelFacts& facts = {});
    // The groups of a list with each item's group: `groupOf[i]` is the place in `groups` of the
    // group of the list's item i, whose id is `itemIDs[i]`.
    struct Grouping {
        std::vector<ReviewGroup> groups;
        std::vector<Uuid> itemIDs;
        std::vector<std::uint32_t> groupOf;
        // Per group, when regrouped: its place in the grouping it was made from, when it goes on
        // from a group there (same id), and whether it was kept as it was.
        std::vector<std::optional<std::uint32_t>> from;
        std::vector<bool> kept;
        friend bool operator==(const Grouping&, const Grouping&) = default;
    };
    static Grouping grouping(const std::vector<ReviewItem>& items, const RulesByID& rules,
                             const LabelFacts& facts = {});
    // The grouping of `items` made from `before`, when only the items `touched` changed, came or
    // left since (the rules and facts as before): the other groups are kept, only the touched
    // ones made again. None when an untouched item moved, came or left: then only a full
    // grouping is right.
    static std::optional<Grouping> regroup(const Grouping& before, const std::vector<ReviewItem>& items,
                                           const std::unordered_set<Uuid>& touched, const RulesByID& rules,
                                           const LabelFacts& facts = {});
    static std::optional<ReviewGroup> make(std::string key, std::span<const ReviewItem* const> items,
                                           const RulesByID& rules, const LabelFacts& facts = {});

    friend bool operator==(const ReviewGroup&, const ReviewGroup&) = default;
};

} // namespace kelvarin

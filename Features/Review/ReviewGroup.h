#pragma once

#include "Cleanup/ReviewItem.h"
#include "Features/Review/ItemLabel.h"
#include "Features/Review/Safety.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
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
    static std::optional<ReviewGroup> make(std::string key, std::span<const ReviewItem* const> items,
                                           const RulesByID& rules, const LabelFacts& facts = {});

    friend bool operator==(const ReviewGroup&, const ReviewGroup&) = default;
};

} // namespace kelvarin

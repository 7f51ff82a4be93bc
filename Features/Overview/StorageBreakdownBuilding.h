#pragma once

#include "Features/Overview/BreakdownIndex.h"
#include "Features/Overview/ConsumerRanking.h"
#include "Features/Overview/StorageBreakdown.h"
#include "Rules/RuleSet.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace kelvarin {

// The largest consumers listed per group and overall.
inline constexpr std::size_t breakdownListLimit = 10;

// The home folder as a tree rooted at the rule set's root writes it.
inline std::string breakdownHome(const RuleSet& rules) {
    return rules.root == "/" ? rules.home : rules.root + rules.home;
}

// Turns an index into the breakdown: each group's bytes from the classification totals, its ten
// largest consumers, the ten largest overall, the unreadable counts, and the totals against the
// volume's used bytes (none when unknown). `state` is never `none`. Pure; runs off the main thread.
template <BreakdownTree Tree>
StorageBreakdown buildStorageBreakdown(const BreakdownIndex<Tree>& index, const RuleSet& rules,
                                       std::optional<std::int64_t> used, StorageBreakdown::State state) {
    ConsumerRanking<Tree> ranking(index, breakdownHome(rules), rules.root);
    const CategoryTotals& totals = index.classification().totals;
    StorageBreakdown breakdown;
    breakdown.state = state;
    breakdown.groups.reserve(allBreakdownGroupCases.size());
    for (const BreakdownGroup group : allBreakdownGroupCases) {
        const auto category = dataCategory(group);
        const std::int64_t bytes = category ? totals.total(*category) : totals.other;
        BreakdownGroupDetail detail{
            .group = group, .largest = {}, .unreadableFolders = index.unreadableFolders(group)};
        if (bytes >= 1) {
            auto [items, remaining] = ranking.top(group, breakdownListLimit);
            std::int64_t listed = 0;
            for (const BreakdownItem& item : items)
                listed += item.bytes;
            detail.bytes = bytes;
            detail.largest = std::move(items);
            detail.remainingBytes = std::max<std::int64_t>(0, bytes - listed);
            detail.remainingCount = remaining;
        }
        breakdown.groups.push_back(std::move(detail));
    }
    breakdown.largest = ranking.top(std::nullopt, breakdownListLimit).items;
    settleTotals(breakdown, used);
    return breakdown;
}

} // namespace kelvarin

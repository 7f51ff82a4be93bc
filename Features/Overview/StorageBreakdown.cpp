/*
 * Looks up a breakdown's groups and derives its totals from them, which is why zero fills in the
 * groups before it calls settleTotals. The totals don't follow later changes to a group's bytes
 * until settleTotals runs again.
 */
#include "Features/Overview/StorageBreakdown.h"

#include <algorithm>

namespace kelvarin {

const StorageBreakdown& StorageBreakdown::empty() {
    static const StorageBreakdown value;
    return value;
}

StorageBreakdown StorageBreakdown::zero(std::optional<std::int64_t> used, State state) {
    StorageBreakdown breakdown;
    breakdown.state = state;
    for (const BreakdownGroup group : allBreakdownGroupCases)
        breakdown.groups.push_back(BreakdownGroupDetail{.group = group, .largest = {}});
    settleTotals(breakdown, used);
    return breakdown;
}

const BreakdownGroupDetail* StorageBreakdown::detail(BreakdownGroup group) const {
    const auto found = std::find_if(groups.begin(), groups.end(),
                                    [group](const BreakdownGroupDetail& d) { return d.group == group; });
    return found == groups.end() ? nullptr : &*found;
}

void settleTotals(StorageBreakdown& breakdown, std::optional<std::int64_t> used) {
    breakdown.counted = 0;
    for (const BreakdownGroupDetail& detail : breakdown.groups)
        breakdown.counted += detail.bytes;
    // Unset means not known, which differs from 0. With 100 used and 120 counted the difference is
    // clamped to 0.
    if (breakdown.state.kind == StorageBreakdown::State::Kind::counting || !used)
        breakdown.notScanned.reset();
    else
        breakdown.notScanned = std::max<std::int64_t>(0, *used - breakdown.counted);
    // Never below counted, so 100 used and 120 counted give 120.
    breakdown.scale = std::max(used.value_or(0), breakdown.counted);
}

} // namespace kelvarin

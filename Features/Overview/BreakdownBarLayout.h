#pragma once

#include "Features/Overview/StorageBreakdown.h"

#include <cstdint>
#include <vector>

namespace kelvarin {

// The stacked bar of the used space: one segment per group that holds bytes, in group order,
// then one for used space the scan could not count or, while counting, for space not counted yet.
struct BreakdownBarLayout {
    enum class Fill : std::uint8_t { group, notScanned, uncounted };
    struct Segment {
        Fill fill = Fill::group;
        BreakdownGroup group = BreakdownGroup::other; // for Fill::group
        std::int64_t bytes = 0;
        friend bool operator==(const Segment&, const Segment&) = default;
    };

    static constexpr double gap = 2;
    static constexpr double minimumWidth = 2;
    static constexpr double height = 10;

    static std::vector<Segment> segments(const StorageBreakdown& breakdown);
    // Widths for a bar `width` points wide: every segment at least 2 points, 2-point gaps; the bar
    // ends short when the scale is larger than the segments' bytes, and may overflow when the bar
    // is narrower than its gaps and minimums.
    static std::vector<double> widths(const std::vector<Segment>& segments, std::int64_t scale, double width);
};

} // namespace kelvarin

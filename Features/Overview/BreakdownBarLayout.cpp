/*
 * Turns a storage breakdown into bar segments and shares a given width among them. The widths come
 * back in the order of the segments passed in, so the two lists pair up by index.
 */
#include "Features/Overview/BreakdownBarLayout.h"

#include <algorithm>

namespace kelvarin {

std::vector<BreakdownBarLayout::Segment> BreakdownBarLayout::segments(const StorageBreakdown& breakdown) {
    std::vector<Segment> result;
    for (const BreakdownGroupDetail& detail : breakdown.groups) {
        if (detail.bytes > 0)
            result.push_back(Segment{Fill::group, detail.group, detail.bytes});
    }
    // At most one segment follows the groups: a not-scanned amount of 1 or more takes precedence
    // over the uncounted rest.
    if (breakdown.notScanned && *breakdown.notScanned >= 1)
        result.push_back(Segment{Fill::notScanned, BreakdownGroup::other, *breakdown.notScanned});
    else if (breakdown.state.kind == StorageBreakdown::State::Kind::counting &&
             breakdown.scale > breakdown.counted)
        result.push_back(
            Segment{Fill::uncounted, BreakdownGroup::other, breakdown.scale - breakdown.counted});
    return result;
}

std::vector<double> BreakdownBarLayout::widths(const std::vector<Segment>& segments, std::int64_t scale,
                                               double width) {
    std::vector<double> result;
    if (segments.empty())
        return result;
    const double n = static_cast<double>(segments.size());
    // Gaps and minimums are taken off first: three segments in 100 points leave 100 - 4 - 6 = 90
    // to share by bytes.
    const double available = std::max(0.0, width - (n - 1) * gap - n * minimumWidth);
    std::int64_t total = 0;
    for (const Segment& s : segments)
        total += s.bytes;
    // Taking the larger value keeps the shares within the available width when the scale is below
    // the sum.
    std::int64_t divisor = std::max(total, scale);
    if (divisor < 2)
        divisor = 1;
    for (const Segment& s : segments)
        result.push_back(available * static_cast<double>(s.bytes) / static_cast<double>(divisor) +
                         minimumWidth);
    return result;
}

} // namespace kelvarin

/*
 * Sums the ticked items in one pass, splitting their bytes by whether a tool's own command removes
 * them, and turns a freeing progress into a fraction. Neither function keeps state between calls.
 */
#include "Features/Review/ReviewSelectionFacts.h"

#include <algorithm>

namespace kelvarin {

QVariantMap ReviewSelectionFacts::of(const std::vector<ReviewItem>& items) {
    qint64 oneWayBytes = 0;
    qint64 backBytes = 0;
    int oneWayCount = 0;
    int selectedCount = 0;
    for (const ReviewItem& item : items) {
        if (!item.isSelected)
            continue;
        ++selectedCount;
        const qint64 bytes = item.bytes();
        if (item.runsToolCommand()) {
            ++oneWayCount;
            oneWayBytes += bytes;
        } else {
            backBytes += bytes;
        }
    }
    return {{QStringLiteral("oneWayCount"), oneWayCount},
            {QStringLiteral("oneWayBytes"), double(oneWayBytes)},
            {QStringLiteral("backBytes"), double(backBytes)},
            {QStringLiteral("selectedCount"), selectedCount},
            // No ticked item goes for good, nothing ticked included: put back is promised.
            {QStringLiteral("allComesBack"), oneWayCount == 0}};
}

double ReviewSelectionFacts::freeingFraction(double bytes, double total) {
    // The negated comparison also catches a total that is NaN, which would pass a plain "total <
    // 1". With 150 of 100 bytes the cap gives 1.
    if (!(total >= 1))
        return 0;
    return std::min(bytes / total, 1.0);
}

} // namespace kelvarin

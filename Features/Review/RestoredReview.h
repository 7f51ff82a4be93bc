#pragma once

#include "Cleanup/ReviewItem.h"
#include "Cleanup/ReviewItemCodec.h"
#include "Cleanup/ReviewPruner.h"
#include "Features/Review/ReviewSaver.h"

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// The saved Review list read back: the decoded items still present, in saved order, the saved date
// of every decoded item (gone ones too), and how many were gone from a mounted disk.
struct RestoredReview {
    std::vector<ReviewItem> items;
    std::map<Uuid, double> addedAt;
    std::int64_t goneCount = 0;

    // Why the rows could not be read, when they could not. Rows that do not decode are skipped
    // without a trace. Runs on a worker thread.
    static std::expected<RestoredReview, std::string>
    load(const ReviewKeeper& keeper, const ReviewRuleCatalog& catalog, const ReviewPruner& pruner);
};

} // namespace kelvarin

#pragma once

#include "Cleanup/ReviewItem.h"
#include "Features/Review/ReviewRefusal.h"
#include "Rules/RuleMatch.h"
#include "StorageEngine/ScanTree.h"

#include <functional>
#include <string>
#include <vector>

namespace kelvarin {

class ReviewStore;

// What "Add to Review" asks of the Review store: whether it holds a path, adding rule matches
// (`done` runs on the main thread once they are in, with what the store took of them) and opening
// the tray.
class OverviewReviewTarget {
public:
    virtual ~OverviewReviewTarget() = default;
    virtual bool contains(const std::string& path) const = 0;
    virtual void addMatches(std::vector<RuleMatch> matches, ScanTree tree, double scannedAt, ModuleID source,
                            std::function<void(const ReviewAddOutcome&)> done) = 0;
    virtual void openTray() = 0;

    // The window's store; it outlives every model.
    static std::shared_ptr<OverviewReviewTarget> of(ReviewStore& store);
};

} // namespace kelvarin

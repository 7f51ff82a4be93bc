#pragma once

#include "Cleanup/ReviewItem.h"
#include "Features/Duplicates/DuplicateReport.h"
#include "FileSystemPrimitives/ContentRead.h"
#include "Rules/CleanupRule.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace kelvarin {

// Which checked copies of one group may go to Review, measured again now: the copy that stays
// must still be there as the find saw it, and each checked copy must be unchanged and not the
// kept file itself. Reads the disk, never writes.
namespace DuplicatePlan {

struct Result {
    std::vector<ReviewItem> items; // unselected, in member order, each naming the kept copy
    int rejected = 0;              // checked extra copies that did not become items
    friend bool operator==(const Result&, const Result&) = default;
};

using Sampler = std::function<ContentRead(const std::string& path)>;

// `inReview`: the Review list's paths, one trailing "/" removed. `scannedAt` is stored in every
// item (seconds since 2001). Besides size and whole-second date, each checked copy's start and
// end must still digest like the kept copy's: an edit within the same second, or a date put back
// by a copy tool, is refused.
Result make(const std::set<std::string>& checked, const DuplicateGroup& group, const CleanupRule& rule,
            double scannedAt, const std::set<std::string>& inReview, const Sampler& sample = {});

} // namespace DuplicatePlan

} // namespace kelvarin

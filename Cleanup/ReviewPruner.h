#pragma once

#include "Cleanup/ReviewItem.h"

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// Splits restored Review items into those that stay and those plainly gone. Only an item on a
// mounted volume whose path no longer exists is gone: an unmounted disk may come back, and an item
// that cannot be examined (no permission, a failing disk, a network or FUSE mount that might never
// answer) is never taken for gone. An item reviewed under its volume's earlier identity (one a
// later mount renumbered) is given the identity that volume has now.
struct ReviewPruner {
    std::function<std::set<std::string>()> mountedVolumes = mountedVolumeUUIDs;

    struct Result {
        std::vector<ReviewItem> kept;
        std::vector<ReviewItem> gone;
        friend bool operator==(const Result&, const Result&) = default;
    };

    static std::set<std::string> mountedVolumeUUIDs();
    // True only for ENOENT and ENOTDIR; any other failure (EACCES included) counts as present.
    static bool pathIsMissing(std::string_view path);

    Result prune(const std::vector<ReviewItem>& items) const;
};

} // namespace kelvarin

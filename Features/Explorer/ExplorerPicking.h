#pragma once

#include "Cleanup/ReviewItem.h"
#include "StorageEngine/NodeID.h"

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <vector>

namespace kelvarin {

class ScanTree;
struct CleanupRule;
struct ExplorerPickPolicy;

// Turns the checked nodes into Review items under the hand-pick rule, checking each again against
// the policy and the disk. Reads the disk: never on the main thread.
namespace ExplorerPicking {

// Why nodes did not become items, one count per reason.
struct LeftOut {
    std::int64_t changed = 0;
    std::int64_t synced = 0;
    std::int64_t unreadable = 0;
    std::int64_t notAllowed = 0;
    std::int64_t notChecked = 0;
    friend bool operator==(const LeftOut&, const LeftOut&) = default;
};

struct Result {
    std::vector<ReviewItem> items; // unselected, in ascending node order
    LeftOut leftOut;
    friend bool operator==(const Result&, const Result&) = default;
};

// A stop request ends the pick before the next node; that node and the rest count as not checked.
Result pick(const std::vector<NodeID>& nodes, const ExplorerPickPolicy& policy, const CleanupRule& rule,
            std::chrono::system_clock::time_point scannedAt, std::stop_token stop = {});

// Whether the item on disk is still what the scan saw at the node: a folder not changed since the
// scan began, a file or link of the same kind, second and (unless a hard-link duplicate) size. A
// link is never followed, nor a folder on the way that became one; an item that cannot be read has
// changed.
bool isAsScanned(const ReviewItem& item, NodeID node, const ScanTree& tree,
                 std::chrono::system_clock::time_point scannedAt);

} // namespace ExplorerPicking

} // namespace kelvarin

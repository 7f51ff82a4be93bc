#pragma once

#include "Rules/ProjectFact.h"
#include "StorageEngine/NodeID.h"
#include "StorageEngine/ScanTree.h"

#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kelvarin {

// The facts of one scan that conditional rules need: gathered once, so that every later match is
// lookups only.
struct ProjectFacts {
    std::unordered_map<NodeID, ProjectFact> byCandidate;
    std::unordered_set<NodeID> containing;   // matched nodes holding their rule's content file
    std::unordered_set<NodeID> unusedImages; // matched system images known to be used by no device

    static ProjectFacts empty() { return ProjectFacts{}; }

    // The newest modification time of the node and everything below it, not entering folders named
    // in `skip`. None when the node or anything met on the way is unreadable or was not listed.
    static std::optional<std::chrono::system_clock::time_point>
    latestChange(const ScanTree& tree, NodeID node, const std::vector<std::string>& skip);
    static std::optional<std::chrono::system_clock::time_point>
    newestChange(const ScanTree& tree, NodeID node, const std::vector<std::string>& skip) {
        return latestChange(tree, node, skip);
    }

    friend bool operator==(const ProjectFacts&, const ProjectFacts&) = default;
};

} // namespace kelvarin

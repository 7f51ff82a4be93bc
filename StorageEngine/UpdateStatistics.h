#pragma once

#include <chrono>
#include <cstdint>

namespace kelvarin {

// What one incremental update did.
struct UpdateStatistics {
    std::int64_t foldersListed = 0;
    // Parent folders listed once to read the entries of planned subfolders in them.
    std::int64_t foldersProbed = 0;
    std::int64_t nodesAdded = 0;
    std::int64_t nodesDead = 0;
    // Change paths outside the scanned tree.
    std::int64_t pathsIgnored = 0;
    // Folders listed in the extra rounds that settle multiply-linked files.
    std::int64_t foldersListedForHardLinks = 0;
    // Wall time of the whole update.
    std::chrono::nanoseconds duration{0};

    friend bool operator==(const UpdateStatistics&, const UpdateStatistics&) = default;
};

} // namespace kelvarin

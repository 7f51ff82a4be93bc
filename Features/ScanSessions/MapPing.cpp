/*
 * Finds the folders whose size moved most in one update by comparing the re-listed folders of the
 * new tree with the same paths in the old one. Candidates are first collected by threshold, then
 * reduced to the innermost, and sorted and cut last, so a dropped outer folder takes no place from
 * another.
 */
#include "Features/ScanSessions/MapPing.h"

#include "FileSystemPrimitives/PathNormalisation.h"
#include "StorageEngine/ChangeSet.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <set>

namespace kelvarin {

std::string MapPing::identity() const {
    // 978,307,200 s lie between 1970 and 2001.
    const double seconds = std::chrono::duration<double>(at.time_since_epoch()).count() - 978'307'200.0;
    // The shortest text that reads back as the same double, with a point in any locale; 64 bytes
    // hold it. A time 1.5 s into 2001 ends in "@1.5".
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, seconds).ptr;
    return path + "@" + std::string(buffer, end);
}

std::vector<MapPing> MapPing::make(const ScanTree& oldTree, const ScanUpdate& update,
                                   std::chrono::system_clock::time_point at) {
    const ScanTree& tree = update.result.tree;
    std::vector<MapPing> candidates;
    std::set<std::string> taken;
    for (const NodeID node : update.relistedRoots) {
        std::string path = tree.rawPath(node);
        if (!taken.insert(path).second)
            continue;
        const auto old = nodeAtPath(oldTree, path);
        // A folder the old tree lacks counts from 0, so its whole size is the change.
        const std::int64_t before = old ? oldTree.allocatedSize(*old) : 0;
        const std::int64_t delta = tree.allocatedSize(node) - before;
        if (delta >= threshold || delta <= -threshold)
            candidates.push_back(MapPing{std::move(path), delta, at});
    }
    std::vector<MapPing> inner;
    for (const MapPing& candidate : candidates) {
        // With "/home" at +300 MB and "/home/a" at +250 MB, "/home/a" stays and "/home" goes,
        // though its change is larger.
        const bool holdsAnother = std::ranges::any_of(candidates, [&](const MapPing& other) {
            return &other != &candidate && other.path != candidate.path &&
                   pathLiesWithin(other.path, candidate.path);
        });
        if (!holdsAnother)
            inner.push_back(candidate);
    }
    std::ranges::stable_sort(
        inner, [](const MapPing& a, const MapPing& b) { return std::llabs(a.delta) > std::llabs(b.delta); });
    if (inner.size() > limit)
        inner.resize(limit);
    return inner;
}

} // namespace kelvarin

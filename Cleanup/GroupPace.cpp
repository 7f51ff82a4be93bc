/*
 * Decides when a group of items is full and whether a path collides with paths being moved. The
 * pace learns from the previous group's measured time per move; the footprint answers from a
 * sorted set of paths.
 */
#include "Cleanup/GroupPace.h"

#include <algorithm>

namespace kelvarin {

void GroupPace::start() {
    started_ = std::chrono::steady_clock::now();
}

bool GroupPace::full(std::size_t items, std::size_t moves) const {
    // An empty group is never full, so each group takes at least one item however slow moves are.
    if (items == 0)
        return false;
    if (items >= items_)
        return true;
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    // With 40 ms spent, 3 moves and 20 ms per move, 40 + 4 * 20 = 120 ms reaches the 100 ms limit.
    return spent + static_cast<double>(moves + 1) * secondsPerMove_ >=
           std::chrono::duration<double>(groupTime).count();
}

void GroupPace::acted(std::chrono::steady_clock::time_point since, std::size_t moves) {
    acted(std::chrono::steady_clock::now() - since, moves);
}

void GroupPace::acted(std::chrono::steady_clock::duration spent, std::size_t moves) {
    // Keeps the earlier estimate and avoids dividing by zero.
    if (moves == 0)
        return;
    secondsPerMove_ =
        std::max(0.0, std::chrono::duration<double>(spent).count()) / static_cast<double>(moves);
}

bool PathFootprint::covers(const std::string& path) const {
    // The folders `pathLiesWithin` counts: "" and "/" hold everything, else the path itself and
    // each of its beginnings that a "/" follows.
    if (paths_.contains(std::string()) || paths_.contains("/") || paths_.contains(path))
        return true;
    // For "/a/b/c" this looks up "/a" and "/a/b".
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (paths_.contains(path.substr(0, slash)))
            return true;
    return false;
}

bool PathFootprint::touches(const std::string& path) const {
    if (covers(path))
        return true;
    if (path.empty() || path == "/")
        return !paths_.empty();
    // A moved path inside this one begins with it and a "/".
    const std::string prefix = path + '/';
    // Paths sharing a prefix sort together, so the first one not below it settles the question.
    // The slash keeps "/ab" from counting as inside "/a".
    const auto inside = paths_.lower_bound(prefix);
    return inside != paths_.end() && inside->starts_with(prefix);
}

} // namespace kelvarin

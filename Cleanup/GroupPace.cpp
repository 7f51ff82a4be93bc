#include "Cleanup/GroupPace.h"

#include "FileSystemPrimitives/PathComponents.h"

namespace kelvarin {

void GroupPace::start() {
    started_ = std::chrono::steady_clock::now();
}

bool GroupPace::full(std::size_t items, std::size_t moves) const {
    if (items == 0)
        return false;
    if (items >= groupItems)
        return true;
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    return spent + static_cast<double>(moves + 1) * secondsPerMove_ >=
           std::chrono::duration<double>(groupTime).count();
}

void GroupPace::acted(std::chrono::steady_clock::time_point since, std::size_t moves) {
    if (moves == 0)
        return;
    secondsPerMove_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count() /
                      static_cast<double>(moves);
}

bool PathFootprint::touches(const std::string& path) const {
    for (const auto& moved : paths_) {
        if (pathLiesWithin(path, moved) || pathLiesWithin(moved, path))
            return true;
    }
    return false;
}

bool PathFootprint::covers(const std::string& path) const {
    for (const auto& moved : paths_) {
        if (pathLiesWithin(path, moved))
            return true;
    }
    return false;
}

} // namespace kelvarin

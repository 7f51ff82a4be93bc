/*
 * Two maps behind one lock, filled on demand: a missing icon is made by the caller's function,
 * stored and returned as a copy.
 */
#include "Features/HUD/IconCache.h"

namespace kelvarin {

IconCache& IconCache::shared() {
    // Never destroyed: Qt's image loading thread may still ask it while the process exits.
    static IconCache* const cache = new IconCache;
    return *cache;
}

QImage IconCache::fileIcon(const std::string& path, const std::function<QImage()>& make) {
    // Held while make() runs, so make() must not call back into this cache: the mutex is not
    // recursive.
    std::lock_guard lock(mutex_);
    if (const auto found = files_.find(path); found != files_.end())
        return found->second;
    // The check comes before the insertion, so 256 icons can be held, and the next new path
    // empties the map.
    if (files_.size() > fileLimit)
        files_.clear();
    return files_.emplace(path, make()).first->second;
}

std::optional<QImage> IconCache::toolIcon(const std::string& ecosystem,
                                          const std::function<std::optional<QImage>()>& make) {
    std::lock_guard lock(mutex_);
    if (const auto found = tools_.find(ecosystem); found != tools_.end())
        return found->second;
    return tools_.emplace(ecosystem, make()).first->second;
}

std::size_t IconCache::fileCount() const {
    std::lock_guard lock(mutex_);
    return files_.size();
}

} // namespace kelvarin

/*
 * Builds an inactivity policy from raw settings and answers two questions about a path. Ignored
 * entries cover a whole folder tree, while a keep-active entry counts for its exact path alone.
 */
#include "Rules/InactivityPolicy.h"

#include <utility>

namespace kelvarin {

InactivityPolicy InactivityPolicy::make(Date asOf, std::int64_t days, std::map<std::string, Date> keepActive,
                                        std::vector<std::string> ignored) {
    InactivityPolicy policy;
    policy.days = days < 1 ? 1 : days;
    std::erase_if(keepActive, [asOf](const auto& entry) { return !(entry.second > asOf); });
    policy.keepActive = std::move(keepActive);
    policy.ignored = std::move(ignored);
    return policy;
}

bool InactivityPolicy::isIgnored(std::string_view path) const {
    for (const auto& entry : ignored) {
        if (path == entry) {
            return true;
        }
        // The added slash holds the match to a folder boundary: "/work/app" covers "/work/app/src"
        // but not "/work/app2".
        const std::string prefix = entry.ends_with('/') ? entry : entry + "/";
        if (path.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

bool InactivityPolicy::isKeptActive(std::string_view path, Date date) const {
    const auto found = keepActive.find(std::string(path));
    return found != keepActive.end() && found->second > date;
}

} // namespace kelvarin

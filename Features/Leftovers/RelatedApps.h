#pragma once

#include "Features/Leftovers/AppPresence.h"
#include "Rules/InstalledApp.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The installed application a kept leftover is related to, so the screens can name it.
struct RelatedApps {
    std::map<std::string, std::string> byIdentifier;          // lower-cased ID to app path
    std::map<std::string, std::set<std::string>> byTeam;      // team to app paths
    std::map<std::string, std::set<std::string>> byDeveloper; // developer prefix to app paths

    static RelatedApps build(const std::vector<InstalledApp>& installed);
    // For a same-developer doubt only: the installed parent ID ("org.x.Editor" for
    // "org.x.Editor.Plugin"), else the one app of the team or developer; none with several.
    std::optional<std::string> relatedApp(std::string_view identifier, const LeftoverDoubt& doubt) const;

    friend bool operator==(const RelatedApps&, const RelatedApps&) = default;
};

} // namespace kelvarin

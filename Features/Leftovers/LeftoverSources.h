#pragma once

#include "Features/Leftovers/AppPresence.h"
#include "Integrations/FlatpakReader.h"
#include "Rules/AppCatalog.h"
#include "Rules/IgnoredFolders.h"
#include "Rules/InstalledApp.h"
#include "Rules/MatchContext.h"
#include "Rules/RuleSet.h"
#include "StorageEngine/ScanTree.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvarin {

class FlatpakPresence;
struct UsageGuard;

// What the leftovers judgement reads of the live system; every function may be called from any
// thread. On Linux the authority is Flatpak: its list stands for the desktop index, its deploy
// folders and running sandboxes for the application registry.
struct LeftoverSources {
    std::function<std::vector<InstalledApp>()> installedApps;
    // The IDs Flatpak lists; none when it is missing, failed or has no installation.
    std::function<std::optional<std::set<std::string>>()> spotlight;
    // Whether an installation deploys the ID or a sandbox of it runs. Made once per presence over
    // Flatpak's answer, the deploy folders and the sandboxes of that moment, so its answers make
    // no system call: a refresh asks it about every folder at once. A presence is used only while
    // the ".changed" times hold (the re-check compares them before each use).
    std::function<std::function<bool(std::string_view)>()> launchServices;
    // The same question asked of the disk and the sandboxes at each call, over Flatpak's answer of
    // the moment it was made: what the re-check asks right before data moves, since its presence
    // may be 30 seconds old.
    std::function<std::function<bool(std::string_view)>()> deployedNow;
    std::function<DiskApps()> otherDisks;
    // Why one item should not count as gone now (changed in the last 30 days, open), or none.
    std::function<std::optional<LeftoverDoubt>(const std::string&)> recentChange;
    // The installations' ".changed" times, one read each: any install or uninstall moves one.
    std::function<std::vector<std::int64_t>()> changeStamps;
    // The IDs of the Flatpak sandboxes running now.
    std::function<std::vector<std::string>()> running;

    // The presence of this moment over `installed` (and its apps' lower-cased names).
    std::pair<AppPresence, std::set<std::string>> presence(const std::vector<std::string>& running,
                                                           const std::vector<InstalledApp>& installed) const;

    // The guard of leftover items: unchanged for 30 days, not open.
    static const UsageGuard& usageGuard();

    struct Parts {
        std::string home;
        std::shared_ptr<FlatpakPresence> flatpak;
        // Discovers the installed applications (Flatpak's rows through `flatpak`).
        std::function<std::vector<InstalledApp>()> discover;
        std::function<double()> now; // seconds since 2001-01-01
        std::optional<std::string> seenFile;
        std::string procRoot = "/proc";
        std::string osRelease = "/etc/os-release";
        // Where snapd mounts each installed snap as "/snap/<name>".
        std::string snapRoot = "/snap";
        // The file-system UUID of the volume holding a path; none when it cannot be read.
        std::function<std::optional<std::string>(std::string_view)> volumeUUID;
    };
    // The sources over explicit parts, what tests and the bench build.
    static LeftoverSources over(Parts parts);
    // The sources of this system for `home`: Flatpak and snapd through the standard reader, the
    // catalog over this process's places, the system clock.
    static LeftoverSources live(const std::string& home);
    // The same with the tools found and run through `reader` and the catalog over `catalogPlaces`.
    static LeftoverSources live(const std::string& home, std::optional<FlatpakReader> reader,
                                AppCatalog::Places catalogPlaces);
};

// The paths a cleanup rule already takes in a scan: never shown again as leftovers.
struct LeftoverClaims {
    std::set<std::string> matched;
    std::set<std::string> ancestors;

    static LeftoverClaims build(const ScanTree& tree, const RuleSet& rules, const MatchContext& context);
    bool isClaimed(const std::string& path, const std::set<std::string>& movedPaths,
                   const IgnoredFolders& ignored) const;
};

} // namespace kelvarin

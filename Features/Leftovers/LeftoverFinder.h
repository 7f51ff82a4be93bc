#pragma once

#include "Cleanup/ReviewItem.h"
#include "Features/Leftovers/AppPresence.h"
#include "Features/Leftovers/LeftoverSources.h"
#include "Features/Leftovers/RelatedApps.h"
#include "Rules/AppFootprint.h"
#include "Rules/FolderIndex.h"
#include "Rules/RuleSet.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kelvarin {

// One application whose data outlived it: gone, or kept for now with the doubt that keeps it.
struct LeftoverApp {
    std::string identifier;             // as the folder name writes it
    std::optional<LeftoverDoubt> doubt; // none: gone
    std::vector<FootprintItem> items;   // largest first
    std::vector<std::string> appGroups;
    std::optional<std::string> relatedApp; // path of an installed app of the same developer

    bool isGone() const { return !doubt.has_value(); }
    std::string id() const; // the identifier lower-cased
    std::int64_t totalBytes() const;
    std::optional<std::chrono::sys_seconds> lastModified() const;
    // The Review items of a gone application's offerable items, measured now; none for a kept one.
    std::vector<ReviewItem> reviewItems(double scannedAt) const;

    friend bool operator==(const LeftoverApp&, const LeftoverApp&) = default;
};

// An item may go to Review: not a login item, not protected, its size known.
bool isOfferable(const FootprintItem& item);
// It enters Review selected: low risk and high confidence.
bool isPreselected(const FootprintItem& item);

// What the finder found: apps (gone first, larger first), unidentified folders, unreadable places.
struct LeftoverReport {
    std::vector<LeftoverApp> apps;
    std::vector<FootprintItem> unidentified;
    std::vector<std::string> unreadable;

    LeftoverReport() = default;
    // Sorts the three lists; the only way a report is made.
    LeftoverReport(std::vector<LeftoverApp> apps, std::vector<FootprintItem> unidentified,
                   std::vector<std::string> unreadable);

    std::vector<LeftoverApp> gone() const;
    std::vector<LeftoverApp> kept() const;
    std::int64_t goneBytes() const;
    // Without the items at `paths`; an app left with none goes.
    LeftoverReport removing(const std::set<std::string>& paths) const;
    bool isEmpty() const { return apps.empty() && unidentified.empty(); }

    friend bool operator==(const LeftoverReport&, const LeftoverReport&) = default;
};

// Walks the data folders of Flatpak apps (~/.var/app: the one place where a removed app's data can
// be told apart) and judges each folder's owner against the presence snapshot. Pure over its inputs.
struct LeftoverFinder {
    struct Inputs {
        const FolderIndex& index;
        const RuleSet& rules;
        const AppPresence& presence;
        std::set<std::string> installedNames;
        std::function<bool(const std::string&)> isClaimed;
        std::function<std::optional<LeftoverDoubt>(const std::string&)> recentChange;
        const RelatedApps& related;
    };
    struct Group {
        std::vector<LeftoverCandidate> candidates;
        std::vector<FootprintItem> items;
    };

    // What one refresh reads besides the live sources: values, so it may run on any thread.
    struct Scope {
        const ScanTree& tree;
        const RuleSet& rules;
        MatchContext context;
        std::vector<std::string> denied; // the scan's inaccessible paths
        std::vector<std::string> running;
        std::set<std::string> moved;
        IgnoredFolders ignored;
    };
    // One refresh: installed apps, presence, claims, folder index, related apps, then the finder.
    static LeftoverReport refresh(const LeftoverSources& sources, const Scope& scope);

    // The rules whose folders are walked: Flatpak's data folders only.
    static std::vector<const FootprintRule*> walkedRules(const RuleSet& rules);
    static LeftoverReport run(const Inputs& inputs);
    // None when the application is installed.
    static std::optional<LeftoverApp> appEntry(const Group& group, const Inputs& inputs);
};

} // namespace kelvarin

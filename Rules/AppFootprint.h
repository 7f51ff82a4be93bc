#pragma once

#include "Rules/CleanupRule.h"
#include "Rules/FootprintRule.h"
#include "Rules/InstalledApp.h"
#include "Rules/RuleSet.h"
#include "StorageEngine/ScanTree.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kelvarin {

// The data group an item is shown under: the footprint rules' own groups.
using AppDataGroup = FootprintGroup;

// One file or folder an application keeps, as a footprint rule found it.
struct FootprintItem {
    std::string path;
    AppDataGroup group = AppDataGroup::other;
    std::optional<std::int64_t> bytes;
    std::optional<std::string> ruleID;
    Confidence confidence = Confidence::high;
    Risk risk = Risk::review;
    std::string evidence;
    bool isShared = false;
    std::optional<std::chrono::sys_seconds> modified;

    friend bool operator==(const FootprintItem&, const FootprintItem&) = default;
};

// Everything an application keeps on disk: its bundle first, then what the rules found, each path
// once, and the groups in which something could not be read.
struct AppFootprint {
    std::vector<FootprintItem> items;
    std::set<AppDataGroup> unchecked;

    struct GroupRow {
        AppDataGroup group;
        std::vector<FootprintItem> items;
        std::int64_t bytes = 0;
        friend bool operator==(const GroupRow&, const GroupRow&) = default;
    };

    // The footprints of all applications in one pass over the rule folders, by application path.
    static std::unordered_map<std::string, AppFootprint>
    build(const std::vector<InstalledApp>& apps, const ScanTree& tree, const RuleSet& rules,
          const std::vector<std::string>& unreadableFolders);
    // The values an application gives a rule's placeholder, each with the group of its matches.
    static std::vector<std::pair<std::string, AppDataGroup>> placeholderValues(const InstalledApp& app,
                                                                               const FootprintRule& rule);
    // Marks every non-bundle item whose path another footprint also holds.
    static void markShared(std::unordered_map<std::string, AppFootprint>& footprints);

    // Rows by group: largest first (equal sizes by the group's case name), then empty rows for
    // unchecked groups without items, in declaration order.
    std::vector<GroupRow> groups() const;
    std::int64_t bundleBytes() const;
    std::int64_t dataBytes() const;
    bool isBundleOnly() const;

    friend bool operator==(const AppFootprint&, const AppFootprint&) = default;
};

} // namespace kelvarin

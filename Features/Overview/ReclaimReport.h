#pragma once

#include "FileSystemPrimitives/EnumText.h"
#include "Rules/MatchContext.h"
#include "Rules/RuleMatch.h"
#include "Rules/RuleSet.h"
#include "StorageEngine/NodeID.h"
#include "StorageEngine/ScanTree.h"
#include "Visualization/CityMark.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin {

// What the cleanup rules could win back on the startup disk, grouped by rule: the places the
// Review tray could move to the Trash. A value, built off the main thread from one scan tree.
struct ReclaimReport {
    enum class Tier { safe, check };

    struct Entry {
        RuleMatch match;
        std::string path;             // exact bytes of the matched node's path
        std::optional<NodeID> parent; // none for the tree's root
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    struct Group {
        SharedRule rule;
        std::vector<Entry> entries; // in the matcher's order

        Tier tier() const { return tierOf(*rule); }
        std::int64_t bytes() const;
        // Where the group's labels and pins stand: one shared parent folder, or each entry.
        std::vector<std::pair<NodeID, std::int64_t>> labelPlaces() const;
        friend bool operator==(const Group&, const Group&) = default;
    };

    std::vector<Group> groups; // largest first, equal bytes by rule id
    bool isLowerBound = false;
    // The tree the matches name, shared with the scan's result; what "Add to Review" builds items
    // from, so a newer result cannot turn the report's nodes into other files.
    std::shared_ptr<const ScanTree> tree;

    static const ReclaimReport& empty();
    static Tier tierOf(const CleanupRule& rule) { return rule.isSafeToClean() ? Tier::safe : Tier::check; }
    static ReclaimReport build(const ScanTree& tree, const RuleSet& rules, const MatchContext& context,
                               bool isLowerBound);

    bool hasGroups() const { return !groups.empty(); }
    CityMarks marks() const;
    CityMarkTags markTags() const;
    std::int64_t safeBytes() const;
    // Without the places at or below a moved path.
    ReclaimReport removingMoved(const std::set<std::string>& movedPaths) const;

    // The tree is where the report came from, not what it says.
    friend bool operator==(const ReclaimReport& a, const ReclaimReport& b) {
        return a.groups == b.groups && a.isLowerBound == b.isLowerBound;
    }
};

template <>
inline constexpr auto enumNames<ReclaimReport::Tier> = nameTable<ReclaimReport::Tier>({
    {ReclaimReport::Tier::safe, "safe"},
    {ReclaimReport::Tier::check, "check"},
});

} // namespace kelvarin

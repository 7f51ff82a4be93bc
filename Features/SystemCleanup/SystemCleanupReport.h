#pragma once

#include "Features/ToolCards/DeveloperReport.h"
#include "Rules/LinuxPlaces.h"
#include "Rules/MatchContext.h"
#include "Rules/RuleSet.h"
#include "StorageEngine/InaccessibleItem.h"
#include "StorageEngine/ScanTree.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kelvarin {

// What the System Cleanup page builds from one scan, and the decisions it draws from it. Qt-free, so
// the bench measures the same code.
namespace SystemCleanup {

// Where the page stands: no scan yet, a scan running, the last one failed, matching the groups, or a
// report with no group or with groups.
enum class Stage { idle, scanning, unreadable, matching, empty, ready };

// The scan session's phase as far as the stage needs it.
enum class Phase { idle, scanning, done, stopped, failed, updating };

// A failed scan shows as unreadable even over an older report; a stored report counts before moved
// paths are taken out.
Stage stageOf(Phase phase, const std::optional<DeveloperReport>& report);

// The caches folder the page accounts for: the XDG cache folder (default ~/.cache) resolved for the
// rule set, so another root goes in front.
std::string cachesFolder(const RuleSet& rules, const XdgBases& bases);

// What is left of the folder's bytes once the matches inside it are taken off; never below 0.
std::int64_t unidentifiedBytes(std::int64_t folder, std::int64_t matched);

// The allocated bytes of the caches folder that no outermost match of any cleanup rule strictly
// inside it covers, at least 0; none when the folder is not in the tree.
std::optional<std::int64_t> measureUnidentifiedCaches(const ScanTree& tree, const RuleSet& rules,
                                                      const MatchContext& context, const std::string& folder);

struct Build {
    DeveloperReport report; // `absent` always empty
    std::optional<std::int64_t> unidentifiedCaches;
};

// The system rules' report and the unidentified caches (measured with every rule of `rules`).
Build build(const ScanTree& tree, const RuleSet& rules, const MatchContext& context,
            const std::vector<InaccessibleItem>& inaccessible, const std::string& cachesFolder);

// The report as the page shows it: entries at exactly a moved path taken out.
DeveloperReport shownReport(const std::optional<DeveloperReport>& report, const std::set<std::string>& moved);

// The group whose key is the selection, else the first; none without groups.
const DeveloperTool* selectedGroup(const DeveloperReport& shown, const std::string& selection);

// What stands beside the group list: the selected group's card, the snapshots card (chosen, or in
// place of groups when none was found), or the nothing-to-clean message when there are neither.
enum class Detail { group, snapshots, nothing };
Detail detailOf(const DeveloperReport& shown, const std::string& selection, bool listsSnapshots);

// The local snapshots: one optional date per snapshot, still loading, or not known.
struct Snapshots {
    using Date = std::chrono::system_clock::time_point;
    enum class Kind { dates, loading, unknown };
    Kind kind = Kind::loading;
    std::vector<std::optional<Date>> dates;

    static Snapshots loading() { return {}; }
    static Snapshots unknown() { return {Kind::unknown, {}}; }
    static Snapshots of(std::vector<std::optional<Date>> dates) { return {Kind::dates, std::move(dates)}; }
    // The first entry with a date: the list comes oldest first, undated ones last.
    std::optional<Date> oldest() const;

    friend bool operator==(const Snapshots&, const Snapshots&) = default;
};

} // namespace SystemCleanup

} // namespace kelvarin

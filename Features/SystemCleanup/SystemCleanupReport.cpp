/*
 * Turns one scan tree into the page's data, then decides from that data and the selection what the
 * page shows. The build step yields the result to store; the shown report is derived from it and
 * the moved paths, and the choice of group and of detail reads that derived report. No state is
 * kept between calls, so the same arguments give the same answer.
 */
#include "Features/SystemCleanup/SystemCleanupReport.h"

#include "Rules/RuleMatcher.h"
#include "StorageEngine/NodeAtPath.h"

#include <algorithm>

namespace kelvarin::SystemCleanup {

Stage stageOf(Phase phase, const std::optional<DeveloperReport>& report) {
    if (phase == Phase::scanning)
        return Stage::scanning;
    if (phase == Phase::failed)
        return Stage::unreadable;
    // Tested before idle, so a held report keeps its groups showing while the phase is idle or
    // updating. Without one, done, stopped and updating fall through to matching.
    if (report)
        return report->tools.empty() ? Stage::empty : Stage::ready;
    if (phase == Phase::idle)
        return Stage::idle;
    return Stage::matching;
}

std::string cachesFolder(const RuleSet& rules, const XdgBases& bases) {
    return rules.resolve(bases.cache);
}

std::optional<std::int64_t> measureUnidentifiedCaches(const ScanTree& tree, const RuleSet& rules,
                                                      const MatchContext& context,
                                                      const std::string& folder) {
    const std::optional<NodeID> node = nodeAtPath(tree, folder);
    if (!node)
        return std::nullopt;
    // The closing slash keeps siblings out: for /home/u/.cache the prefix /home/u/.cache/ rejects
    // /home/u/.cache-old, and a match on the folder itself.
    const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    std::int64_t matched = 0;
    // Every outermost match counts, whatever its age or project: the rest is what no rule explains.
    for (const RuleMatch& match : RuleMatcher::outermost(RuleMatcher(rules).match(tree, context), tree))
        if (tree.rawPath(match.node).starts_with(prefix))
            matched += match.allocatedSize;
    return unidentifiedBytes(tree.allocatedSize(*node), matched);
}

std::int64_t unidentifiedBytes(std::int64_t folder, std::int64_t matched) {
    // With 100 bytes in the folder and 130 matched this gives 0, not -30; the model keeps -1 for
    // "not measured".
    return std::max<std::int64_t>(0, folder - matched);
}

Build build(const ScanTree& tree, const RuleSet& rules, const MatchContext& context,
            const std::vector<InaccessibleItem>& inaccessible, const std::string& cachesFolder) {
    Build result;
    // The report takes the system rules alone, while the measurement below takes the full set, so
    // a cache that another module's rule matches is not counted as unidentified.
    result.report = DeveloperReport::build(tree, rules.filtered(RuleModule::system), context, inaccessible);
    result.report.absent.clear();
    result.unidentifiedCaches = measureUnidentifiedCaches(tree, rules, context, cachesFolder);
    return result;
}

DeveloperReport shownReport(const std::optional<DeveloperReport>& report,
                            const std::set<std::string>& moved) {
    if (!report)
        return {};
    if (moved.empty())
        return *report;
    DeveloperReport shown = DeveloperReport::derive(std::nullopt, std::nullopt, moved, report->tools);
    shown.absent.clear();
    // The derive call receives only the tools, so the tree is carried over here; the rows' node
    // ids have meaning only in the tree they came from.
    shown.tree = report->tree;
    return shown;
}

// The result points into `shown`, so the caller must keep that report alive while using it.
const DeveloperTool* selectedGroup(const DeveloperReport& shown, const std::string& selection) {
    if (shown.tools.empty())
        return nullptr;
    const auto found = std::ranges::find(shown.tools, selection, &DeveloperTool::ecosystem);
    return found == shown.tools.end() ? &shown.tools.front() : &*found;
}

Detail detailOf(const DeveloperReport& shown, const std::string& selection, bool listsSnapshots) {
    if (shown.tools.empty())
        return listsSnapshots ? Detail::snapshots : Detail::nothing;
    return listsSnapshots && selection == "snapshots" ? Detail::snapshots : Detail::group;
}

std::optional<Snapshots::Date> Snapshots::oldest() const {
    if (kind != Kind::dates)
        return std::nullopt;
    for (const std::optional<Date>& date : dates)
        if (date)
            return date;
    return std::nullopt;
}

} // namespace kelvarin::SystemCleanup

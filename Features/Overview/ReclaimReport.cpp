/*
 * Builds the report of what the cleanup rules could move to the Trash and derives figures and city
 * marks from it. build matches the rules against the tree, drops what cannot be moved or frees
 * nothing, gathers the rest by rule and sorts the groups by size. The other methods read those
 * groups without changing them, and removingMoved returns a new report. Entries name nodes of the
 * tree held in the same report, so the two must stay together.
 */
#include "Features/Overview/ReclaimReport.h"

#include "Rules/RuleMatcher.h"
#include "StorageEngine/NodeFlags.h"

#include <algorithm>
#include <map>

namespace kelvarin {

namespace {

CityMark markOf(ReclaimReport::Tier tier) {
    return tier == ReclaimReport::Tier::safe ? CityMark::solid : CityMark::dashed;
}

} // namespace

// One shared instance, created on the first call. Its tree pointer is null.
const ReclaimReport& ReclaimReport::empty() {
    static const ReclaimReport report{};
    return report;
}

std::int64_t ReclaimReport::Group::bytes() const {
    std::int64_t sum = 0;
    for (const Entry& entry : entries)
        sum += entry.match.allocatedSize;
    return sum;
}

std::vector<std::pair<NodeID, std::int64_t>> ReclaimReport::Group::labelPlaces() const {
    if (entries.empty())
        return {};
    // Labels merge only when two or more entries have the same known parent. Three entries of 4, 3
    // and 2 GB in one folder give a single place on that folder with 9 GB; a lone entry keeps its
    // own node.
    const auto& shared = entries.front().parent;
    const bool oneParent =
        entries.size() >= 2 && shared &&
        std::ranges::all_of(entries, [&shared](const Entry& entry) { return entry.parent == shared; });
    if (oneParent)
        return {{*shared, bytes()}};
    std::vector<std::pair<NodeID, std::int64_t>> places;
    places.reserve(entries.size());
    for (const Entry& entry : entries)
        places.emplace_back(entry.match.node, entry.match.allocatedSize);
    return places;
}

ReclaimReport ReclaimReport::build(const ScanTree& tree, const RuleSet& rules, const MatchContext& context,
                                   bool isLowerBound) {
    const RuleMatcher matcher(rules);
    // Sizes are simply added up later, so a match inside another one would count twice; hence the
    // reduction to the outermost.
    auto matches = RuleMatcher::outermost(matcher.actionableMatches(tree, context), tree);

    std::vector<Group> groups;
    std::map<std::string, std::size_t> groupOfRule;
    for (RuleMatch& match : matches) {
        if (match.rule->action != RuleAction::moveToTrash || match.rule->risk == Risk::protected_ ||
            tree.flags(match.node).contains(NodeFlags::dataless) || match.allocatedSize < 1)
            continue;
        // Maps the rule id to an index, not a pointer, because groups may reallocate as it grows.
        // A known id keeps its index, and a new one gets the slot about to be appended.
        auto [slot, isNew] = groupOfRule.try_emplace(match.rule->id, groups.size());
        if (isNew)
            groups.push_back(Group{match.rule, {}});
        // Copied first, because the braces below are evaluated left to right and match has been
        // moved from by the time the path and parent are looked up.
        const NodeID node = match.node;
        groups[slot->second].entries.push_back(
            Entry{std::move(match), tree.rawPath(node), tree.parent(node)});
    }
    // Pairs each sum with its group's index, so bytes() runs once per group and not in every
    // comparison.
    std::vector<std::pair<std::int64_t, std::size_t>> order;
    order.reserve(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i)
        order.emplace_back(groups[i].bytes(), i);
    std::ranges::sort(order, [&groups](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first > b.first;
        // Rule ids are unique among the groups, so ties are settled and the order is the same on
        // each run.
        return groups[a.second].rule->id < groups[b.second].rule->id;
    });
    ReclaimReport report;
    report.groups.reserve(groups.size());
    for (const auto& [bytes, index] : order)
        report.groups.push_back(std::move(groups[index]));
    report.isLowerBound = isLowerBound;
    // Copy-constructed, so the report does not depend on the caller's reference staying alive.
    report.tree = std::make_shared<const ScanTree>(tree);
    return report;
}

CityMarks ReclaimReport::marks() const {
    CityMarks marks;
    for (const Group& group : groups)
        for (const Entry& entry : group.entries)
            marks[entry.match.node] = markOf(group.tier());
    return marks;
}

// Tags stand on labelPlaces, so a tag can sit on a parent folder that marks() does not contain.
CityMarkTags ReclaimReport::markTags() const {
    CityMarkTags tags;
    for (const Group& group : groups)
        for (const auto& [node, bytes] : group.labelPlaces())
            tags[node] = CityMarkTag{bytes, markOf(group.tier())};
    return tags;
}

std::int64_t ReclaimReport::safeBytes() const {
    std::int64_t sum = 0;
    for (const Group& group : groups)
        if (group.tier() == Tier::safe)
            sum += group.bytes();
    return sum;
}

ReclaimReport ReclaimReport::removingMoved(const std::set<std::string>& movedPaths) const {
    if (movedPaths.empty())
        return *this;
    // The path itself or one of its folders: each prefix that ends before a "/".
    const auto isMoved = [&movedPaths](const std::string& path) {
        if (movedPaths.contains(path))
            return true;
        // Starting at 1 skips the leading slash. For "/a/b/c" the prefixes "/a" and "/a/b" are
        // tested, so a moved "/a/b" removes it, but "/a/bc" stays.
        for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
             slash = path.find('/', slash + 1))
            if (movedPaths.contains(path.substr(0, slash)))
                return true;
        return false;
    };
    ReclaimReport report;
    report.isLowerBound = isLowerBound;
    report.tree = tree;
    for (const Group& group : groups) {
        Group kept{group.rule, {}};
        for (const Entry& entry : group.entries)
            if (!isMoved(entry.path))
                kept.entries.push_back(entry);
        // A group left without entries is dropped, so hasGroups turns false once everything has
        // moved.
        if (!kept.entries.empty())
            report.groups.push_back(std::move(kept));
    }
    return report;
}

} // namespace kelvarin

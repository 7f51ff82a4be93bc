/*
 * Splits System Data into parts by sorting the classified places of one scan tree into kinds,
 * flagging kinds that hold unreadable items, and appending what was measured outside the tree. The
 * build works out each place's raw path once and keeps the paths in the order of the places, so an
 * index into one list serves for the other. Marks and label nodes refer to nodes of that same
 * tree. The label tags are made later, from the finished parts.
 */
#include "Features/Overview/SystemDataReport.h"

#include "Rules/SystemDataClassifier.h"

#include <algorithm>
#include <map>

namespace kelvarin {

namespace {

using Kind = SystemDataReport::Kind;
using RulePart = SystemDataRule::Part;

// The slash test stops "/a/bc" from passing as something below "/a/b".
bool isAtOrBelow(std::string_view path, std::string_view folder) {
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

} // namespace

const SystemDataReport& SystemDataReport::empty() {
    static const SystemDataReport report{};
    return report;
}

std::optional<Kind> SystemDataReport::kindOf(RulePart part) {
    if (part == RulePart::elsewhere)
        return std::nullopt;
    // The two enums are joined by the spelling of their cases, not by their values, so renaming a
    // case on one side alone breaks the link.
    return parse<Kind>(name(part));
}

std::optional<RulePart>
SystemDataReport::innermostRulePart(std::string_view path,
                                    const std::vector<SystemDataClassification::Place>& places,
                                    const std::vector<std::string>& paths) {
    std::optional<std::size_t> winner;
    // Every place that holds the path is the path itself or one of its ancestors, so the longest
    // is the deepest: for "/a/b/c", "/a/b" beats "/a". Needs paths[i] to be the path of places[i].
    for (std::size_t i = 0; i < places.size(); ++i)
        if (isAtOrBelow(path, paths[i]) && (!winner || paths[i].size() > paths[*winner].size()))
            winner = i;
    if (!winner)
        return std::nullopt;
    return places[*winner].rule.part;
}

void SystemDataReport::markPlace(const ScanTree& tree, NodeID node, const std::string& path,
                                 const std::vector<std::string>& excluded, CityMarks& marks) {
    // An excluded folder strictly below this one moves the marking down to the children and leaves
    // the node itself unmarked. With "/a/x" excluded, "/a/b" is marked solid and "/a/x" gets
    // nothing. One hit is enough, because each child is checked against the full list again.
    for (const std::string& folder : excluded) {
        if (folder.size() > path.size() && folder.starts_with(path) && folder[path.size()] == '/') {
            for (const NodeID child : tree.children(node)) {
                const std::string_view name = tree.nameBytes(child);
                // Without a name there is no path to compare with the excluded folders, so the
                // child is marked whole.
                if (name.empty())
                    marks[child] = CityMark::solid;
                else
                    markPlace(tree, child, path + "/" + std::string(name), excluded, marks);
            }
            return;
        }
    }
    if (std::ranges::find(excluded, path) != excluded.end())
        return;
    marks[node] = CityMark::solid;
}

std::vector<SystemDataReport::Part> SystemDataReport::outsideParts(const Outside& outside,
                                                                   std::int64_t rootBytes) {
    std::vector<Part> parts;
    if (outside.swapAndSleepImage && *outside.swapAndSleepImage >= 1)
        parts.push_back(Part{.kind = Kind::swap, .bytes = outside.swapAndSleepImage});
    if (outside.snapshotCount && *outside.snapshotCount >= 1)
        parts.push_back(Part{.kind = Kind::snapshots, .count = outside.snapshotCount});
    // The part of swap the scan already counted is inside rootBytes and must not be subtracted
    // twice. With 100 used, 70 in the tree and 20 of swap, 5 of it scanned, the remainder is 30 -
    // 15 = 15.
    const std::int64_t remainder =
        (outside.used - rootBytes) - (outside.swapAndSleepImage.value_or(0) - outside.swapCountedByScan);
    if (remainder >= 1)
        parts.push_back(Part{.kind = Kind::notIdentified, .bytes = remainder});
    return parts;
}

SystemDataReport SystemDataReport::build(const ScanTree& tree, const RuleSet& rules,
                                         const std::vector<InaccessibleItem>& inaccessible,
                                         const Outside& outside, bool isLowerBound) {
    const auto places = SystemDataClassifier(rules).classify(tree).places;
    std::vector<std::string> paths;
    paths.reserve(places.size());
    std::vector<std::string> excluded;
    for (const auto& place : places) {
        paths.push_back(tree.rawPath(place.node));
        // These places become no part of their own, since kindOf gives none for them, but they
        // must stay unmarked inside the places that hold them.
        if (place.rule.part == RulePart::elsewhere)
            excluded.push_back(paths.back());
    }

    std::map<Kind, Part> named;
    // The first rule to reach a kind stays the part's rule; later ones only add places or the
    // permission flag.
    const auto partFor = [&named](Kind kind, const SystemDataRule& rule) -> Part& {
        auto [slot, isNew] = named.try_emplace(kind);
        if (isNew) {
            slot->second.kind = kind;
            slot->second.rule = rule;
        }
        return slot->second;
    };
    for (std::size_t i = 0; i < places.size(); ++i) {
        const auto kind = kindOf(places[i].rule.part);
        if (places[i].bytes < 1 || !kind)
            continue;
        partFor(*kind, places[i].rule).places.push_back(Place{places[i].node, paths[i], places[i].bytes});
    }

    std::vector<std::optional<RulePart>> holders; // each unreadable item's innermost place
    holders.reserve(inaccessible.size());
    for (const InaccessibleItem& item : inaccessible)
        holders.push_back(innermostRulePart(item.path, places, paths));
    // A part needs permission when an unreadable item has its innermost place in that part, or
    // matches one of the rule's patterns. The second test also reaches folders that have no
    // classified place, so it can create a part without bytes.
    for (const SystemDataRule& rule : rules.systemDataRules) {
        const auto kind = kindOf(rule.part);
        if (!kind)
            continue;
        const auto patterns = rules.patterns(rule.paths);
        bool refused = false;
        for (std::size_t i = 0; i < inaccessible.size() && !refused; ++i)
            refused = holders[i] == rule.part || std::ranges::any_of(patterns, [&](const PathPattern& p) {
                          return p.matches(inaccessible[i].path);
                      });
        if (refused)
            partFor(*kind, rule).needsPermission = true;
    }

    SystemDataReport report;
    std::vector<Part> kept;
    for (auto& [kind, part] : named) {
        // Must come before the label is chosen below, which takes the front place as the largest.
        // The path settles ties, so equal sizes keep a fixed order.
        std::ranges::sort(part.places, [](const Place& a, const Place& b) {
            return a.bytes != b.bytes ? a.bytes > b.bytes : a.path < b.path;
        });
        std::int64_t sum = 0;
        for (const Place& place : part.places)
            sum += place.bytes;
        part.bytes = sum == 0 ? std::nullopt : std::optional(sum);
        // A part without bytes stays only to show that permission is needed.
        if (!part.bytes && !part.needsPermission)
            continue;
        if (!part.places.empty()) {
            report.labelNodes[part.places.front().node] = kind;
            for (const Place& place : part.places)
                markPlace(tree, place.node, place.path, excluded, report.marks);
        }
        kept.push_back(std::move(part));
    }
    // Parts without bytes count as 0 and sink to the end. The outside parts are appended after
    // this sort and so stay last, whatever their size.
    std::ranges::sort(kept, [](const Part& a, const Part& b) {
        const auto x = a.bytes.value_or(0), y = b.bytes.value_or(0);
        return x != y ? x > y : name(a.kind) < name(b.kind);
    });
    report.parts = std::move(kept);
    for (Part& part : outsideParts(outside, tree.allocatedSize(tree.root)))
        report.parts.push_back(std::move(part));
    report.isLowerBound = isLowerBound;
    return report;
}

CityMarkTags SystemDataReport::markTags() const {
    CityMarkTags tags;
    for (const auto& [node, kind] : labelNodes) {
        const Part* found = part(kind);
        tags[node] = CityMarkTag{found ? found->bytes.value_or(0) : 0, CityMark::solid};
    }
    return tags;
}

// Swap is included, while snapshots carry a count without bytes and add 0.
std::int64_t SystemDataReport::namedBytes() const {
    std::int64_t sum = 0;
    for (const Part& p : parts)
        if (p.kind != Kind::notIdentified)
            sum += p.bytes.value_or(0);
    return sum;
}

const SystemDataReport::Part* SystemDataReport::part(Kind kind) const {
    const auto found = std::ranges::find(parts, kind, &Part::kind);
    return found == parts.end() ? nullptr : &*found;
}

} // namespace kelvarin

/*
 * Turns a rule set and a scanned tree into sorted matches. The constructor files each rule's
 * patterns in an index under the rule's position in rules_, and a walk returns hits whose owner is
 * that position. matchTree does the file checks and device queries and returns facts keyed by
 * node; match looks them up in its context, so they must belong to the same tree.
 * actionableMatches narrows what match returns, while outermost and objectAnchors use no matcher
 * state.
 */
#include "Rules/RuleMatcher.h"

#include "Rules/AndroidImages.h"
#include "Rules/ProjectRequirement.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace kelvarin {

namespace {

// Largest first, equal sizes by node. A match is large: the sort moves places, then each match
// moves once.
void sortBySize(std::vector<RuleMatch>& matches) {
    // Holds positions into matches, so nothing moves until the order is final. Sizes 5, 9, 9 give
    // 1, 2, 0 if the second match has a smaller node than the third. Two rules matching one node
    // tie fully and keep their incoming order.
    std::vector<std::size_t> order(matches.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, [&matches](std::size_t a, std::size_t b) {
        if (matches[a].allocatedSize != matches[b].allocatedSize) {
            return matches[a].allocatedSize > matches[b].allocatedSize;
        }
        return matches[a].node < matches[b].node;
    });
    std::vector<RuleMatch> sorted;
    sorted.reserve(matches.size());
    for (const std::size_t i : order) {
        sorted.push_back(std::move(matches[i]));
    }
    matches = std::move(sorted);
}

} // namespace

// Position i in rules_ is the owner number in both indexes and the key of deviceFolders_, so
// rules_ must keep its order once built.
RuleMatcher::RuleMatcher(const RuleSet& rules) {
    rules_.reserve(rules.cleanupRules.size());
    for (const CleanupRule& rule : rules.cleanupRules)
        rules_.emplace_back(rule);
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        const CleanupRule& rule = *rules_[i];
        const auto owner = static_cast<std::int32_t>(i);
        for (const auto& pattern : rules.patterns(rule.paths)) {
            index_.add(pattern, owner);
            // matchPreview judges no conditions, so a rule that has some is left out here instead
            // of matching unchecked.
            if (!rule.hasConditions()) {
                previewIndex_.add(pattern, owner);
            }
        }
        if (rule.notUsedByAVDs) {
            std::string folder = *rule.notUsedByAVDs;
            // With home /home/u and root /mnt, ~/avd becomes /home/u/avd and then /mnt/home/u/avd.
            // The root / is not put in front, as that would double the slash.
            if (folder.starts_with("~/")) {
                folder = rules.home + folder.substr(1);
            }
            if (rules.root != "/") {
                folder = rules.root + folder;
            }
            deviceFolders_.emplace(static_cast<std::int64_t>(i), std::move(folder));
        }
    }
}

std::vector<RuleMatch> RuleMatcher::match(const ScanTree& tree, const MatchContext& context) const {
    std::vector<RuleMatch> matches;
    if (!index_.hasPatterns()) {
        return matches;
    }
    const auto walk = index_.walk(tree);
    matches.reserve(walk.hits.size());
    const bool filterIgnored = !context.ignored.isEmpty();
    for (const auto& hit : walk.hits) {
        if (filterIgnored && context.ignored.overlaps(tree.path(hit.node))) {
            continue;
        }
        const SharedRule& shared = rules_[static_cast<std::size_t>(hit.owner)];
        const CleanupRule& rule = *shared;
        // Retention comes first and ends the hit: the rule's other conditions are not looked at,
        // and a match is made whatever the state, which actionableMatches filters later.
        if (rule.keepRecent) {
            const auto lastChange = ProjectFacts::latestChange(tree, hit.node, {});
            matches.push_back(RuleMatch{
                shared, hit.node, hit.size, std::nullopt,
                RetentionMatch::judge(*rule.keepRecent, lastChange, context.retention, context.asOf),
                std::nullopt});
            continue;
        }
        // Membership in the facts decides, so without gathered facts such a rule matches nothing.
        if (rule.contains && !context.facts.containing.contains(hit.node)) {
            continue;
        }
        // Absence from unusedImages means in use, no answer from the query, or no image id; each
        // of these keeps the image.
        if (rule.notUsedByAVDs && !context.facts.unusedImages.contains(hit.node)) {
            continue;
        }
        if (rule.project) {
            auto project = context.projectMatch(hit.node);
            if (!project) {
                continue;
            }
            matches.push_back(
                RuleMatch{shared, hit.node, hit.size, std::move(project), std::nullopt, std::nullopt});
            continue;
        }
        std::optional<std::string> devices;
        if (const auto found = deviceFolders_.find(hit.owner); found != deviceFolders_.end()) {
            devices = found->second;
        }
        matches.push_back(
            RuleMatch{shared, hit.node, hit.size, std::nullopt, std::nullopt, std::move(devices)});
    }
    sortBySize(matches);
    return matches;
}

std::vector<RuleMatch> RuleMatcher::actionableMatches(const ScanTree& tree,
                                                      const MatchContext& context) const {
    auto matches = match(tree, context);
    std::erase_if(matches, [](const RuleMatch& m) {
        return (m.retention && m.retention->state != RetentionState::old) ||
               (m.project && m.project->usage != ProjectUsage::inactive);
    });
    return matches;
}

// Climbs from each match's parent towards the root, looking for another matched node. Starting at
// the parent keeps a match from hiding itself, and two rules on one node both stay. With matches
// on /a, /a/b/c and /d, the climb from c passes b and meets a, so c is dropped.
std::vector<RuleMatch> RuleMatcher::outermost(const std::vector<RuleMatch>& matches, const ScanTree& tree) {
    std::unordered_set<NodeID> nodes;
    for (const auto& m : matches) {
        nodes.insert(m.node);
    }
    std::vector<RuleMatch> result;
    result.reserve(matches.size());
    for (const auto& m : matches) {
        bool inside = false;
        for (auto ancestor = tree.parent(m.node); ancestor; ancestor = tree.parent(*ancestor)) {
            if (nodes.contains(*ancestor)) {
                inside = true;
                break;
            }
        }
        if (!inside) {
            result.push_back(m);
        }
    }
    return result;
}

// Walks the same index as match and files the callbacks' answers by node. Two local caches limit
// the work: activity holds the latest change per parent folder, images the answer per devices
// folder.
ProjectFacts RuleMatcher::matchTree(const ScanTree& tree, const FileExists& fileExists,
                                    const ImagesInUse& imagesInUse) const {
    ProjectFacts facts;
    if (!index_.hasPatterns()) {
        return facts;
    }
    std::unordered_map<NodeID, std::optional<std::chrono::system_clock::time_point>> activity;
    std::map<std::string, std::optional<std::set<std::string>>> images;
    const auto walk = index_.walk(tree);
    for (const auto& hit : walk.hits) {
        const CleanupRule& rule = *rules_[static_cast<std::size_t>(hit.owner)];
        const NodeID node = hit.node;
        if (rule.contains && fileExists(tree.path(node) + "/" + *rule.contains)) {
            facts.containing.insert(node);
        }
        if (const auto folder = deviceFolders_.find(hit.owner); folder != deviceFolders_.end()) {
            auto cached = images.find(folder->second);
            if (cached == images.end()) {
                // A missing answer is cached too, so a failed query is not repeated for every
                // image that shares the folder.
                cached = images.emplace(folder->second, imagesInUse(folder->second)).first;
            }
            // Only a known answer can show an image unused; an unknown one keeps every image.
            if (cached->second) {
                const auto id = AndroidImages::imageID(tree.path(node));
                if (id && !cached->second->contains(*id)) {
                    facts.unusedImages.insert(node);
                }
            }
        }
        if (rule.project) {
            // The project is the folder around the matched node: for /p/app/build the markers are
            // looked for in /p/app. A node without a parent gets no project fact.
            const auto parent = tree.parent(node);
            if (!parent) {
                continue;
            }
            auto known = activity.find(*parent);
            if (known == activity.end()) {
                known = activity
                            .emplace(*parent, ProjectFacts::latestChange(tree, *parent,
                                                                         ProjectRequirement::excludedNames()))
                            .first;
            }
            const auto parentPath = tree.path(*parent);
            std::optional<std::string> marker;
            for (const auto& candidate : rule.project->markers) {
                if (fileExists(parentPath + "/" + candidate)) {
                    marker = candidate;
                    break;
                }
            }
            // A fact is stored even when no marker was found. If two project rules hit one node,
            // the later hit's fact replaces the earlier.
            facts.byCandidate.insert_or_assign(node, ProjectFact{*parent, parentPath, marker, known->second});
        }
    }
    return facts;
}

// Each distinct path text is indexed once, owned by its position in texts, so rules naming the
// same path share one lookup. The walk fills found by text; the rules are then visited in their
// own order.
std::vector<ObjectAnchor> RuleMatcher::objectAnchors(const RuleSet& rules, const ScanTree& tree) {
    PatternIndex index;
    std::vector<std::string> texts;
    for (const auto& rule : rules.objectRules) {
        for (const auto& path : rule.paths) {
            if (std::find(texts.begin(), texts.end(), path) != texts.end()) {
                continue;
            }
            if (const auto pattern = rules.pattern(path)) {
                index.add(*pattern, static_cast<std::int32_t>(texts.size()));
                texts.push_back(path);
            }
        }
    }
    std::map<std::string, std::pair<NodeID, std::int64_t>> found;
    if (index.hasPatterns()) {
        for (const auto& hit : index.walk(tree).hits) {
            // A wildcard path can hit several nodes; try_emplace keeps the first one the walk
            // returns.
            found.try_emplace(texts[static_cast<std::size_t>(hit.owner)], hit.node, hit.size);
        }
    }
    std::vector<ObjectAnchor> anchors;
    // The first of a rule's paths that is present: a tool may keep its objects in one of two stores.
    // Each Docker engine (Desktop, rootless, the system's) is a daemon of its own: every one found
    // anchors its own objects.
    for (const auto& rule : rules.objectRules) {
        const bool everyPlace = rule.objects && isDocker(*rule.objects);
        for (const auto& path : rule.paths) {
            if (const auto at = found.find(path); at != found.end()) {
                anchors.push_back(ObjectAnchor{rule, at->second.first, at->second.second});
                if (!everyPlace) {
                    break;
                }
            }
        }
    }
    return anchors;
}

std::vector<RuleMatch> RuleMatcher::matchPreview(const ScanPreview& preview) const {
    std::vector<RuleMatch> matches;
    if (preview.nodes.empty() || !previewIndex_.hasPatterns()) {
        return matches;
    }
    for (const auto& hit : previewIndex_.walkPreview(preview).hits) {
        matches.push_back(RuleMatch{rules_[static_cast<std::size_t>(hit.owner)], hit.node, hit.size,
                                    std::nullopt, std::nullopt, std::nullopt});
    }
    sortBySize(matches);
    return matches;
}

} // namespace kelvarin

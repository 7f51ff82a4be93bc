/*
 * Reads a ScanPreview as a tree of folders, using the slot in its node array as the position.
 * Construction goes through make, which refuses an empty preview, so slot 0 exists as the root for
 * the rest of the class. The constructor also builds the index from node id to slot.
 * ruleMatchedNodes then walks the tree from the root and carries down the rule patterns that still
 * fit, to find the folders worth opening.
 */
#include "Features/Overview/PreviewBreakdownTree.h"

#include "Rules/PathPattern.h"

#include <utility>
#include <vector>

namespace kelvarin {

PreviewBreakdownTree::PreviewBreakdownTree(ScanPreview preview) : preview_(std::move(preview)) {
    positions_.reserve(preview_.nodes.size());
    // Should a node id occur twice, the later slot replaces the earlier one.
    for (std::size_t slot = 0; slot < preview_.nodes.size(); ++slot)
        positions_.insert_or_assign(preview_.nodes[slot].node, static_cast<Position>(slot));
}

std::optional<PreviewBreakdownTree> PreviewBreakdownTree::make(ScanPreview preview) {
    if (preview.nodes.empty())
        return std::nullopt;
    return PreviewBreakdownTree(std::move(preview));
}

std::string PreviewBreakdownTree::path(Position slot) const {
    // Returned early so that a root named "/" stays "/"; the code below would turn it into an
    // empty string.
    if (slot == 0)
        return at(0).name;
    std::vector<const std::string*> names;
    for (Position current = slot; at(current).parent; current = *at(current).parent)
        names.push_back(&at(current).name);
    // The root's name is the prefix of the path. "/" is dropped because each name brings its own
    // slash: Library and Caches below "/" give "/Library/Caches", not "//Library/Caches".
    std::string result = at(0).name == "/" ? std::string() : at(0).name;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        result.push_back('/');
        result.append(**it);
    }
    return result;
}

NodeTraits PreviewBreakdownTree::traits(Position slot) const {
    const ScanPreview::Node& node = at(slot);
    NodeTraits traits = NodeTraits::folder;
    if (node.isUnreadable)
        traits |= NodeTraits::unreadable;
    if (node.containsUnknown)
        traits |= NodeTraits::unknownBelow;
    if (!node.isComplete)
        traits |= NodeTraits::counting;
    return traits;
}

std::unordered_set<PreviewBreakdownTree::Position>
PreviewBreakdownTree::ruleMatchedNodes(const RuleSet& rules) const {
    std::vector<PathPattern> patterns;
    const auto gather = [&](const std::vector<std::string>& paths) {
        for (const std::string& path : paths) {
            // Paths that do not parse are left out without an error.
            if (auto pattern = PathPattern::parse(path, rules.home, rules.temporary))
                patterns.push_back(std::move(*pattern));
        }
    };
    for (const CategoryRule& rule : rules.categoryRules)
        gather(rule.paths);
    for (const CleanupRule& rule : rules.cleanupRules) {
        if (!rule.project)
            gather(rule.paths);
    }

    // The root path as the rules see it: without the rule set's root in front.
    const std::string& scanned = at(0).name;
    // Only a whole leading folder is cut off. With the rule root "/mnt/disk", "/mnt/disk/Library"
    // becomes "/Library", while "/mnt/disk2" stays as it is because no slash follows the prefix.
    const std::string& ruleRoot = rules.root;
    std::string rootPath = scanned;
    if (ruleRoot != "/") {
        if (scanned == ruleRoot)
            rootPath = "/";
        else if (scanned.size() > ruleRoot.size() && scanned.starts_with(ruleRoot) &&
                 scanned[ruleRoot.size()] == '/')
            rootPath = scanned.substr(ruleRoot.size());
    }
    const std::size_t depth = PathPattern::pathComponents(rootPath).size();

    // Holds pointers into patterns, which must not grow from here on.
    std::vector<const PathPattern*> kept;
    for (const PathPattern& pattern : patterns) {
        // A prefix test: the root lies on the way to what the pattern names.
        if (pattern.components.size() > depth && pattern.mayContainMatch(rootPath))
            kept.push_back(&pattern);
    }
    std::unordered_set<Position> result;
    if (kept.empty())
        return result;

    using Component = PathPattern::Component;
    std::vector<std::pair<Position, std::vector<const PathPattern*>>> stack;
    stack.emplace_back(0, std::move(kept));
    while (!stack.empty()) {
        auto [slot, candidates] = std::move(stack.back());
        stack.pop_back();
        // Index of the pattern component that the children of this slot are compared with. For a
        // root seen as "/Library", its direct children meet components[1].
        const std::size_t level = depth + static_cast<std::size_t>(at(slot).depth);
        for (const Position child : children(slot)) {
            std::vector<const PathPattern*> below;
            for (const PathPattern* pattern : candidates) {
                // The child would be the pattern's last component, the named place itself, or lie
                // deeper. So "/Library/Caches/X" scanned from "/" collects Library and Caches but
                // not X, and the index below stays in range.
                if (pattern->components.size() <= level + 1)
                    continue;
                const Component& component = pattern->components[level];
                // A component that is not a plain name lets every child through, so the result may
                // hold folders with no real match below.
                if (component.kind != Component::Kind::name || component.name == at(child).name)
                    below.push_back(pattern);
            }
            // Children without a remaining pattern are not pushed, so their subtrees are never
            // visited.
            if (!below.empty()) {
                result.insert(child);
                stack.emplace_back(child, std::move(below));
            }
        }
    }
    return result;
}

} // namespace kelvarin

#pragma once

#include "Features/Overview/BreakdownTree.h"
#include "Features/Overview/StorageBreakdown.h"
#include "Rules/Classification.h"
#include "Rules/RuleSet.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kelvarin {

// Where each group's space begins in a tree, how many bytes of each folder belong to groups
// nested inside its region, and which folders must be opened rather than listed whole. Built in
// one pass over the classified nodes; the ranking and the building need nothing else.
// A boundary of a group is a classified node whose nearest classified ancestor is absent or of
// another category (or the unclassified root, for `other`). Borrows the classification: keep it
// alive while the index is used.
template <BreakdownTree Tree> class BreakdownIndex {
public:
    using Position = typename Tree::Position;

    // `pendingBelow` holds the folders whose classification below is not known yet (the preview's
    // rule-matched nodes; empty for a finished tree). Only the rule set's cleanup rules are read.
    BreakdownIndex(Tree tree, const Classification& classification, const RuleSet& rules,
                   std::unordered_set<Position> pendingBelow = {});

    const Tree& tree() const { return tree_; }
    const Classification& classification() const { return *classification_; }
    const std::vector<Position>& boundaries(BreakdownGroup group) const {
        return boundaries_[groupIndex(group)];
    }
    std::int64_t foreign(Position position) const {
        const auto found = foreign_.find(position);
        return found == foreign_.end() ? 0 : found->second;
    }
    // The boundaries whose bytes make up the folder's foreign bytes.
    const std::vector<Position>& boundariesInside(Position position) const {
        static const std::vector<Position> none;
        const auto found = boundariesInside_.find(position);
        return found == boundariesInside_.end() ? none : found->second;
    }
    bool isSplitBelow(Position position) const { return splitBelow_.contains(position); }
    bool isPendingBelow(Position position) const { return pendingBelow_.contains(position); }
    const std::unordered_set<Position>& splitBelow() const { return splitBelow_; }
    // Folders that could not be read or were never listed, per group.
    std::int64_t unreadableFolders(BreakdownGroup group) const { return unreadable_[groupIndex(group)]; }

    std::optional<DataCategory> category(Position position) const {
        const auto found = classification_->categories.find(tree_.node(position));
        return found == classification_->categories.end() ? std::nullopt : std::optional(found->second);
    }
    // The group of a position: its own category's, else the one it inherits from above.
    BreakdownGroup groupOf(Position position, BreakdownGroup inherited) const {
        const auto own = category(position);
        return own ? breakdownGroup(*own) : inherited;
    }
    // The rule id that classified the node, category rules included.
    const std::string* ruleID(Position position) const {
        const auto found = classification_->ruleIDs.find(tree_.node(position));
        return found == classification_->ruleIDs.end() ? nullptr : &found->second;
    }
    // The cleanup rule that classified the node; null for category rules and unclassified nodes.
    const CleanupRule* cleanupRule(Position position) const {
        const std::string* id = ruleID(position);
        if (!id)
            return nullptr;
        const auto found = cleanupRules_.find(*id);
        return found == cleanupRules_.end() ? nullptr : found->second;
    }
    // The sum of (size - foreign) over a group's boundaries: equals the classification's total.
    std::int64_t netBytes(BreakdownGroup group) const {
        std::int64_t sum = 0;
        for (const Position b : boundaries(group))
            sum += tree_.allocatedSize(b) - foreign(b);
        return sum;
    }

private:
    void markAncestors(Position position);
    void countUnreadable();

    Tree tree_;
    const Classification* classification_;
    std::array<std::vector<Position>, 7> boundaries_;
    std::unordered_map<Position, std::int64_t> foreign_;
    std::unordered_map<Position, std::vector<Position>> boundariesInside_;
    std::unordered_set<Position> splitBelow_;
    std::unordered_set<Position> pendingBelow_;
    // Pointers into the rule set, which outlives the index's build.
    std::unordered_map<std::string_view, const CleanupRule*> cleanupRules_;
    std::array<std::int64_t, 7> unreadable_{};
};

template <BreakdownTree Tree>
BreakdownIndex<Tree>::BreakdownIndex(Tree tree, const Classification& classification, const RuleSet& rules,
                                     std::unordered_set<Position> pendingBelow)
    : tree_(std::move(tree)), classification_(&classification), pendingBelow_(std::move(pendingBelow)) {
    cleanupRules_.reserve(rules.cleanupRules.size());
    for (const CleanupRule& rule : rules.cleanupRules)
        cleanupRules_.emplace(rule.id, &rule); // the first rule of an id wins

    const Position root = tree_.root();
    if (!category(root))
        boundaries_[groupIndex(BreakdownGroup::other)].push_back(root);

    const auto& categories = classification.categories;
    foreign_.reserve(categories.size());
    boundariesInside_.reserve(categories.size());
    splitBelow_.reserve(categories.size() * 2);
    std::vector<Position> ancestors;
    for (const auto& [id, own] : categories) {
        const std::optional<Position> found = tree_.position(id);
        if (!found)
            continue;
        const Position p = *found;
        ancestors.clear();
        std::optional<DataCategory> nearest;
        std::size_t regionLength = 0;
        for (std::optional<Position> a = tree_.parent(p); a; a = tree_.parent(*a)) {
            const std::optional<DataCategory> above = category(*a);
            if (above) {
                if (!nearest) {
                    nearest = above;
                    // Inside a region of its own category nothing is recorded: stop here.
                    if (*above == own)
                        break;
                } else if (*above != *nearest) {
                    break;
                }
            }
            ancestors.push_back(*a);
            if (above)
                regionLength = ancestors.size();
        }
        if (nearest && *nearest == own) {
            if (cleanupRule(p))
                markAncestors(p);
            continue;
        }
        boundaries_[groupIndex(breakdownGroup(own))].push_back(p);
        const std::int64_t size = tree_.allocatedSize(p);
        const std::size_t enclosing = nearest ? regionLength : ancestors.size();
        for (std::size_t i = 0; i < enclosing; ++i) {
            foreign_[ancestors[i]] += size;
            boundariesInside_[ancestors[i]].push_back(p);
        }
        markAncestors(p);
    }
    countUnreadable();
}

template <BreakdownTree Tree> void BreakdownIndex<Tree>::markAncestors(Position position) {
    for (std::optional<Position> a = tree_.parent(position); a; a = tree_.parent(*a)) {
        if (!splitBelow_.insert(*a).second)
            break; // its ancestors were marked when it was
    }
}

template <BreakdownTree Tree> void BreakdownIndex<Tree>::countUnreadable() {
    const NodeTraits incomplete = NodeTraits::unreadable | NodeTraits::unlisted | NodeTraits::unknownBelow;
    const NodeTraits counted = NodeTraits::unreadable | NodeTraits::unlisted;
    const Position root = tree_.root();
    if (!tree_.traits(root).intersects(incomplete))
        return;
    std::vector<std::pair<Position, BreakdownGroup>> stack{{root, groupOf(root, BreakdownGroup::other)}};
    while (!stack.empty()) {
        const auto [p, group] = stack.back();
        stack.pop_back();
        if (tree_.traits(p).intersects(counted))
            ++unreadable_[groupIndex(group)];
        for (const Position child : tree_.children(p)) {
            const NodeTraits traits = tree_.traits(child);
            if (traits.contains(NodeTraits::folder) && traits.intersects(incomplete))
                stack.emplace_back(child, groupOf(child, group));
        }
    }
}

} // namespace kelvarin

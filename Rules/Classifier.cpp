/*
 * Compiles a rule set's paths into one pattern index and turns the hits of a walk into categories,
 * rule ids and byte totals. The constructor numbers each source, and the index carries that number
 * as the owner of the source's patterns. Both classifyPreview() and the header's classify() end in
 * fromHits(), which uses the owner to find the source again.
 */
#include "Rules/Classifier.h"

namespace kelvarin {

Classifier::Classifier(const RuleSet& rules) {
    const auto addSource = [&](const std::vector<std::string>& paths, DataCategory category,
                               const std::string& id, bool counts = true) {
        // The owner is the place the source takes in sources_ at the end of this call, so exactly
        // one push_back must follow for each number.
        const auto owner = static_cast<std::int32_t>(sources_.size());
        for (const auto& pattern : rules.patterns(paths)) {
            index_.add(pattern, owner);
        }
        sources_.push_back(Source{category, id, counts});
    };
    for (const auto& rule : rules.categoryRules) {
        addSource(rule.paths, rule.category, rule.id);
    }
    // Rules that only apply to inactive projects never classify.
    for (const auto& rule : rules.cleanupRules) {
        if (rule.category && !rule.project) {
            addSource(rule.paths, *rule.category, rule.id);
        }
    }
    // Separate places join the index so that their bytes leave the category of a match around
    // them.
    if (!rules.separatePlaces.empty()) {
        addSource(rules.separatePlaces, DataCategory::system, "separate", false);
    }
}

Classification Classifier::classifyPreview(const ScanPreview& preview) const {
    if (preview.nodes.empty() || !index_.hasPatterns()) {
        return Classification::empty();
    }
    const auto& root = preview.nodes.front();
    return fromHits(index_.walkPreview(preview), root.node, root.allocatedBytes);
}

Classification Classifier::fromHits(const PatternIndex::WalkResult& walk, NodeID root,
                                    std::int64_t rootSize) const {
    Classification result;
    std::int64_t other = rootSize;
    std::vector<std::int64_t> exclusive;
    exclusive.reserve(walk.hits.size());
    for (const auto& hit : walk.hits) {
        exclusive.push_back(hit.size);
    }
    // A hit's size includes the hits nested in it, so each is taken off its parent hit, or off the
    // root's remainder. With a root of 100, a hit of 60 and a hit of 20 inside it, other becomes
    // 40 and the exclusive sizes 40 and 20.
    for (const auto& hit : walk.hits) {
        if (hit.parent < 0) {
            other -= hit.size;
        } else {
            exclusive[static_cast<std::size_t>(hit.parent)] -= hit.size;
        }
    }
    // Sum per category first, so a category whose bytes cancel out ends with no entry.
    std::map<DataCategory, std::int64_t> sums;
    result.categories.reserve(walk.hits.size());
    result.ruleIDs.reserve(walk.hits.size());
    for (std::size_t i = 0; i < walk.hits.size(); ++i) {
        const auto& source = sources_[static_cast<std::size_t>(walk.hits[i].owner)];
        if (!source.counts) {
            other += exclusive[i];
            continue;
        }
        result.categories.insert_or_assign(walk.hits[i].node, source.category);
        result.ruleIDs.insert_or_assign(walk.hits[i].node, source.ruleID);
        sums[source.category] += exclusive[i];
    }
    // The root has no hit of its own that counts, but a place above it does: that source takes the
    // remainder, and other drops to 0.
    if (walk.ancestorOwner && !result.categories.contains(root) &&
        sources_[static_cast<std::size_t>(*walk.ancestorOwner)].counts) {
        const auto& source = sources_[static_cast<std::size_t>(*walk.ancestorOwner)];
        result.categories.insert_or_assign(root, source.category);
        result.ruleIDs.insert_or_assign(root, source.ruleID);
        sums[source.category] += other;
        other = 0;
    }
    for (const auto& [category, value] : sums) {
        result.totals.setTotal(category, value);
    }
    result.totals.other = other;
    return result;
}

} // namespace kelvarin

#include "Rules/SystemDataClassifier.h"

#include <optional>

namespace kelvarin {

SystemDataClassifier::SystemDataClassifier(const RuleSet& rules) {
    for (const auto& rule : rules.systemDataRules) {
        const auto owner = static_cast<std::int32_t>(rules_.size());
        for (const auto& pattern : rules.patterns(rule.paths)) {
            index_.add(pattern, owner);
        }
        rules_.push_back(rule);
    }
    if (!rules.separatePlaces.empty()) {
        separateOwner_ = static_cast<std::int32_t>(rules_.size());
        for (const auto& pattern : rules.patterns(rules.separatePlaces)) {
            index_.add(pattern, separateOwner_);
        }
    }
}

SystemDataClassification SystemDataClassifier::classify(const ScanTree& tree) const {
    SystemDataClassification result;
    if (!index_.hasPatterns()) {
        return result;
    }
    const auto walk = index_.walk(tree);
    // One slot per hit, so a hit's parent index finds its place; a separate place only takes its
    // bytes out of the place around it and is dropped.
    std::vector<std::optional<SystemDataClassification::Place>> slots;
    slots.reserve(walk.hits.size());
    for (const auto& hit : walk.hits) {
        if (hit.owner == separateOwner_)
            slots.emplace_back();
        else
            slots.emplace_back(SystemDataClassification::Place{
                hit.node, rules_[static_cast<std::size_t>(hit.owner)], hit.size, hit.size});
    }
    // Only direct nesting is taken out: a place two levels down is already out of the one between.
    for (const auto& hit : walk.hits) {
        if (hit.parent >= 0 && slots[static_cast<std::size_t>(hit.parent)]) {
            slots[static_cast<std::size_t>(hit.parent)]->bytes -= hit.size;
        }
    }
    result.places.reserve(slots.size());
    for (auto& slot : slots) {
        if (slot)
            result.places.push_back(std::move(*slot));
    }
    return result;
}

} // namespace kelvarin

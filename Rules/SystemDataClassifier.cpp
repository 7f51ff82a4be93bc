#include "Rules/SystemDataClassifier.h"

namespace kelvarin {

SystemDataClassifier::SystemDataClassifier(const RuleSet& rules) {
    for (const auto& rule : rules.systemDataRules) {
        const auto owner = static_cast<std::int32_t>(rules_.size());
        for (const auto& pattern : rules.patterns(rule.paths)) {
            index_.add(pattern, owner);
        }
        rules_.push_back(rule);
    }
}

SystemDataClassification SystemDataClassifier::classify(const ScanTree& tree) const {
    SystemDataClassification result;
    if (!index_.hasPatterns()) {
        return result;
    }
    const auto walk = index_.walk(tree);
    result.places.reserve(walk.hits.size());
    for (const auto& hit : walk.hits) {
        result.places.push_back(SystemDataClassification::Place{
            hit.node, rules_[static_cast<std::size_t>(hit.owner)], hit.size, hit.size});
    }
    // Only direct nesting is taken out: a place two levels down is already out of the one between.
    for (const auto& hit : walk.hits) {
        if (hit.parent >= 0) {
            result.places[static_cast<std::size_t>(hit.parent)].bytes -= hit.size;
        }
    }
    return result;
}

} // namespace kelvarin

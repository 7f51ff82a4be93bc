/*
 * Answers questions about cleanup rules, mostly by passing them on to the rule set or the built-in
 * table. mayContainMatch() alone does its own work, on patterns the rule set resolves from the
 * rule's paths.
 */
#include "Rules/CleanupRule.h"

#include "Rules/BuiltinCleanupRules.h"
#include "Rules/RuleSet.h"

namespace kelvarin {

const std::vector<CleanupRule>& CleanupRule::builtIn() {
    return builtinCleanupRules();
}

bool CleanupRule::matchesWholePath(std::string_view path, const RuleSet& rules) const {
    return rules.ruleMatches(*this, path);
}

// Stops at the first pattern that accepts the path; a rule whose paths yield no patterns gives
// false.
bool CleanupRule::mayContainMatch(std::string_view path, const RuleSet& rules) const {
    for (const auto& pattern : rules.patterns(paths)) {
        if (pattern.mayContainMatch(path)) {
            return true;
        }
    }
    return false;
}

const CleanupRule* CleanupRule::filesUserPicked(const RuleSet& rules) {
    return rules.filesUserPicked();
}

const CleanupRule* CleanupRule::explorerUserPicked(const RuleSet& rules) {
    return rules.explorerUserPicked();
}

const CleanupRule* CleanupRule::duplicatesExtraCopy(const RuleSet& rules) {
    return rules.duplicatesExtraCopy();
}

} // namespace kelvarin

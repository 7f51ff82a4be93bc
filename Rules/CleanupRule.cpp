#include "Rules/CleanupRule.h"

#include "Rules/BuiltinCleanupRules.h"
#include "Rules/RuleSet.h"

namespace kelvarin {

const std::vector<CleanupRule>& CleanupRule::builtIn() {
    return builtinCleanupRules();
}

bool CleanupRule::matches(std::string_view path, const RuleSet& rules) const {
    return rules.ruleMatches(*this, path);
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

/*
 * Forwards the rule's two lookups: the list comes from the built-in table, the path test from the
 * rule set.
 */
#include "Rules/SystemDataRule.h"

#include "Rules/BuiltinSystemDataRules.h"
#include "Rules/RuleSet.h"

namespace kelvarin {

const std::vector<SystemDataRule>& SystemDataRule::builtIn() {
    return builtinSystemDataRules();
}

bool SystemDataRule::mayContainPlace(std::string_view path, const RuleSet& rules) const {
    return rules.mayContainPlace(*this, path);
}

} // namespace kelvarin

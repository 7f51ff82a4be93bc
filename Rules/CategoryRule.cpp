/*
 * Hands out the built-in category rules by reference, without copying the list.
 */
#include "Rules/CategoryRule.h"

#include "Rules/BuiltinCategoryRules.h"

namespace kelvarin {

const std::vector<CategoryRule>& CategoryRule::builtIn() {
    return builtinCategoryRules();
}

} // namespace kelvarin

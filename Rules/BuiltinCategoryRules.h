#pragma once

#include "Rules/CategoryRule.h"

#include <vector>

namespace kelvarin {

// The 15 built-in category rules in table order, made once on first use and never changed.
// The classifier indexes them before the categorised cleanup rules.
const std::vector<CategoryRule>& builtinCategoryRules();

} // namespace kelvarin

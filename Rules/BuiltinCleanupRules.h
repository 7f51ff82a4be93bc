#pragma once

#include "Rules/CleanupRule.h"

#include <vector>

namespace kelvarin {

// The 52 built-in cleanup rules in table order, made once on first use and never changed.
// The order is part of the table: an identical pattern stays with the earlier row.
const std::vector<CleanupRule>& builtinCleanupRules();

} // namespace kelvarin

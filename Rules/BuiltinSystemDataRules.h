#pragma once

#include "Rules/SystemDataRule.h"

#include <vector>

namespace kelvarin {

// The 6 built-in System Data rules in table order, made once on first use and never changed.
const std::vector<SystemDataRule>& builtinSystemDataRules();

} // namespace kelvarin

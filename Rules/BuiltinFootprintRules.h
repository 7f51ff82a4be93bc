#pragma once

#include "Rules/FootprintRule.h"

#include <vector>

namespace kelvarin {

// The 17 built-in footprint rules in table order, made once on first use and never changed.
// Each row goes through the FootprintRule constructor, which derives the name parts from its path.
const std::vector<FootprintRule>& builtinFootprintRules();

} // namespace kelvarin

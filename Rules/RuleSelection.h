#pragma once

#include "Rules/RawText.h"

#include <array>
#include <optional>
#include <string_view>

namespace kelvarin {

// A selection rule stands for items the user picked by hand.
enum class RuleSelection { user };

inline constexpr std::array<RuleSelection, 1> allRuleSelectionCases{
    RuleSelection::user};

std::string_view rawText(RuleSelection value);
template <>
std::optional<RuleSelection> fromRawText<RuleSelection>(std::string_view text);

} // namespace kelvarin

/*
 * Declares the pages a rule can belong to, with text conversions; parsing finds only the cases
 * listed in the array.
 */
#pragma once

#include "Rules/RawText.h"

#include <array>
#include <optional>
#include <string_view>

namespace kelvarin {

// The page that offers a rule.
enum class RuleModule { developer, system };

inline constexpr std::array<RuleModule, 2> allRuleModuleCases{
    RuleModule::developer, RuleModule::system};

std::string_view rawText(RuleModule value);
template <>
std::optional<RuleModule> fromRawText<RuleModule>(std::string_view text);

} // namespace kelvarin

/*
 * Declares the removal choices, their list for iteration and the conversions to and from text; a
 * value added to the enum must also join the array.
 */
#pragma once

#include "Rules/RawText.h"

#include <array>
#include <optional>
#include <string_view>

namespace kelvarin {

// How a rule's matched items are removed.
enum class RuleAction { moveToTrash, removeDownload, toolCommand, analysisOnly };

inline constexpr std::array<RuleAction, 4> allRuleActionCases{
    RuleAction::moveToTrash, RuleAction::removeDownload, RuleAction::toolCommand, RuleAction::analysisOnly};

std::string_view rawText(RuleAction value);
template <>
std::optional<RuleAction> fromRawText<RuleAction>(std::string_view text);

} // namespace kelvarin

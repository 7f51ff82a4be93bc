/*
 * Turns rule actions into text and back, reading by a search over the listed cases.
 */
#include "Rules/RuleAction.h"

namespace kelvarin {

std::string_view rawText(RuleAction value) {
    switch (value) {
    case RuleAction::moveToTrash:
        return "moveToTrash";
    case RuleAction::removeDownload:
        return "removeDownload";
    case RuleAction::toolCommand:
        return "toolCommand";
    case RuleAction::analysisOnly:
        return "analysisOnly";
    }
    return {};
}

template <>
std::optional<RuleAction> fromRawText<RuleAction>(std::string_view text) {
    for (const auto value : allRuleActionCases) {
        if (rawText(value) == text) {
            return value;
        }
    }
    // Unknown text gives no action, so the caller has to decide what happens then; no default is
    // chosen here.
    return std::nullopt;
}

} // namespace kelvarin

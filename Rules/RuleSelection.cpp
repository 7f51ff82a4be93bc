/*
 * Converts a RuleSelection to its text and back; text that equals no listed case's rawText, such
 * as "User", gives no value.
 */
#include "Rules/RuleSelection.h"

namespace kelvarin {

std::string_view rawText(RuleSelection value) {
    switch (value) {
    case RuleSelection::user:
        return "user";
    }
    return {};
}

template <>
std::optional<RuleSelection> fromRawText<RuleSelection>(std::string_view text) {
    for (const auto value : allRuleSelectionCases) {
        if (rawText(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace kelvarin

/*
 * Converts a RuleModule to its text and back; parsing compares the text with rawText of each
 * listed case, so both directions share one spelling.
 */
#include "Rules/RuleModule.h"

namespace kelvarin {

std::string_view rawText(RuleModule value) {
    switch (value) {
    case RuleModule::developer:
        return "developer";
    case RuleModule::system:
        return "system";
    }
    return {};
}

template <>
std::optional<RuleModule> fromRawText<RuleModule>(std::string_view text) {
    for (const auto value : allRuleModuleCases) {
        if (rawText(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace kelvarin

#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace kelvarin {

// What a match of a built-in cleanup rule is (evidence) and what removing it costs (impact),
// keyed by rule id. Shown as they stand, so every character counts.
struct CleanupRuleTexts {
    std::string_view id;
    std::string_view evidence;
    std::string_view impact;

    friend bool operator==(const CleanupRuleTexts&, const CleanupRuleTexts&) = default;

    // One entry per built-in cleanup rule, in the cleanup table's order.
    static std::span<const CleanupRuleTexts> builtIn();
    // The entry of a rule id; none for an id without texts.
    static std::optional<CleanupRuleTexts> forRule(std::string_view id);
};

} // namespace kelvarin

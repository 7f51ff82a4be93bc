/*
 * Turns project usages into text and back, with the switch as the only place that spells the
 * names.
 */
#include "Rules/ProjectUsage.h"

namespace kelvarin {

std::string_view rawText(ProjectUsage value) {
    switch (value) {
    case ProjectUsage::inactive:
        return "inactive";
    case ProjectUsage::active:
        return "active";
    case ProjectUsage::ignored:
        return "ignored";
    case ProjectUsage::unknown:
        return "unknown";
    }
    return {};
}

template <>
std::optional<ProjectUsage> fromRawText<ProjectUsage>(std::string_view text) {
    // Compares against rawText, so both directions agree on the spelling.
    for (const auto value : allProjectUsageCases) {
        if (rawText(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace kelvarin

/*
 * Converts footprint groups to their text and back. The reverse direction tries every listed case
 * and compares its text exactly, so "Caches" gives none where "caches" gives a group. A new group
 * therefore needs both a switch case and an entry in the case list, or its text cannot be read
 * back.
 */
#include "Rules/FootprintGroup.h"

namespace kelvarin {

std::string_view rawText(FootprintGroup value) {
    switch (value) {
    case FootprintGroup::bundle:
        return "bundle";
    case FootprintGroup::applicationSupport:
        return "applicationSupport";
    case FootprintGroup::caches:
        return "caches";
    case FootprintGroup::preferences:
        return "preferences";
    case FootprintGroup::logs:
        return "logs";
    case FootprintGroup::containers:
        return "containers";
    case FootprintGroup::groupContainers:
        return "groupContainers";
    case FootprintGroup::savedState:
        return "savedState";
    case FootprintGroup::extensions:
        return "extensions";
    case FootprintGroup::launchAgents:
        return "launchAgents";
    case FootprintGroup::other:
        return "other";
    }
    // Reached only by a value outside the enumerators.
    return {};
}

template <>
std::optional<FootprintGroup> fromRawText<FootprintGroup>(std::string_view text) {
    for (const auto value : allFootprintGroupCases) {
        if (rawText(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace kelvarin

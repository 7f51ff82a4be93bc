/*
 * Declares the footprint groups with the list of cases that reading a group from text searches.
 */
#pragma once

#include "Rules/RawText.h"

#include <array>
#include <optional>
#include <string_view>

namespace kelvarin {

// The kind of data an application keeps in a footprint place.
enum class FootprintGroup { bundle, applicationSupport, caches, preferences, logs, containers, groupContainers, savedState, extensions, launchAgents, other };

// Keep in step with the enum: a group left out here still has a text but is not found by it.
inline constexpr std::array<FootprintGroup, 11> allFootprintGroupCases{
    FootprintGroup::bundle, FootprintGroup::applicationSupport, FootprintGroup::caches, FootprintGroup::preferences, FootprintGroup::logs, FootprintGroup::containers, FootprintGroup::groupContainers, FootprintGroup::savedState, FootprintGroup::extensions, FootprintGroup::launchAgents, FootprintGroup::other};

std::string_view rawText(FootprintGroup value);
// A specialization must be declared before its first use.
template <>
std::optional<FootprintGroup> fromRawText<FootprintGroup>(std::string_view text);

} // namespace kelvarin

#pragma once

#include "Rules/RawText.h"

#include <array>
#include <optional>
#include <string_view>

namespace kelvarin {

// Which fact of an application fills a footprint rule's placeholder.
enum class FootprintMatch { bundleID, appName, appGroup, bundlePath };

inline constexpr std::array<FootprintMatch, 4> allFootprintMatchCases{
    FootprintMatch::bundleID, FootprintMatch::appName, FootprintMatch::appGroup, FootprintMatch::bundlePath};

std::string_view rawText(FootprintMatch value);
template <>
std::optional<FootprintMatch> fromRawText<FootprintMatch>(std::string_view text);

} // namespace kelvarin

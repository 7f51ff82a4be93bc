/*
 * Declares the project usages together with their conversion to and from text.
 */
#pragma once

#include "Rules/RawText.h"

#include <array>
#include <optional>
#include <string_view>

namespace kelvarin {

// How a matched project folder counts for inactivity.
enum class ProjectUsage { inactive, active, ignored, unknown };

// fromRawText searches only this array, so a case left out could be written but not read back.
inline constexpr std::array<ProjectUsage, 4> allProjectUsageCases{
    ProjectUsage::inactive, ProjectUsage::active, ProjectUsage::ignored, ProjectUsage::unknown};

std::string_view rawText(ProjectUsage value);
template <>
std::optional<ProjectUsage> fromRawText<ProjectUsage>(std::string_view text);

} // namespace kelvarin

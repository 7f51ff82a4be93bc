#pragma once

#include "Rules/RawText.h"

#include <array>
#include <optional>
#include <string_view>

namespace kelvarin {

// Kind of object an outside tool lists.
enum class ToolObjectKind { dockerContainer, dockerVolume, dockerImage, dockerBuildCache, simulatorRuntime, homebrewFormula, ollamaModel, simulatorDevice, simulatorTestSet };

inline constexpr std::array<ToolObjectKind, 9> allToolObjectKindCases{
    ToolObjectKind::dockerContainer, ToolObjectKind::dockerVolume, ToolObjectKind::dockerImage, ToolObjectKind::dockerBuildCache, ToolObjectKind::simulatorRuntime, ToolObjectKind::homebrewFormula, ToolObjectKind::ollamaModel, ToolObjectKind::simulatorDevice, ToolObjectKind::simulatorTestSet};

std::string_view rawText(ToolObjectKind value);
template <>
std::optional<ToolObjectKind> fromRawText<ToolObjectKind>(std::string_view text);

// Objects of these kinds are folders on disk, looked up and measured by path like file items.
bool isFolder(ToolObjectKind kind);
bool isDocker(ToolObjectKind kind);

} // namespace kelvarin

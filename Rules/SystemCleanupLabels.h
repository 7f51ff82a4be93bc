#pragma once

#include "Rules/DeveloperCatalog.h"

#include <array>
#include <optional>
#include <string_view>

namespace kelvarin {

// The labels of the System Cleanup page's four groups and twelve rules, which the developer
// catalog falls back to. Keys and rule ids compare exactly.
std::optional<DeveloperCatalog::Tool> systemCleanupGroupLabel(std::string_view groupKey);
std::optional<DeveloperCatalog::Item> systemCleanupRuleLabel(std::string_view ruleID);

// The group keys in their fixed order, for lists without sizes.
inline constexpr std::array<std::string_view, 4> systemCleanupGroupKeys{"caches", "logs", "temporary",
                                                                        "installers"};

} // namespace kelvarin

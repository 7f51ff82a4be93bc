#pragma once

#include "Cleanup/CleanupReason.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

// The short sentence shown for a reason code under a result row, a changed tray row and in
// Recovery; an English key. Several codes share one title; the reason's detail is never part of it.
std::string_view reasonTitle(CleanupReason::Code code);
// The title as shown. For an object `holdingTool` holds in a folder the user cannot open, the
// advice to check the folder names the tool instead.
QString reasonText(CleanupReason::Code code, const std::optional<std::string>& holdingTool = std::nullopt);

} // namespace kelvarin

#pragma once

#include "Cleanup/CleanupReason.h"

#include <string_view>

namespace kelvarin {

// The short sentence shown for a reason code under a result row, a changed tray row and in
// Recovery; an English key. Several codes share one title; the reason's detail is never part of it.
std::string_view reasonTitle(CleanupReason::Code code);

} // namespace kelvarin

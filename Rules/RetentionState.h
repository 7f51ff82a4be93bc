#pragma once

#include "Rules/RawText.h"

#include <array>
#include <optional>
#include <string_view>

namespace kelvarin {

// Whether an item is older than its retention period.
enum class RetentionState { old, recent, unknown };

inline constexpr std::array<RetentionState, 3> allRetentionStateCases{
    RetentionState::old, RetentionState::recent, RetentionState::unknown};

std::string_view rawText(RetentionState value);
template <>
std::optional<RetentionState> fromRawText<RetentionState>(std::string_view text);

} // namespace kelvarin

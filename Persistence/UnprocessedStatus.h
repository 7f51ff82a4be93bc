#pragma once

#include "Persistence/ItemStatus.h"

#include <optional>
#include <string_view>

namespace kelvarin {

// The status of an item a run recorded without acting on it.
enum class UnprocessedStatus { skipped, needsReview };

std::string_view rawValue(UnprocessedStatus status);
std::optional<UnprocessedStatus> unprocessedStatusFromRawValue(std::string_view text);
ItemStatus itemStatus(UnprocessedStatus status);

} // namespace kelvarin

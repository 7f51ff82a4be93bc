#pragma once

#include "FileSystemPrimitives/EnumText.h"
#include "Persistence/ItemStatus.h"

#include <optional>
#include <string_view>

namespace kelvarin {

// The status of an item a run recorded without acting on it.
enum class UnprocessedStatus { skipped, needsReview };

template <>
inline constexpr auto enumNames<UnprocessedStatus> = nameTable<UnprocessedStatus>(
    {{UnprocessedStatus::skipped, "skipped"}, {UnprocessedStatus::needsReview, "needsReview"}});
ItemStatus itemStatus(UnprocessedStatus status);

} // namespace kelvarin

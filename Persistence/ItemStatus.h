#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kelvarin {

// Where a recorded item stands; stored as its case name.
enum class ItemStatus {
    pending,
    trashed,
    failed,
    skipped,
    needsReview,
    restored,
    unavailable,
    unknown,
    deleting,
    deleted,
    cleanedByTool,
};

inline constexpr std::array<ItemStatus, 11> allItemStatuses{
    ItemStatus::pending,     ItemStatus::trashed,  ItemStatus::failed,        ItemStatus::skipped,
    ItemStatus::needsReview, ItemStatus::restored, ItemStatus::unavailable,   ItemStatus::unknown,
    ItemStatus::deleting,    ItemStatus::deleted,  ItemStatus::cleanedByTool,
};

// The statuses whose items may still lie in the Trash.
inline constexpr std::array<ItemStatus, 2> restorableItemStatuses{ItemStatus::trashed, ItemStatus::unknown};

std::string_view rawValue(ItemStatus status);
// Exact, case-sensitive match against the eleven texts.
std::optional<ItemStatus> itemStatusFromRawValue(std::string_view text);
bool isRestorable(ItemStatus status);

} // namespace kelvarin

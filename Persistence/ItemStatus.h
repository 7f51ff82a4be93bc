#pragma once

#include "FileSystemPrimitives/EnumText.h"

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

template <>
inline constexpr auto enumNames<ItemStatus> = nameTable<ItemStatus>({
    {ItemStatus::pending, "pending"},
    {ItemStatus::trashed, "trashed"},
    {ItemStatus::failed, "failed"},
    {ItemStatus::skipped, "skipped"},
    {ItemStatus::needsReview, "needsReview"},
    {ItemStatus::restored, "restored"},
    {ItemStatus::unavailable, "unavailable"},
    {ItemStatus::unknown, "unknown"},
    {ItemStatus::deleting, "deleting"},
    {ItemStatus::deleted, "deleted"},
    {ItemStatus::cleanedByTool, "cleanedByTool"},
});

// The statuses whose items may still lie in the Trash.
inline constexpr std::array<ItemStatus, 2> restorableItemStatuses{ItemStatus::trashed, ItemStatus::unknown};

bool isRestorable(ItemStatus status);

} // namespace kelvarin

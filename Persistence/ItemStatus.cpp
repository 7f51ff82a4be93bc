#include "Persistence/ItemStatus.h"

namespace kelvarin {

std::string_view rawValue(ItemStatus status) {
    switch (status) {
    case ItemStatus::pending:
        return "pending";
    case ItemStatus::trashed:
        return "trashed";
    case ItemStatus::failed:
        return "failed";
    case ItemStatus::skipped:
        return "skipped";
    case ItemStatus::needsReview:
        return "needsReview";
    case ItemStatus::restored:
        return "restored";
    case ItemStatus::unavailable:
        return "unavailable";
    case ItemStatus::unknown:
        return "unknown";
    case ItemStatus::deleting:
        return "deleting";
    case ItemStatus::deleted:
        return "deleted";
    case ItemStatus::cleanedByTool:
        return "cleanedByTool";
    }
    return "pending";
}

std::optional<ItemStatus> itemStatusFromRawValue(std::string_view text) {
    for (const auto status : allItemStatuses) {
        if (rawValue(status) == text)
            return status;
    }
    return std::nullopt;
}

bool isRestorable(ItemStatus status) {
    return status == ItemStatus::trashed || status == ItemStatus::unknown;
}

} // namespace kelvarin

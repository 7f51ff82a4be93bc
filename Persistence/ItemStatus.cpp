/*
 * Accepts the same two statuses as restorableItemStatuses; change both together.
 */
#include "Persistence/ItemStatus.h"

namespace kelvarin {

bool isRestorable(ItemStatus status) {
    return status == ItemStatus::trashed || status == ItemStatus::unknown;
}

} // namespace kelvarin

/*
 * Judges from the history item and the caller's `untold` flag.
 */
#include "Features/Resources/PutBackRule.h"

#include "Persistence/ItemStatus.h"

namespace kelvarin::PutBackRule {

bool canPutBack(const HistoryItem& item, bool untold) {
    return isRestorable(item.status) && item.trashPath.has_value() && !untold;
}

std::int64_t size(const HistoryItem& item) {
    // Does not consult canPutBack, so an item that fails it still yields its bytes.
    return item.bytes();
}

} // namespace kelvarin::PutBackRule

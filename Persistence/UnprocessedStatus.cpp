/*
 * Maps skipped to skipped and any other value to needs review.
 */
#include "Persistence/UnprocessedStatus.h"

namespace kelvarin {

ItemStatus itemStatus(UnprocessedStatus status) {
    return status == UnprocessedStatus::skipped ? ItemStatus::skipped : ItemStatus::needsReview;
}

} // namespace kelvarin

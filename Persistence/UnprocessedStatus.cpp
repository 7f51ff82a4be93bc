#include "Persistence/UnprocessedStatus.h"

namespace kelvarin {

std::string_view rawValue(UnprocessedStatus status) {
    return status == UnprocessedStatus::skipped ? "skipped" : "needsReview";
}

std::optional<UnprocessedStatus> unprocessedStatusFromRawValue(std::string_view text) {
    if (text == "skipped")
        return UnprocessedStatus::skipped;
    if (text == "needsReview")
        return UnprocessedStatus::needsReview;
    return std::nullopt;
}

ItemStatus itemStatus(UnprocessedStatus status) {
    return status == UnprocessedStatus::skipped ? ItemStatus::skipped : ItemStatus::needsReview;
}

} // namespace kelvarin

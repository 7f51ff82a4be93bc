/*
 * Renders a reason as its case name, adding the value in parentheses for the three cases that
 * carry one.
 */
#include "StorageEngine/WatchRescanReason.h"

namespace kelvarin {

std::string WatchRescanReason::text() const {
    std::string text(name(kind));
    switch (kind) {
    case Kind::gapTooLarge:
        return text + "(" + std::to_string(gap) + ")";
    case Kind::eventsDropped:
        return text + "(" + std::string(name(loss)) + ")";
    case Kind::tooManyChanges:
        return text + "(" + std::to_string(folders) + ")";
    default:
        return text;
    }
}

} // namespace kelvarin

#include "StorageEngine/WatchRescanReason.h"

namespace kelvarin {

std::string WatchRescanReason::text() const {
    switch (kind) {
    case Kind::gapTooLarge:
        return "gapTooLarge(" + std::to_string(gap) + ")";
    case Kind::eventsDropped:
        return "eventsDropped(" + std::string(eventLossName(loss)) + ")";
    case Kind::tooManyChanges:
        return "tooManyChanges(" + std::to_string(folders) + ")";
    case Kind::historyUnavailable:
        return "historyUnavailable";
    case Kind::historyReplaced:
        return "historyReplaced";
    case Kind::savedEventAhead:
        return "savedEventAhead";
    case Kind::eventIDsWrapped:
        return "eventIDsWrapped";
    case Kind::replayTimedOut:
        return "replayTimedOut";
    case Kind::readerFellBehind:
        return "readerFellBehind";
    case Kind::streamUnavailable:
        return "streamUnavailable";
    }
    return "historyUnavailable";
}

} // namespace kelvarin

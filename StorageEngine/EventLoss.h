#pragma once

#include <string_view>

namespace kelvarin {

// Where events were lost in a way that hides which folders changed.
enum class EventLoss { kernel, rootDelivery, rootMerged, aboveScanRoot, unknownStream };

constexpr std::string_view eventLossName(EventLoss loss) {
    switch (loss) {
    case EventLoss::kernel:
        return "kernel";
    case EventLoss::rootDelivery:
        return "rootDelivery";
    case EventLoss::rootMerged:
        return "rootMerged";
    case EventLoss::aboveScanRoot:
        return "aboveScanRoot";
    case EventLoss::unknownStream:
        return "unknownStream";
    }
    return "kernel";
}

} // namespace kelvarin

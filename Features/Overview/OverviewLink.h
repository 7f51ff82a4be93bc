#pragma once

#include "Features/Overview/StorageBreakdown.h"
#include "Features/Trips/TripModels.h"
#include "Rules/CleanupRule.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace kelvarin {

// Where an Overview link leads. Paths are the scan's exact bytes.
struct ExplorerDestination {
    std::string path;
    friend bool operator==(const ExplorerDestination&, const ExplorerDestination&) = default;
};
struct ApplicationsDestination {
    std::optional<std::string> path;
    friend bool operator==(const ApplicationsDestination&, const ApplicationsDestination&) = default;
};
// No filter and the filter `all` are different destinations, though both show everything.
struct DeveloperDestination {
    std::optional<std::string> tool;
    std::optional<DeveloperFilter> filter;
    friend bool operator==(const DeveloperDestination&, const DeveloperDestination&) = default;
};
struct CleanupDestination {
    std::optional<std::string> group;
    friend bool operator==(const CleanupDestination&, const CleanupDestination&) = default;
};
using OverviewDestination =
    std::variant<ExplorerDestination, ApplicationsDestination, DeveloperDestination, CleanupDestination>;

// A destination with the label of the Overview place it was followed from, which the back chip
// shows while the trip lasts.
struct OverviewLink {
    OverviewDestination destination;
    std::string origin;
    friend bool operator==(const OverviewLink&, const OverviewLink&) = default;
};

namespace OverviewLinks {

// The card link of a group: Developer and Applications always have one; the other groups lead to
// their largest item in the Explorer, so none without items.
std::optional<OverviewDestination> destination(const BreakdownGroupDetail& detail);
// The go button of an item: an application into Applications, a recognised folder into the
// section that owns its rule (without a filter), anything else into the Explorer.
OverviewDestination destination(const BreakdownItem& item);
// A reclaimable place's rule: Developer filtered by the rule's tier, or its System Cleanup group.
OverviewDestination destination(const CleanupRule& rule);

// The symbol of a go button that leads there.
std::string_view goSymbol(const OverviewDestination& destination);

} // namespace OverviewLinks

} // namespace kelvarin

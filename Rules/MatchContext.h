#pragma once

#include "Rules/DaySpan.h"
#include "Rules/IgnoredFolders.h"
#include "Rules/InactivityPolicy.h"
#include "Rules/ProjectFacts.h"
#include "Rules/ProjectMatch.h"
#include "Rules/RetentionPolicy.h"

#include <chrono>
#include <optional>

namespace kelvarin {

// Everything matching needs beyond the tree and the rules.
struct MatchContext {
    ProjectFacts facts;
    InactivityPolicy policy;
    std::chrono::system_clock::time_point asOf = DaySpan::distantPast;
    IgnoredFolders ignored;
    RetentionPolicy retention;

    // No facts, 90 days, the distant past, nothing ignored, the standard retention.
    static MatchContext standard() { return MatchContext{}; }

    // None without a fact, or when the folder around the match holds no marker.
    std::optional<ProjectMatch> projectMatch(NodeID node) const;

    friend bool operator==(const MatchContext&, const MatchContext&) = default;
};

} // namespace kelvarin

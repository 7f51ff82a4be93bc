/*
 * Joins a node's recorded project fact with the inactivity policy into one ProjectMatch, judged at
 * `asOf` instead of the current clock. An ignored path outranks a kept one, and both outrank the
 * activity date.
 */
#include "Rules/MatchContext.h"

namespace kelvarin {

std::optional<ProjectMatch> MatchContext::projectMatch(NodeID node) const {
    const auto found = facts.byCandidate.find(node);
    if (found == facts.byCandidate.end() || !found->second.marker) {
        return std::nullopt;
    }
    const auto& fact = found->second;
    const bool keptActive = policy.isKeptActive(fact.path, asOf);
    ProjectUsage usage = ProjectUsage::active;
    if (policy.isIgnored(fact.path)) {
        usage = ProjectUsage::ignored;
    } else if (keptActive) {
        usage = ProjectUsage::active;
    } else if (!fact.lastActivity) {
        usage = ProjectUsage::unknown;
    } else if (*fact.lastActivity < DaySpan::minusDays(asOf, policy.days)) {
        // Strictly before the cutoff: activity exactly at it leaves the usage active.
        usage = ProjectUsage::inactive;
    }
    // Filled in for an ignored path too, when it is also kept active; at() throws for a path
    // without an entry.
    std::optional<std::chrono::system_clock::time_point> keptUntil;
    if (keptActive) {
        keptUntil = policy.keepActive.at(fact.path);
    }
    return ProjectMatch{fact.folder, fact.path, fact.marker, fact.lastActivity,
                        policy.days, keptUntil, usage};
}

} // namespace kelvarin

#pragma once

#include "Rules/FootprintRule.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvarin {

// The application a data folder's name says it belongs to: an identifier, and for a group folder the
// group's name and the team it carries. Names that only look like identifiers never become one.
struct LeftoverCandidate {
    std::string identifier;
    std::optional<std::string> appGroup;
    std::optional<std::string> teamID;

    // A folder name of a location that names its entries by `match`; only bundle-identifier and
    // application-group locations give candidates.
    static std::optional<LeftoverCandidate> parse(std::string_view name, FootprintMatch match);
    // A group folder's name split into its identifier and team, when it has them.
    static std::pair<std::optional<std::string>, std::optional<std::string>>
    parseGroup(std::string_view name);
    static bool isTeamID(std::string_view text);
    static bool isBundleIdentifier(std::string_view text);
    static bool isApple(std::string_view identifier, const std::optional<std::string>& appGroup);
    // The candidates of a recorded application: its identifier first, then its groups in order.
    static std::vector<LeftoverCandidate> candidates(std::string_view identifier,
                                                     const std::vector<std::string>& appGroups);

    friend bool operator==(const LeftoverCandidate&, const LeftoverCandidate&) = default;
};

// A readable title made from an application's identifier, for an application that is gone.
namespace AppTitle {

std::string forIdentifier(std::string_view identifier);
// "SuperNotes" and "super-notes" give "Super Notes".
std::string spaced(std::string_view name);

} // namespace AppTitle

} // namespace kelvarin

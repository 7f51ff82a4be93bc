#pragma once

#include "FileSystemPrimitives/JsonDecodeError.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

struct RuleMatch;
class ProjectActivityReader;

// The project an item belongs to and how long it must have been left alone; checked again right
// before the item is cleaned, so a project the user went back to is not touched.
struct ProjectGuard {
    std::string path;        // the project folder
    std::string marker;      // the marker file's name inside `path`
    double lastActivity = 0; // seconds since 2001-01-01 00:00:00 UTC
    std::int64_t inactiveAfterDays = 0;
    std::vector<std::string> excludedNames;

    // The folders never entered when looking for a project's activity, in this order.
    static const std::vector<std::string>& standardExcludedNames();

    // None unless the match's rule has a project requirement and the match carries an inactive
    // project with a known last activity and marker.
    static std::optional<ProjectGuard> fromMatch(const RuleMatch& match);

    // The guard's condition as it is checked again right before cleaning.
    struct Condition {
        enum class Kind { stillInactive, changed, unreadable } kind = Kind::changed;
        std::string text; // unreadable only: where the walk failed
        friend bool operator==(const Condition&, const Condition&) = default;
    };
    // Changed when the marker is no longer a regular file, the folder is gone or not a folder, or
    // anything outside the excluded folders changed within the inactive days.
    Condition check(double now, const ProjectActivityReader& reader) const;

    // All keys required: "path", "marker", "lastActivity", "inactiveAfterDays", "excludedNames".
    nlohmann::json toJson() const;
    static std::expected<ProjectGuard, JsonDecodeError> fromJson(const nlohmann::json& json);

    friend bool operator==(const ProjectGuard&, const ProjectGuard&) = default;
};

} // namespace kelvarin

template <> struct std::hash<kelvarin::ProjectGuard> {
    std::size_t operator()(const kelvarin::ProjectGuard& guard) const noexcept;
};

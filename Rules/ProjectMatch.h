#pragma once

#include "FileSystemPrimitives/EnumText.h"
#include "StorageEngine/NodeID.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace kelvarin {

// How a matched project folder counts for inactivity.
enum class ProjectUsage { inactive, active, ignored, unknown };
template <>
inline constexpr auto enumNames<ProjectUsage> = nameTable<ProjectUsage>({
    {ProjectUsage::inactive, "inactive"},
    {ProjectUsage::active, "active"},
    {ProjectUsage::ignored, "ignored"},
    {ProjectUsage::unknown, "unknown"},
});

// The judged project around one match.
struct ProjectMatch {
    NodeID folder;
    std::string path;
    std::optional<std::string> marker;
    std::optional<std::chrono::system_clock::time_point> lastActivity;
    std::int64_t inactiveAfterDays = 90;
    std::optional<std::chrono::system_clock::time_point> keptActiveUntil;
    ProjectUsage usage = ProjectUsage::unknown;

    // A judged project without a marker or a keep-active date.
    static ProjectMatch make(NodeID folder, std::string path,
                             std::optional<std::chrono::system_clock::time_point> lastActivity,
                             std::int64_t days, ProjectUsage usage) {
        return ProjectMatch{folder, std::move(path), std::nullopt, lastActivity, days, std::nullopt, usage};
    }

    friend bool operator==(const ProjectMatch&, const ProjectMatch&) = default;
};

} // namespace kelvarin

#pragma once

#include "Rules/ProjectUsage.h"
#include "StorageEngine/NodeID.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace kelvarin {

// The judged project around one match.
struct ProjectMatch {
    NodeID folder;
    std::string path;
    std::optional<std::string> marker;
    std::optional<std::chrono::system_clock::time_point> lastActivity;
    std::int64_t inactiveAfterDays = 90;
    std::optional<std::chrono::system_clock::time_point> keptActiveUntil;
    ProjectUsage usage = ProjectUsage::unknown;

    friend bool operator==(const ProjectMatch&, const ProjectMatch&) = default;
};

} // namespace kelvarin

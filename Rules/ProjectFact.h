#pragma once

#include "StorageEngine/NodeID.h"

#include <chrono>
#include <optional>
#include <string>

namespace kelvarin {

// What a scan shows about the project folder around one match.
struct ProjectFact {
    NodeID folder;
    std::string path;
    std::optional<std::string> marker; // none: the folder is no project
    std::optional<std::chrono::system_clock::time_point> lastActivity;

    bool hasMarker() const { return marker.has_value(); }

    friend bool operator==(const ProjectFact&, const ProjectFact&) = default;
};

} // namespace kelvarin

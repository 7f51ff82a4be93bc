#pragma once

#include "Rules/CleanupRule.h"
#include "Rules/ProjectMatch.h"
#include "Rules/RetentionMatch.h"
#include "StorageEngine/NodeID.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kelvarin {

// A cleanup rule matched at a node, with the facts its conditions were judged on.
struct RuleMatch {
    CleanupRule rule;
    NodeID node;
    std::int64_t allocatedSize = 0;
    std::optional<ProjectMatch> project;
    std::optional<RetentionMatch> retention;
    std::optional<std::string> devicesFolder;

    friend bool operator==(const RuleMatch&, const RuleMatch&) = default;
};

} // namespace kelvarin

#pragma once

#include "StorageEngine/ScanConfiguration.h"

#include <cstdint>
#include <optional>

namespace kelvarin {

// How an incremental update runs.
struct UpdateOptions {
    // The most changed folders a plan may name before the update gives up; callers pass 50,000.
    std::int64_t maximumChangedFolders = 50'000;
    // Update workers; absent means the worker count of the scan that made the base result.
    std::optional<std::int64_t> concurrency;
    ScanConfiguration::Priority priority = ScanConfiguration::Priority::utility;

    friend bool operator==(const UpdateOptions&, const UpdateOptions&) = default;
};

} // namespace kelvarin

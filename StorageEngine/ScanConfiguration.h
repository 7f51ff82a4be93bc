#pragma once

#include "FileSystemPrimitives/ThreadStart.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// What to scan and how. The concurrency always stays within 1...31: fragment 0 holds the root
// and worker i fills fragment i + 1, and a NodeID has room for fragments 0 to 31.
class ScanConfiguration {
public:
    enum class Priority { userInitiated = 0, utility = 1 };

    static constexpr std::int64_t minimumConcurrency = 1;
    static constexpr std::int64_t maximumConcurrency = 31;
    static constexpr std::int64_t defaultConcurrencyCap = 8;

    // An absent concurrency becomes min(active processors, 8).
    ScanConfiguration(std::string rootPath, std::int64_t smallFileThreshold,
                      std::optional<std::int64_t> concurrency = std::nullopt,
                      Priority priority = Priority::userInitiated);

    std::string rootPath;
    // Entries that are not folders and whose larger size is below this share their folder's aggregate.
    std::int64_t smallFileThreshold = 1'000'000;
    Priority priority = Priority::userInitiated;
    // Mount points entered as part of the scanned disk, as canonical paths: on Linux the separate
    // home file system joined to "/". A scan stops at every other mount point.
    std::vector<std::string> firmlinks;

    // Whether the folder at `path` (its bytes as the scan builds them), found to be a mount
    // point, is entered and listed as a firmlink.
    bool entersMountPoint(std::string_view path) const;

    std::int64_t concurrency() const { return concurrency_; }
    void setConcurrency(std::int64_t value) { concurrency_ = clampConcurrency(value); }

    static std::int64_t clampConcurrency(std::int64_t value);
    static std::int64_t defaultConcurrency(std::int64_t activeProcessors);
    // Processors this process may run on (its affinity mask), at least 1.
    static std::int64_t activeProcessorCount();

    friend bool operator==(const ScanConfiguration&, const ScanConfiguration&) = default;

private:
    std::int64_t concurrency_ = 1;
};

std::string_view priorityName(ScanConfiguration::Priority priority);

// userInitiated work runs at the normal priority, utility work in the background.
ThreadPriority threadPriority(ScanConfiguration::Priority priority);

} // namespace kelvarin

/*
 * Settles the worker count of a scan, given or derived from the available processors, through one
 * clamp, and maps its priority to a thread priority and a name.
 */
#include "StorageEngine/ScanConfiguration.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>

namespace kelvarin {

ScanConfiguration::ScanConfiguration(std::string rootPath_, std::int64_t smallFileThreshold_,
                                     std::optional<std::int64_t> concurrency, Priority priority_)
    : rootPath(std::move(rootPath_)), smallFileThreshold(smallFileThreshold_), priority(priority_),
      concurrency_(
          clampConcurrency(concurrency ? *concurrency : defaultConcurrency(activeProcessorCount()))) {}

// Compares whole paths byte for byte: an entry "/home" matches neither "/home/" nor a folder
// inside it.
bool ScanConfiguration::entersMountPoint(std::string_view path) const {
    return std::ranges::find(firmlinks, path) != firmlinks.end();
}

std::int64_t ScanConfiguration::clampConcurrency(std::int64_t value) {
    return std::clamp(value, minimumConcurrency, maximumConcurrency);
}

// 16 processors give 8 and 4 give 4; 0 is raised to 1.
std::int64_t ScanConfiguration::defaultConcurrency(std::int64_t activeProcessors) {
    return clampConcurrency(std::min(activeProcessors, defaultConcurrencyCap));
}

std::int64_t ScanConfiguration::activeProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The mask can allow fewer processors than are online. The call fails when the kernel's mask
    // does not fit `cpu_set_t`; the online count then serves instead.
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // `sysconf` returns -1 on failure, which becomes 1 here.
    return online > 0 ? online : 1;
}

ThreadPriority threadPriority(ScanConfiguration::Priority priority) {
    return priority == ScanConfiguration::Priority::utility ? ThreadPriority::background : ThreadPriority::normal;
}

std::string_view priorityName(ScanConfiguration::Priority priority) {
    return priority == ScanConfiguration::Priority::utility ? "utility" : "userInitiated";
}

} // namespace kelvarin

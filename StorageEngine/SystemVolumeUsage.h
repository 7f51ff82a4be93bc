#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelvarin {

// Space taken by swap files and the sleep image, which may lie outside what a scan of "/"
// counts, and how much of it the scan did count (the part on the root's file system).
struct SystemVolumeUsage {
    std::int64_t swapBytes = 0;
    std::int64_t sleepImageBytes = 0;
    std::int64_t countedByScanBytes = 0;

    // The folders searched, in order. Neither exists on Linux, so the usage there is all zero.
    static constexpr std::array<std::string_view, 2> folders{"/System/Volumes/VM", "/private/var/vm"};

    SystemVolumeUsage() = default;
    // Negative figures count as 0; counted never exceeds swap + sleep image.
    SystemVolumeUsage(std::int64_t swap, std::int64_t sleepImage, std::int64_t counted);

    // None when the root, a folder listing (other than a missing folder) or a matching entry
    // cannot be read, or a matching entry is not a regular file.
    static std::optional<SystemVolumeUsage> read(std::span<const std::string_view> folders,
                                                 std::string_view rootPath);

    std::int64_t total() const { return swapBytes + sleepImageBytes; }
    std::int64_t uncounted() const { return swapBytes + sleepImageBytes - countedByScanBytes; }

    friend bool operator==(const SystemVolumeUsage&, const SystemVolumeUsage&) = default;
};

} // namespace kelvarin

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

    // The Linux reading: the swap files "/proc/swaps" lists (`swapsPath`) that lie on the root's
    // file system or on a mount the scan joins (`joined`), by their allocated blocks; all of them
    // are inside the scan. Partitions, zram and files elsewhere are not this disk's space. A
    // missing list means no swap; a listed file that is gone, unreadable or not regular gives none.
    static std::optional<SystemVolumeUsage> readSwaps(std::string_view swapsPath, std::string_view rootPath,
                                                      std::span<const std::string> joined);
    static constexpr std::string_view swapsList = "/proc/swaps";

    std::int64_t total() const { return swapBytes + sleepImageBytes; }
    std::int64_t uncounted() const { return swapBytes + sleepImageBytes - countedByScanBytes; }

    friend bool operator==(const SystemVolumeUsage&, const SystemVolumeUsage&) = default;
};

} // namespace kelvarin

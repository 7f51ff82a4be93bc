#pragma once

#include "FileSystemPrimitives/FileManagerError.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kelvarin {

// Size, free space and purgeable space of the volume holding a path. The parts always stay within
// the total: 0 <= free <= total, 0 <= reserved <= total - free, 0 <= purgeable <= total - free -
// reserved.
struct VolumeCapacity {
    std::string name;
    std::int64_t total = 0;
    std::int64_t free = 0;
    std::int64_t purgeable = 0;
    // Blocks the file system holds back for root: not available to the user, yet holding no data,
    // so neither free nor used (df counts them the same way).
    std::int64_t reserved = 0;

    VolumeCapacity() = default;
    // Missing numbers are passed as nothing: an absent important-usage figure equals `available`.
    VolumeCapacity(std::string name, std::int64_t total, std::int64_t available,
                   std::int64_t importantAvailable, std::int64_t reserved = 0);

    // From statvfs and the mount table. Linux has no purgeable space, so it reads 0.
    static std::expected<VolumeCapacity, FileManagerError> read(std::string_view path);
    // The same from statvfs figures: used is (blocks - bfree) * frsize, free is bavail * frsize.
    static VolumeCapacity fromBlocks(std::string name, std::uint64_t fragmentSize, std::uint64_t blocks,
                                     std::uint64_t freeBlocks, std::uint64_t availableBlocks);

    std::int64_t used() const { return total - free - purgeable - reserved; }
    // Used space that a scan which counted `counted` bytes did not see.
    std::int64_t uncounted(std::int64_t counted) const;

    friend bool operator==(const VolumeCapacity&, const VolumeCapacity&) = default;
};

} // namespace kelvarin

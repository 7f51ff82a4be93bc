/*
 * Turns statvfs figures into byte counts that fit inside the volume's total. read asks the kernel
 * and hands the raw block counts to fromBlocks, which converts them and calls the constructor,
 * where the clamping happens; uncounted then compares the result with what a scan found.
 */
#include "StorageEngine/VolumeCapacity.h"

#include "StorageEngine/MountTable.h"

#include <sys/statvfs.h>

#include <algorithm>

namespace kelvarin {

VolumeCapacity::VolumeCapacity(std::string name_, std::int64_t total_, std::int64_t available,
                               std::int64_t importantAvailable, std::int64_t reserved_)
    : name(std::move(name_)) {
    // The order matters, as each part is limited to what the earlier ones left: total 100,
    // available 30, important 50 and reserved 10 give free 30, reserved 10 and purgeable 20, so
    // used is 40.
    total = std::max<std::int64_t>(0, total_);
    free = std::min(total, std::max<std::int64_t>(0, available));
    reserved = std::min(total - free, std::max<std::int64_t>(0, reserved_));
    purgeable = std::min(total - free - reserved, std::max<std::int64_t>(0, importantAvailable - free));
}

VolumeCapacity VolumeCapacity::fromBlocks(std::string name, std::uint64_t fragmentSize, std::uint64_t blocks,
                                          std::uint64_t freeBlocks, std::uint64_t availableBlocks) {
    const auto bytes = [&](std::uint64_t count) {
        // The 128-bit product cannot wrap before it is capped.
        const unsigned __int128 product = static_cast<unsigned __int128>(count) * fragmentSize;
        return static_cast<std::int64_t>(std::min<unsigned __int128>(product, INT64_MAX));
    };
    // These two caps keep bfree - bavail from wrapping below zero, since the counts are unsigned.
    const std::uint64_t bfree = std::min(freeBlocks, blocks);
    const std::uint64_t bavail = std::min(availableBlocks, bfree);
    // Nothing on Linux is freed on demand, so the important-usage figure is the plain free space.
    return VolumeCapacity(std::move(name), bytes(blocks), bytes(bavail), bytes(bavail),
                          bytes(bfree - bavail));
}

std::expected<VolumeCapacity, FileManagerError> VolumeCapacity::read(std::string_view path) {
    const std::string terminated(path);
    struct statvfs facts {};
    if (::statvfs(terminated.c_str(), &facts) != 0)
        return std::unexpected(FileManagerError::fromErrno(errno));
    const std::uint64_t unit = facts.f_frsize != 0 ? facts.f_frsize : facts.f_bsize;
    return fromBlocks(MountTable::volumeName(terminated), unit, facts.f_blocks, facts.f_bfree,
                      facts.f_bavail);
}

std::int64_t VolumeCapacity::uncounted(std::int64_t counted) const {
    // A scan that counted more than used gives 0.
    return std::max<std::int64_t>(0, used() - counted);
}

} // namespace kelvarin

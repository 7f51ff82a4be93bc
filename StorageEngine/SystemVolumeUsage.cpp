#include "StorageEngine/SystemVolumeUsage.h"

#include "FileSystemPrimitives/BulkDirectoryReader.h"

#include <sys/stat.h>

#include <algorithm>

namespace kelvarin {

SystemVolumeUsage::SystemVolumeUsage(std::int64_t swap, std::int64_t sleepImage, std::int64_t counted)
    : swapBytes(std::max<std::int64_t>(0, swap)), sleepImageBytes(std::max<std::int64_t>(0, sleepImage)) {
    countedByScanBytes = std::min(swapBytes + sleepImageBytes, std::max<std::int64_t>(0, counted));
}

std::optional<SystemVolumeUsage> SystemVolumeUsage::read(std::span<const std::string_view> folders_,
                                                         std::string_view rootPath) {
    const std::string root(rootPath);
    struct stat rootFacts {};
    if (::lstat(root.c_str(), &rootFacts) != 0)
        return std::nullopt;
    const auto rootDevice = static_cast<std::uint64_t>(rootFacts.st_dev);

    std::int64_t swap = 0, sleepImage = 0, counted = 0;
    bool failed = false;
    BulkDirectoryReader reader(BulkDirectoryReader::listingCapacity, false);
    for (std::string_view folder : folders_) {
        const auto listed = reader.read(
            folder, [&failed] { return !failed; },
            [&](const DirectoryEntry& entry, std::string_view name) {
                if (failed)
                    return;
                const bool isSwap = name.starts_with("swapfile");
                const bool isSleepImage = name == "sleepimage";
                if (!isSwap && !isSleepImage)
                    return;
                if (entry.errorCode != 0 || entry.kind != DirectoryEntry::Kind::file) {
                    failed = true;
                    return;
                }
                (isSwap ? swap : sleepImage) += entry.allocatedSize;
                if (entry.device == rootDevice)
                    counted += entry.allocatedSize;
                swap = std::max<std::int64_t>(0, swap);
                sleepImage = std::max<std::int64_t>(0, sleepImage);
                counted = std::clamp<std::int64_t>(counted, 0, swap + sleepImage);
            });
        if (failed)
            return std::nullopt;
        if (!listed && listed.error().kind != DirectoryReadError::Kind::notFound)
            return std::nullopt;
    }
    return SystemVolumeUsage(swap, sleepImage, counted);
}

} // namespace kelvarin

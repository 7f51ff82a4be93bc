#pragma once

#include "Cleanup/ItemMeasurement.h"
#include "FileSystemPrimitives/DirectoryEntry.h"
#include "Persistence/FileIdentity.h"

#include <expected>
#include <functional>
#include <optional>
#include <string_view>

namespace kelvarin {

// Reads an item's identity afresh, every call, never following a symbolic link it is given. A
// folder's size is the sum of the logical sizes of the regular files inside it and its date the
// newest date found anywhere inside, so any change within it changes its identity. Other file
// systems mounted inside a folder count by their own date only. Nothing on Linux is dataless.
class FileIdentityReader final {
public:
    // None when nothing is at the path (or a folder on the way is missing).
    std::expected<std::optional<ItemMeasurement>, MeasurementError> measure(std::string_view path) const;
    // The same, telling `seen` every entry the walk of a folder meets, so a caller can total
    // something else over the one walk.
    using Seen = std::function<void(const DirectoryEntry&)>;
    std::expected<std::optional<ItemMeasurement>, MeasurementError> measure(std::string_view path,
                                                                            const Seen& seen) const;
    // The item's volume, inode and own date without looking inside it; size is always 0.
    std::expected<std::optional<FileIdentity>, MeasurementError> identity(std::string_view path) const;

    static constexpr const char* noVolumeOrFileNumber =
        "The volume or file number of the item is not available.";
    static constexpr const char* folderNotListed = "The folder could not be listed.";
};

} // namespace kelvarin

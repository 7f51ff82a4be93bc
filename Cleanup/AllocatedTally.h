#pragma once

#include "Cleanup/FileIdentityReader.h"
#include "FileSystemPrimitives/DirectoryEntry.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

namespace kelvarin {

// The space an item takes on disk as a scan counts it: files and links by their blocks, a
// hard-linked file once, a folder by what lies in it, no other file system entered. One measure
// for the same item wherever it is shown, added, cleaned or in the Trash.
class AllocatedTally {
public:
    // Counts one entry a walk of a folder met.
    void add(const DirectoryEntry& entry);
    std::int64_t bytes() const { return bytes_; }

    struct Measured {
        ItemMeasurement measurement;
        std::int64_t allocated = 0;
    };
    // The item read afresh, with the space it takes counted on the same walk; none when nothing
    // is at the path.
    static std::expected<std::optional<Measured>, MeasurementError> measure(const FileIdentityReader& reader,
                                                                            std::string_view path);

private:
    std::int64_t bytes_ = 0;
    std::set<std::pair<std::uint64_t, std::uint64_t>> linked_;
};

} // namespace kelvarin

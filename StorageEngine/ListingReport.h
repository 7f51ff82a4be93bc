#pragma once

#include "FileSystemPrimitives/DirectoryEntry.h"

#include <cstdint>
#include <optional>

namespace kelvarin {

// The answer to one planned job of an update round.
struct ListingReport {
    enum class Outcome {
        listed,         // listed, also when the listing failed
        attributesOnly, // probed and found a mount point or dataless: only its own entry was read
        parentChanged,  // the probe could not confirm the folder and its siblings
    };

    std::int32_t planned = 0;
    Outcome outcome = Outcome::listed;
    // The folder's own entry as its parent's listing showed it (probed folders only).
    std::optional<DirectoryEntry> entry;
    // This listing's ChildDirectory values in the output's `directories`.
    std::int64_t firstDirectory = 0;
    std::int64_t directoryCount = 0;

    friend bool operator==(const ListingReport&, const ListingReport&) = default;
};

} // namespace kelvarin

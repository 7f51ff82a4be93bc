#pragma once

#include "StorageEngine/NodeID.h"

#include <cstdint>

namespace kelvarin {

// One sighting of a regular file with two or more links. A file is identified by its device and
// its inode: another file system (or btrfs subvolume) may reuse the same inode number.
struct HardLinkRow {
    std::uint64_t fileID = 0;
    std::uint64_t device = 0;
    // The first child of the listing that met the link; the holding folder is its parent.
    NodeID site;
    // The one sighting whose node keeps the file's bytes.
    bool isOwner = false;

    friend bool operator==(const HardLinkRow&, const HardLinkRow&) = default;
};

} // namespace kelvarin

#pragma once

#include "StorageEngine/NodeID.h"

#include <cstdint>

namespace kelvarin {

// One link of a multiply-linked file met by an update worker. Every such link is first stored as
// a duplicate without size; the updater gives the size back to one owner per file.
struct HardLinkSighting {
    std::uint64_t fileID = 0;
    // (device, fileID) names one file.
    std::uint64_t device = 0;
    std::uint32_t linkCount = 0;
    // Folded into the listing's aggregate node.
    bool isSmall = false;
    // The node that gets the size if this link becomes the owner (the aggregate when small).
    NodeID node;
    // The first child of the listing, as HardLinkRow::site.
    NodeID site;
    std::int64_t allocated = 0;
    std::int64_t logical = 0;
    // The file's modification time in whole seconds: content written since the base scan shows here.
    std::int64_t modified = 0;

    friend bool operator==(const HardLinkSighting&, const HardLinkSighting&) = default;
};

} // namespace kelvarin

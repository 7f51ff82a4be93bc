#pragma once

#include "StorageEngine/HardLinkRow.h"
#include "StorageEngine/NodeID.h"

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace kelvarin {

// Where every multiply-linked file was seen in a scan. Sightings are ordered by file id, then
// device, the owner's sighting first within one file, then by ascending site.
struct HardLinkIndex {
    std::vector<std::uint64_t> fileIDs;
    // The device of each sighting, parallel to fileIDs: (device, fileID) names one file.
    std::vector<std::uint64_t> devices;
    std::vector<NodeID> sites;
    // The distinct sites, ascending.
    std::vector<NodeID> linkSites;

    HardLinkIndex() = default;
    explicit HardLinkIndex(std::vector<HardLinkRow> rows);
    // Arrays already in their final order; linkSites is recomputed.
    HardLinkIndex(std::vector<std::uint64_t> fileIDs, std::vector<std::uint64_t> devices,
                  std::vector<NodeID> sites);

    std::size_t size() const { return fileIDs.size(); }
    bool hasSite(NodeID site) const;
    // Every site replaced through the map; none when the map is empty or lacks a site.
    std::optional<HardLinkIndex> remapped(const std::unordered_map<NodeID, NodeID>& map) const;

    friend bool operator==(const HardLinkIndex&, const HardLinkIndex&) = default;
};

} // namespace kelvarin

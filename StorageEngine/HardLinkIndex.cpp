/*
 * Builds and queries parallel arrays of link sightings, where one position across the arrays
 * describes one sighting. Both constructors that take data derive linkSites from the sites, and
 * hasSite() relies on its ascending order for a binary search. The arrays are public, so code that
 * edits sites directly must rebuild linkSites too.
 */
#include "StorageEngine/HardLinkIndex.h"

#include <algorithm>
#include <tuple>

namespace kelvarin {

namespace {

std::vector<NodeID> distinctSorted(std::vector<NodeID> sites) {
    std::sort(sites.begin(), sites.end());
    sites.erase(std::unique(sites.begin(), sites.end()), sites.end());
    return sites;
}

} // namespace

HardLinkIndex::HardLinkIndex(std::vector<HardLinkRow> rows) {
    // !isOwner is false for the owner, and false sorts before true, which puts the owner's row at
    // the head of its file's group.
    std::sort(rows.begin(), rows.end(), [](const HardLinkRow& a, const HardLinkRow& b) {
        return std::tuple(a.fileID, a.device, !a.isOwner, a.site.raw) <
               std::tuple(b.fileID, b.device, !b.isOwner, b.site.raw);
    });
    fileIDs.reserve(rows.size());
    devices.reserve(rows.size());
    sites.reserve(rows.size());
    for (const HardLinkRow& row : rows) {
        fileIDs.push_back(row.fileID);
        devices.push_back(row.device);
        sites.push_back(row.site);
    }
    linkSites = distinctSorted(sites);
}

HardLinkIndex::HardLinkIndex(std::vector<std::uint64_t> fileIDs_, std::vector<std::uint64_t> devices_,
                             std::vector<NodeID> sites_)
    : fileIDs(std::move(fileIDs_)), devices(std::move(devices_)), sites(std::move(sites_)) {
    linkSites = distinctSorted(sites);
}

bool HardLinkIndex::hasSite(NodeID site) const {
    const auto it = std::lower_bound(linkSites.begin(), linkSites.end(), site);
    return it != linkSites.end() && *it == site;
}

// Sightings keep their positions even if the new sites no longer ascend within a file. With no
// sightings the map is never consulted, so the result is an empty index.
std::optional<HardLinkIndex> HardLinkIndex::remapped(const std::unordered_map<NodeID, NodeID>& map) const {
    std::vector<NodeID> newSites;
    newSites.reserve(sites.size());
    for (NodeID site : sites) {
        const auto it = map.find(site);
        if (it == map.end())
            return std::nullopt;
        newSites.push_back(it->second);
    }
    return HardLinkIndex(fileIDs, devices, std::move(newSites));
}

} // namespace kelvarin

#pragma once

#include "FileSystemPrimitives/EnumText.h"
#include "Rules/Classification.h"
#include "StorageEngine/NodeID.h"
#include "StorageEngine/ScanPreview.h"
#include "StorageEngine/ScanTree.h"
#include "Visualization/CityCategory.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// A folder of the city described for the place card and the list: what it is, what it holds and
// its direct contents, largest first. Computed on demand, never stored. Names and the path are
// the scan's exact bytes; the title and crumb names are display text.
struct OverviewPlace {
    struct Crumb {
        int id = 0;       // the ancestor's district index
        std::string name; // display text
        friend bool operator==(const Crumb&, const Crumb&) = default;
    };
    struct Item {
        // mountedDisk: a folder another disk is mounted on; the scan stops there, so its own figures
        // would call that disk empty.
        enum class Kind : std::uint8_t { folder, file, smallFiles, unreadable, empty, mountedDisk };
        NodeID id;
        std::string name; // exact bytes; empty for the small-files aggregate
        std::int64_t size = 0;
        std::int64_t files = 0;
        Kind kind = Kind::folder;
        CityCategory category;
        friend bool operator==(const Item&, const Item&) = default;
    };

    static constexpr std::size_t itemLimit = 40;

    std::string title;
    std::int64_t size = 0;
    std::int64_t files = 0;
    std::int64_t folders = 0;
    std::vector<Item> items;
    bool isLowerBound = false;
    CityCategory category;
    std::vector<Crumb> trail;
    std::string path;

    friend bool operator==(const OverviewPlace&, const OverviewPlace&) = default;

    // `startupName` is the volume monitor's name for "/", the title of a scan of "/".
    static OverviewPlace fromTree(const ScanTree& tree, NodeID node, CityCategory category,
                                  const Classification& classification, std::string_view startupName);
    static OverviewPlace fromPreview(const ScanPreview& preview, std::size_t slot, CityCategory category,
                                     const Classification& classification, std::string_view startupName);

    // The last component of a stored name as display text; "/" is the startup volume's name.
    static std::string displayName(std::string_view name, std::string_view startupName);
    // Largest first; equal sizes by display name, then by the exact bytes, then by node id; at
    // most 40.
    static std::vector<Item> largestFirst(std::vector<Item> items);
};

template <>
inline constexpr auto enumNames<OverviewPlace::Item::Kind> = nameTable<OverviewPlace::Item::Kind>({
    {OverviewPlace::Item::Kind::folder, "folder"},
    {OverviewPlace::Item::Kind::file, "file"},
    {OverviewPlace::Item::Kind::smallFiles, "smallFiles"},
    {OverviewPlace::Item::Kind::unreadable, "unreadable"},
    {OverviewPlace::Item::Kind::empty, "empty"},
    {OverviewPlace::Item::Kind::mountedDisk, "mountedDisk"},
});

} // namespace kelvarin

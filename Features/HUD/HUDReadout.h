#pragma once

#include "Rules/CategoryTotals.h"
#include "StorageEngine/VolumeCapacity.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kelvarin::HUDReadout {

// One of the six data sectors of a classified scan; `share` is relative to the largest sector.
struct Sector {
    DataCategory category = DataCategory::applications;
    std::int64_t bytes = 0;
    double share = 0;
    friend bool operator==(const Sector&, const Sector&) = default;
};

// The order the readouts list the sectors in (the palette's order, not the classifier's).
inline constexpr std::array<DataCategory, 6> sectorOrder{DataCategory::applications, DataCategory::documents,
                                                         DataCategory::developer,    DataCategory::media,
                                                         DataCategory::appData,      DataCategory::system};

// Always six sectors; the bytes no category holds ("other") are not shown.
std::array<Sector, 6> sectors(const CategoryTotals& totals);

// The English title of a sector's category, as the city names its districts.
const char* title(DataCategory category);

// "mm:ss" below an hour, "h:mm:ss" from then on; seconds truncated, negative or NaN counts as 0.
std::string elapsed(double seconds);

// The volume readouts: used, free and purgeable space with the share of the total each bar fills.
struct Resource {
    std::optional<std::int64_t> bytes; // none without a capacity
    double fraction = 0;
    friend bool operator==(const Resource&, const Resource&) = default;
};
struct Resources {
    Resource used;
    Resource free;
    Resource purgeable;
    friend bool operator==(const Resources&, const Resources&) = default;
};
// Used is shown as it is, negative included, but its bar never goes below empty. The blocks the
// file system keeps for root are neither used nor free.
Resources resources(const std::optional<VolumeCapacity>& capacity);

} // namespace kelvarin::HUDReadout

#pragma once

#include "StorageEngine/ScanTree.h"
#include "Visualization/City.h"
#include "Visualization/CityScene.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvarin {

// Where the pins and pings stand over the city, in points of a layer W x H.
namespace CityOverlays {

// Two pins closer than this, across and down at once, would cover each other.
inline constexpr double pinSpacingAcross = 150;
inline constexpr double pinSpacingDown = 66;
// A pin's centre stands this far above its district's anchor, and is never wider than this.
inline constexpr double pinLift = 30;
inline constexpr double pinMaximumWidth = 170;

// The labels that get pins: largest first (equal sizes in the scene's order), each dropped when it
// lies within the spacing of a label already kept.
std::vector<CityLabel> spacedLabels(const std::vector<CityLabel>& labels, double width, double height);

// The first district of the node or, walking up its folders, of the nearest one that has a district;
// none when even the root has none. A folder too small for a plinth stands as a building in its
// parent's district.
std::optional<std::int64_t> enclosingDistrict(const City& city, const ScanTree& tree, NodeID node);

} // namespace CityOverlays

} // namespace kelvarin

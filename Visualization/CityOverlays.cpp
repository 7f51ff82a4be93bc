/*
 * Picks which labels of the city get pins and finds the district a node belongs to. Both functions
 * work only from their arguments and keep no state, so the caller may ask again for each new layer
 * size.
 */
#include "Visualization/CityOverlays.h"

#include <algorithm>
#include <cmath>

namespace kelvarin::CityOverlays {

std::vector<CityLabel> spacedLabels(const std::vector<CityLabel>& labels, double width, double height) {
    std::vector<CityLabel> bySize = labels;
    std::ranges::stable_sort(bySize, [](const CityLabel& a, const CityLabel& b) { return a.size > b.size; });
    std::vector<CityLabel> kept;
    kept.reserve(bySize.size());
    for (const CityLabel& label : bySize) {
        // Only kept labels block others, and both distances must be short. On a layer 1000 x 600,
        // labels 0.1 apart each way are 100 and 60 points apart and collide; 0.12 down gives 72
        // and both stay.
        const bool crowded = std::ranges::any_of(kept, [&](const CityLabel& other) {
            // The positions are single precision: so are their differences.
            const float across = std::abs(label.position.x - other.position.x);
            const float down = std::abs(label.position.y - other.position.y);
            return width * double(across) < pinSpacingAcross && height * double(down) < pinSpacingDown;
        });
        if (!crowded)
            kept.push_back(label);
    }
    return kept;
}

std::optional<std::int64_t> enclosingDistrict(const City& city, const ScanTree& tree, NodeID node) {
    // Each step goes one folder up; the node count bounds a malformed tree.
    std::optional<NodeID> current = node;
    for (std::int64_t steps = 0; current && steps <= tree.nodeCount(); ++steps) {
        if (const auto index = city.districtIndex(*current))
            return index;
        // The root is looked up before the walk stops here.
        if (*current == tree.root)
            break;
        current = tree.parent(*current);
    }
    return std::nullopt;
}

} // namespace kelvarin::CityOverlays

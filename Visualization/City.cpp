/*
 * Answers questions about a finished city layout: which district belongs to a folder, where a
 * district's anchor point lies, and which block a ray meets first. The queries read the flat lists
 * and change nothing. The indices they return hold only while those lists keep their order.
 */
#include "Visualization/City.h"

#include <cmath>
#include <limits>

namespace kelvarin {

std::optional<std::int64_t> City::districtIndex(NodeID node) const {
    for (std::size_t i = 0; i < districts.size(); ++i)
        if (districts[i].node == node)
            return static_cast<std::int64_t>(i);
    return std::nullopt;
}

Vec3 City::anchor(std::int64_t district) const {
    const CityDistrict& d = districts[static_cast<std::size_t>(district)];
    return {static_cast<float>(d.rect.x + d.rect.width / 2), d.top,
            static_cast<float>(d.rect.z + d.rect.depth / 2)};
}

std::optional<std::int64_t> City::hitBlock(Vec3 origin, Vec3 direction, float heightScale) const {
    // A zero direction component gives an infinity; zero times infinity gives NaN, which fmin and
    // fmax pass over in favour of the other operand.
    const float inverse[3] = {1.0f / direction.x, 1.0f / direction.y, 1.0f / direction.z};
    const float from[3] = {origin.x, origin.y, origin.z};
    std::optional<std::int64_t> best;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const CityBlock& b = blocks[i];
        // The base is not scaled, so a building of height 5 on base 2 ends at 12 for a scale of 2.
        const float h = b.kind == CityBlock::Kind::building ? b.height * heightScale : b.height;
        const float low[3] = {static_cast<float>(b.rect.x), b.base, static_cast<float>(b.rect.z)};
        const float high[3] = {static_cast<float>(b.rect.x + b.rect.width), b.base + h,
                               static_cast<float>(b.rect.z + b.rect.depth)};
        // The ray's stretch inside the box is narrowed axis by axis: from y 10 with direction y
        // -2, a box spanning 0 to 4 is entered at 3 and left at 5. Distances count in lengths of
        // direction, which need not be normalised.
        float tmin = -std::numeric_limits<float>::infinity();
        float tmax = std::numeric_limits<float>::infinity();
        for (int axis = 0; axis < 3; ++axis) {
            const float t1 = (low[axis] - from[axis]) * inverse[axis];
            const float t2 = (high[axis] - from[axis]) * inverse[axis];
            tmin = std::fmax(tmin, std::fmin(t1, t2));
            tmax = std::fmin(tmax, std::fmax(t1, t2));
        }
        // A box wholly behind the origin has no positive tmax. When the origin is inside a box
        // tmin is negative, so that box beats those ahead.
        if (tmin <= tmax && tmax > 0 && tmin < bestDistance) {
            bestDistance = tmin;
            best = static_cast<std::int64_t>(i);
        }
    }
    return best;
}

} // namespace kelvarin

/*
 * Turns a scan tree or a scan preview into a city by wrapping it in a source and handing that to
 * CityLayout, and checks a finished city against the layout's rules. squarify is the geometry step
 * CityLayout runs for a district's contents and again for loose files: it fills a rectangle row by
 * row and keeps the tiles close to square. cityLayoutFault only reads the city and returns the
 * first broken rule as text, testing the districts before the blocks.
 */
#include "Visualization/CityBuilder.h"

#include "Visualization/CityLayout.h"

namespace kelvarin {

// Takes the entries in the given order and lays each row along the shorter side of the space left.
// Sizes 2, 1, 1 in a 2 by 2 square: the 2 alone has a worst ratio of 2, adding a 1 gives 2.25, so
// the row closes as a column 1 wide and 2 deep. In the remaining 1 by 2 space a single 1 has ratio
// 1 and a second would give 4, so each becomes a 1 by 1 tile.
void squarify(std::span<const double> sizes, const GroundRect& rect, std::vector<GroundRect>& out) {
    out.assign(sizes.size(), GroundRect{});
    if (sizes.empty())
        return;
    double total = 0;
    for (const double size : sizes)
        total += size;
    const double area = rect.width * rect.depth;
    // The negated tests also catch NaN. The output then keeps one zero rectangle per size, so it
    // can still be indexed like the sizes.
    if (!(total > 0) || !(area > 0))
        return;
    auto areaOf = [&](std::size_t i) { return area * sizes[i] / total; };
    constexpr double infinity = std::numeric_limits<double>::infinity();
    GroundRect remaining = rect;
    std::size_t next = 0;
    while (next < sizes.size()) {
        const double side = remaining.shorterSide();
        const double square = side * side;
        // Side ratio of the row's most stretched tile. The sum and the two extremes are enough to
        // find it, so trying one more entry takes constant time.
        auto worst = [&](double sum, double largest, double smallest) {
            if (sum > 0 && smallest > 0)
                return std::max(square * largest / (sum * sum), (sum * sum) / (square * smallest));
            return infinity;
        };
        const std::size_t first = next;
        double sum = areaOf(first);
        double largest = sum;
        double smallest = sum;
        double rowWorst = worst(sum, largest, smallest);
        std::size_t end = first + 1;
        while (end < sizes.size()) {
            const double a = areaOf(end);
            const double candidate = worst(sum + a, std::max(largest, a), std::min(smallest, a));
            // An entry of size zero makes the ratio infinite. A finite row refuses such an entry,
            // while a row that is already infinite takes what follows.
            const bool accept = std::isinf(candidate) ? std::isinf(rowWorst) : candidate <= rowWorst;
            if (!accept)
                break;
            sum += a;
            largest = std::max(largest, a);
            smallest = std::min(smallest, a);
            rowWorst = candidate;
            ++end;
        }
        if (remaining.depth <= remaining.width) {
            // A column at the left edge, its entries along z.
            const double thickness = remaining.depth != 0 ? sum / remaining.depth : 0;
            double z = remaining.z;
            for (std::size_t i = first; i < end; ++i) {
                // A row whose sum is zero has no thickness, and dividing by it would give NaN.
                const double depth = thickness != 0 ? areaOf(i) / thickness : 0;
                out[i] = {remaining.x, z, thickness, depth};
                z += depth;
            }
            remaining.x += thickness;
            remaining.width -= thickness;
        } else {
            // A strip along the near edge, its entries along x.
            const double thickness = remaining.width != 0 ? sum / remaining.width : 0;
            double x = remaining.x;
            for (std::size_t i = first; i < end; ++i) {
                const double width = thickness != 0 ? areaOf(i) / thickness : 0;
                out[i] = {x, remaining.z, width, thickness};
                x += width;
            }
            remaining.z += thickness;
            remaining.depth -= thickness;
        }
        next = end;
    }
}

std::optional<std::string> cityLayoutFault(const City& city, const CityOptions& options) {
    if (city.districts.empty())
        return city.blocks.empty() && city.extent == GroundRect{}
                   ? std::nullopt
                   : std::optional<std::string>("empty city with blocks or extent");
    if (!(city.extent == GroundRect{0, 0, options.width, options.depth}))
        return "extent differs from the options";
    const auto count = static_cast<std::int64_t>(city.districts.size());
    if (city.districts.front().parent || city.districts.front().depth != 0)
        return "district 0 is not the root";
    for (std::int64_t i = 1; i < count; ++i) {
        const CityDistrict& district = city.districts[static_cast<std::size_t>(i)];
        if (!district.parent || *district.parent < 0 || *district.parent >= i)
            return "district " + std::to_string(i) + " has no earlier parent";
        if (district.depth != city.districts[static_cast<std::size_t>(*district.parent)].depth + 1)
            return "district " + std::to_string(i) + " is not one level below its parent";
        // In pre-order the parent is the previous district or one of its ancestors.
        std::optional<std::int64_t> walk = i - 1;
        // The walk ends because the districts before i were already found to point to earlier
        // parents. With parents none, 0, 1, 0 for districts 0 to 3, district 4 may hang under 3 or
        // 0; under 1 the walk goes 3, 0, none and fails.
        while (walk && *walk != *district.parent)
            walk = city.districts[static_cast<std::size_t>(*walk)].parent;
        if (!walk)
            return "district " + std::to_string(i) + " is out of pre-order";
    }
    // Both the number of plinths seen and the district index the next one must carry. A building
    // may only name a district below it.
    std::int64_t plinths = 0;
    for (std::size_t i = 0; i < city.blocks.size(); ++i) {
        const CityBlock& block = city.blocks[i];
        if (block.kind == CityBlock::Kind::plinth) {
            if (block.district != plinths)
                return "block " + std::to_string(i) + " is a plinth out of district order";
            if (city.districts[static_cast<std::size_t>(plinths)].node != block.node)
                return "block " + std::to_string(i) + " is a plinth of another folder";
            ++plinths;
            if (plinths > count)
                return "more plinths than districts";
        } else if (block.district < 0 || block.district >= plinths) {
            return "block " + std::to_string(i) + " stands in a district not yet laid out";
        }
    }
    if (plinths != count)
        return "a district has no plinth";
    return std::nullopt;
}

City CityBuilder::build(const ScanTree& tree, const CityCategories& categories,
                        const CityOptions& options) const {
    // CityLayout keeps a reference to the source, so the source has to live until build returns.
    const TreeSource source(tree);
    return CityLayout(source, categories, options).build();
}

City CityBuilder::buildFromPreview(const ScanPreview& preview, const CityCategories& categories,
                                   const CityOptions& options) const {
    const auto source = PreviewSource::make(preview);
    if (!source)
        return {};
    return CityLayout(*source, categories, options).build();
}

} // namespace kelvarin

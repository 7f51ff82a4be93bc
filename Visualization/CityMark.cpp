/*
 * Works out how marked nodes show in a city: a flag for each block, and labels for the tagged
 * nodes. Labels take two steps so that the costly part is not repeated per frame: cityMarkAnchors
 * sorts the tags and finds their places once, then cityMarkLabels projects those places with the
 * current camera. Anchors hold indexes into the city, so they are valid only with the city they
 * were made from.
 */
#include "Visualization/CityMark.h"

#include <algorithm>

namespace kelvarin {

namespace {

float rimFlag(CityMark mark) {
    return mark == CityMark::solid ? CityMarkFlag::solid : CityMarkFlag::dashed;
}

} // namespace

// First passes marks down the districts, then flags the blocks. If a folder is marked solid, its
// plinth gets 2, an unmarked block in it 1, and a block in it with its own dashed mark 3.
std::vector<float> cityMarkFlags(const City& city, const CityMarks& marks) {
    std::vector<float> flags(city.blocks.size(), CityMarkFlag::none);
    if (marks.empty())
        return flags;
    // Districts are in pre-order, so a parent's inherited mark is known before its children's.
    std::vector<std::optional<CityMark>> inherited(city.districts.size());
    for (std::size_t i = 0; i < city.districts.size(); ++i) {
        const CityDistrict& district = city.districts[i];
        // A district's own mark replaces the one it would inherit.
        if (const auto own = marks.find(district.node); own != marks.end())
            inherited[i] = own->second;
        else if (district.parent && *district.parent >= 0 && static_cast<std::size_t>(*district.parent) < i)
            inherited[i] = inherited[static_cast<std::size_t>(*district.parent)];
    }
    for (std::size_t i = 0; i < city.blocks.size(); ++i) {
        const CityBlock& block = city.blocks[i];
        const bool validDistrict =
            block.district >= 0 && static_cast<std::size_t>(block.district) < inherited.size();
        if (const auto own = marks.find(block.node); own != marks.end()) {
            // A building with the same node as its district stands for the folder's loose files.
            // The plinth already carries the rim for that node, so the building counts as inside.
            const bool filesHere =
                block.kind == CityBlock::Kind::building && validDistrict &&
                city.districts[static_cast<std::size_t>(block.district)].node == block.node;
            flags[i] = filesHere ? CityMarkFlag::inside : rimFlag(own->second);
        } else if (validDistrict && inherited[static_cast<std::size_t>(block.district)]) {
            flags[i] = CityMarkFlag::inside;
        }
    }
    return flags;
}

std::optional<Vec2> CityProjection::visible(Vec3 point) const {
    const auto p = camera.project(point, aspect);
    // Points on the edges count as visible; the left limit moves in by the share the panels cover.
    if (!p || p->x < leftMargin || p->x > 1 || p->y < 0 || p->y > 1)
        return std::nullopt;
    return p;
}

std::vector<CityMarkAnchor> cityMarkAnchors(const City& city, const CityMarkTags& tags) {
    std::vector<std::pair<NodeID, CityMarkTag>> pairs(tags.begin(), tags.end());
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        if (a.second.size != b.second.size)
            return a.second.size > b.second.size;
        // The map's iteration order is unspecified, so the raw id settles equal sizes and keeps
        // the label order repeatable.
        return a.first.raw < b.first.raw;
    });
    // A node's first district, else its first building: looked up once each, not searched for.
    std::unordered_map<NodeID, std::size_t> districts, buildings;
    districts.reserve(city.districts.size());
    // Runs backwards so that the lowest index is written last and wins when a node occurs more
    // than once.
    for (std::size_t i = city.districts.size(); i-- > 0;)
        districts[city.districts[i].node] = i;
    bool buildingsIndexed = false;
    std::vector<CityMarkAnchor> anchors;
    anchors.reserve(pairs.size());
    for (const auto& [node, tag] : pairs) {
        if (const auto found = districts.find(node); found != districts.end()) {
            anchors.push_back({node, tag, static_cast<std::int64_t>(found->second), std::nullopt});
            continue;
        }
        // The building index is built at the first tag that is no district, and not at all if
        // there is none.
        if (!buildingsIndexed) {
            for (std::size_t i = city.blocks.size(); i-- > 0;)
                if (city.blocks[i].kind == CityBlock::Kind::building)
                    buildings[city.blocks[i].node] = i;
            buildingsIndexed = true;
        }
        // A node that is neither district nor building, such as one whose tile was too thin to
        // place, gets no anchor.
        if (const auto found = buildings.find(node); found != buildings.end())
            anchors.push_back({node, tag, city.blocks[found->second].district, found->second});
    }
    return anchors;
}

std::vector<CityMarkLabel> cityMarkLabels(const City& city, const std::vector<CityMarkAnchor>& anchors,
                                          const CityProjection& projection) {
    std::vector<CityMarkLabel> labels;
    for (const CityMarkAnchor& anchor : anchors) {
        Vec3 point;
        if (anchor.building) {
            // The index is used unchecked and relies on the anchors belonging to this city.
            const CityBlock& block = city.blocks[*anchor.building];
            // The centre of the roof as currently drawn; only the height is scaled. Base 0.4,
            // height 6 and scale 0.5 put it at 3.4, so the label rises with the building.
            point = Vec3{static_cast<float>(block.rect.x + block.rect.width / 2),
                         block.base + block.height * projection.heightScale,
                         static_cast<float>(block.rect.z + block.rect.depth / 2)};
        } else {
            point = city.anchor(anchor.district);
        }
        if (const auto shown = projection.visible(point))
            labels.push_back({anchor.node, anchor.tag.size, anchor.tag.mark, anchor.district, *shown});
    }
    return labels;
}

} // namespace kelvarin

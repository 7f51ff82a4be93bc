#include "Visualization/CityMark.h"

#include <algorithm>

namespace kelvarin {

namespace {

float rimFlag(CityMark mark) {
    return mark == CityMark::solid ? CityMarkFlag::solid : CityMarkFlag::dashed;
}

} // namespace

std::vector<float> cityMarkFlags(const City& city, const CityMarks& marks) {
    std::vector<float> flags(city.blocks.size(), CityMarkFlag::none);
    if (marks.empty())
        return flags;
    // Districts are in pre-order, so a parent's inherited mark is known before its children's.
    std::vector<std::optional<CityMark>> inherited(city.districts.size());
    for (std::size_t i = 0; i < city.districts.size(); ++i) {
        const CityDistrict& district = city.districts[i];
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
    if (!p || p->x < leftMargin || p->x > 1 || p->y < 0 || p->y > 1)
        return std::nullopt;
    return p;
}

std::vector<CityMarkLabel> cityMarkLabels(const City& city, const CityMarkTags& tags,
                                          const CityProjection& projection) {
    std::vector<std::pair<NodeID, CityMarkTag>> pairs(tags.begin(), tags.end());
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        if (a.second.size != b.second.size)
            return a.second.size > b.second.size;
        return a.first.raw < b.first.raw;
    });
    std::vector<CityMarkLabel> labels;
    for (const auto& [node, tag] : pairs) {
        std::optional<Vec3> anchor;
        std::int64_t district = 0;
        if (const auto index = city.districtIndex(node)) {
            anchor = city.anchor(*index);
            district = *index;
        } else {
            const auto block = std::find_if(city.blocks.begin(), city.blocks.end(), [&](const CityBlock& b) {
                return b.kind == CityBlock::Kind::building && b.node == node;
            });
            if (block == city.blocks.end())
                continue;
            anchor = Vec3{static_cast<float>(block->rect.x + block->rect.width / 2),
                          block->base + block->height * projection.heightScale,
                          static_cast<float>(block->rect.z + block->rect.depth / 2)};
            district = block->district;
        }
        if (const auto point = projection.visible(*anchor))
            labels.push_back({node, tag.size, tag.mark, district, *point});
    }
    return labels;
}

} // namespace kelvarin

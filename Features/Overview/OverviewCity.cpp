/*
 * Turns a classification into district categories and holds the state of the city scene. The
 * focus, map, marking and motion setters return early on an unchanged value, so their signals mean
 * a real change; setCity announces every call.
 */
#include "Features/Overview/OverviewCity.h"

namespace kelvarin {

CityCategories cityCategories(const Classification& classification) {
    CityCategories categories;
    categories.reserve(classification.categories.size());
    for (const auto& [node, category] : classification.categories)
        categories.emplace(node, CityCategory::of(category));
    return categories;
}

std::optional<int> City::districtIndex(NodeID node) const {
    for (std::size_t i = 0; i < districts.size(); ++i)
        if (districts[i].node == node)
            return static_cast<int>(i);
    return std::nullopt;
}

City CityBuilder::build(const ScanTree&, const CityCategories&, const CityOptions&) const {
    return {};
}

City CityBuilder::buildFromPreview(const ScanPreview&, const CityCategories&, const CityOptions&) const {
    return {};
}

void CityScene::setCity(City city, bool grow) {
    city_ = std::move(city);
    ++cityVersion_;
    if (grow && !reduceMotion_)
        ++growCount_;
    // With the focus on district 5, a new city of 3 districts sends it back to 0. The new city is
    // already in place, so focusChanged handlers read it. Focus 0 stays even in an empty city,
    // where it names no district.
    if (focus_ != 0 && focus_ >= districtCount()) {
        focus_ = 0;
        Q_EMIT focusChanged();
    }
    Q_EMIT cityChanged();
}

void CityScene::focusDistrict(int index) {
    if (index < 0 || index >= districtCount() || index == focus_)
        return;
    focus_ = index;
    Q_EMIT focusChanged();
}

void CityScene::setMap(bool map) {
    if (map == isMap_)
        return;
    isMap_ = map;
    Q_EMIT mapChanged();
}

void CityScene::setMarking(bool marking) {
    if (marking == isMarking_)
        return;
    isMarking_ = marking;
    Q_EMIT marksChanged();
}

void CityScene::setReduceMotion(bool reduce) {
    if (reduce == reduceMotion_)
        return;
    reduceMotion_ = reduce;
    Q_EMIT reduceMotionChanged();
}

} // namespace kelvarin

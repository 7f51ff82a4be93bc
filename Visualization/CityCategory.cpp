/*
 * Maps between data categories, palette categories and the small integer that serves as hash value
 * and as index of the instance colour table.
 */
#include "Visualization/CityCategory.h"

namespace kelvarin {

PaletteCategory CityCategory::paletteCategory() const {
    switch (data) {
    case DataCategory::applications:
        return PaletteCategory::applications;
    case DataCategory::appData:
        return PaletteCategory::appData;
    case DataCategory::documents:
        return PaletteCategory::documents;
    case DataCategory::media:
        return PaletteCategory::media;
    case DataCategory::developer:
        return PaletteCategory::developer;
    case DataCategory::system:
        return PaletteCategory::system;
    }
    // Reached only by a value outside the enumeration.
    return PaletteCategory::system;
}

CityCategory CityCategory::of(PaletteCategory category) {
    // Searches the forward mapping, so the two directions cannot disagree. A palette category that
    // no data category maps to becomes other.
    for (const DataCategory data : enumCases<DataCategory>())
        if (CityCategory::of(data).paletteCategory() == category)
            return CityCategory::of(data);
    return {};
}

// CityFrame indexes a table of nine colours with this, so results must stay within 0 to 8, and
// kinds sharing a number would share a colour.
int CityCategory::ordinal() const {
    switch (kind) {
    case Kind::data:
        return static_cast<int>(paletteCategory());
    case Kind::other:
        return 6;
    case Kind::unscanned:
        return 7;
    case Kind::skipped:
        return 8;
    }
    return 6;
}

CityCategories cityCategories(const Classification& classification) {
    CityCategories categories;
    categories.reserve(classification.categories.size());
    for (const auto& [node, category] : classification.categories)
        categories.emplace(node, CityCategory::of(category));
    return categories;
}

} // namespace kelvarin

#pragma once

#include "DesignSystem/Palette.h"
#include "Rules/CategoryRule.h"
#include "Rules/Classification.h"
#include "StorageEngine/NodeID.h"

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace kelvarin {

// What a district or block of the city stands for: a data category, unclassified space, a folder
// that could not be read, or one that was not scanned.
struct CityCategory {
    enum class Kind : std::uint8_t { data, other, unscanned, skipped };
    Kind kind = Kind::other;
    DataCategory data = DataCategory::applications; // read only for `data`

    static CityCategory of(DataCategory category) { return {Kind::data, category}; }
    static CityCategory of(PaletteCategory category);
    // 0 to 5 for the data categories in palette order, then other, unscanned, skipped: the
    // renderer's colour lookup and the hash key.
    int ordinal() const;
    PaletteCategory paletteCategory() const; // for `data` only
    friend bool operator==(const CityCategory& a, const CityCategory& b) {
        return a.kind == b.kind && (a.kind != Kind::data || a.data == b.data);
    }
};

using CityCategories = std::unordered_map<NodeID, CityCategory>;
CityCategories cityCategories(const Classification& classification);

} // namespace kelvarin

template <> struct std::hash<kelvarin::CityCategory> {
    std::size_t operator()(const kelvarin::CityCategory& category) const noexcept {
        return static_cast<std::size_t>(category.ordinal());
    }
};

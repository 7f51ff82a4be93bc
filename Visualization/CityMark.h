#pragma once

#include "DesignSystem/Palette.h"
#include "StorageEngine/NodeID.h"
#include "Visualization/City.h"
#include "Visualization/OrbitCamera.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kelvarin {

// The rim style of a place a lens marks: solid for places safe to clean, dashed for the rest.
enum class CityMark : std::uint8_t { solid, dashed };

// The colour of every rim: white, or one category colour.
struct CityMarkTint {
    std::optional<PaletteCategory> category; // none is white
    static CityMarkTint white() { return {}; }
    static CityMarkTint of(PaletteCategory c) { return {c}; }
    bool isWhite() const { return !category; }
    friend bool operator==(const CityMarkTint&, const CityMarkTint&) = default;
};

// A marked place that gets a label.
struct CityMarkTag {
    std::int64_t size = 0;
    CityMark mark = CityMark::solid;
    friend bool operator==(const CityMarkTag&, const CityMarkTag&) = default;
};

// One placed mark label; its identity is its node.
struct CityMarkLabel {
    NodeID node{};
    std::int64_t size = 0;
    CityMark mark = CityMark::solid;
    std::int64_t district = 0; // the district the label stands on
    Vec2 position;             // normalized view point
    friend bool operator==(const CityMarkLabel&, const CityMarkLabel&) = default;
};

using CityMarks = std::unordered_map<NodeID, CityMark>;
using CityMarkTags = std::unordered_map<NodeID, CityMarkTag>;

// Mark flags, one per block: 0 not marked, 1 inside a marked place, 2 solid rim, 3 dashed rim.
namespace CityMarkFlag {
inline constexpr float none = 0, inside = 1, solid = 2, dashed = 3;
}
std::vector<float> cityMarkFlags(const City& city, const CityMarks& marks);

// Where the scene projects the labels: the camera, the drawable's aspect, the part of the view the
// side panels hide (as a fraction of its width) and the buildings' current height scale.
struct CityProjection {
    const OrbitCamera& camera;
    float aspect = 1.6f;
    float leftMargin = 0;
    float heightScale = 1;
    // Behind the eye or outside the uncovered part of the view gives none.
    std::optional<Vec2> visible(Vec3 point) const;
};

// Where each mark's label stands: its district's top, or else the roof of the building that is
// the node. Found once for a city and its marks, in label order (largest first, then by node); a
// node the city lacks has none.
struct CityMarkAnchor {
    NodeID node{};
    CityMarkTag tag;
    std::int64_t district = 0;
    std::optional<std::size_t> building; // the block, for a node that is no district
};
std::vector<CityMarkAnchor> cityMarkAnchors(const City& city, const CityMarkTags& tags);

// The labels of the anchors the projection shows, in the anchors' order (an anchor off screen gets
// none): every camera frame.
std::vector<CityMarkLabel> cityMarkLabels(const City& city, const std::vector<CityMarkAnchor>& anchors,
                                          const CityProjection& projection);

} // namespace kelvarin

template <> struct std::hash<kelvarin::CityMark> {
    std::size_t operator()(kelvarin::CityMark mark) const noexcept { return static_cast<std::size_t>(mark); }
};

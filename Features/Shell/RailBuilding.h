#pragma once

#include "FileSystemPrimitives/EnumText.h"

#include <optional>
#include <string_view>
#include <vector>

namespace kelvarin {

// The small isometric building each rail item draws, in a 48 × 56 design space whose top-left
// corner is (0, −8). The Overview has none: it shows the logo.
struct RailBuilding {
    struct Point {
        double x = 0, y = 0;
        bool operator==(const Point&) const = default;
    };
    struct Face {
        std::vector<Point> points;
        bool isTop = false;
        double shade = 1;
        bool operator==(const Face&) const = default;
    };

    std::vector<Point> plate;
    std::vector<Face> faces;
    std::vector<std::vector<Point>> details;
    std::vector<Point> windows;

    // `target` is a section's case name or "settings".
    static std::optional<RailBuilding> art(std::string_view target);

    bool operator==(const RailBuilding&) const = default;
};

enum class RailArtState { asleep, hover, selected };

// Selected wins; hover or keyboard focus wake the building; otherwise it sleeps.
RailArtState railArtState(bool isSelected, bool isHovered, bool isFocused);
template <>
inline constexpr auto enumNames<RailArtState> = nameTable<RailArtState>({
    {RailArtState::asleep, "asleep"},
    {RailArtState::hover, "hover"},
    {RailArtState::selected, "selected"},
});

} // namespace kelvarin

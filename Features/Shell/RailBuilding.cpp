/*
 * Describes each rail item's building as plain coordinates and leaves the painting to others.
 * RailBuilding::art picks a recipe by name, building turns its boxes into faces through addBox,
 * and detail lines and windows pass through as given. Faces are kept in drawing order, so a later
 * box covers an earlier one and reordering a recipe changes both the picture and which colour each
 * face gets.
 */
#include "Features/Shell/RailBuilding.h"

#include <cmath>
#include <numbers>

namespace kelvarin {

namespace {

using Point = RailBuilding::Point;

// (x, y) is the front-bottom corner, a and b are the lengths of the left and right sides, h is the
// height.
struct Box {
    double x, y, a, b, h;
};

// Left side, right side, top: the three faces of one box from its front-bottom corner.
void addBox(std::vector<RailBuilding::Face>& faces, Box box) {
    // Y grows downwards, so going back or up subtracts. For explorer's box {24, 44, 14, 14, 10},
    // the left corner is (24 - 12.124, 44 - 7) = (11.876, 37) and the front corner of the top is
    // (24, 34).
    const Point f{box.x, box.y};
    const Point l{-0.866 * box.a, -0.5 * box.a};
    const Point r{0.866 * box.b, -0.5 * box.b};
    const double u = -box.h;
    auto at = [&](double dx, double dy) { return Point{f.x + dx, f.y + dy}; };
    faces.push_back({{f, at(l.x, l.y), at(l.x, l.y + u), at(0, u)}, false, 0.62});
    faces.push_back({{f, at(r.x, r.y), at(r.x, r.y + u), at(0, u)}, false, 0.42});
    faces.push_back(
        {{at(0, u), at(r.x, r.y + u), at(r.x + l.x, r.y + l.y + u), at(l.x, l.y + u)}, true, 1.0});
}

RailBuilding building(std::initializer_list<Box> boxes, std::vector<std::vector<Point>> details,
                      std::vector<Point> windows) {
    RailBuilding art;
    // The ground outline of a box with sides of 18 from (24, 47): 0.866 * 18 = 15.588 across and 9
    // up. It is the same under every building.
    art.plate = {{24, 47}, {39.588, 38}, {24, 29}, {8.412, 38}};
    for (const Box& box : boxes)
        addBox(art.faces, box);
    art.details = std::move(details);
    art.windows = std::move(windows);
    return art;
}

} // namespace

std::optional<RailBuilding> RailBuilding::art(std::string_view target) {
    // The four lines cut the top face into thirds both ways: a third along its left edge from (24,
    // 34) is (19.9587, 31.6667). The windows sit 0.3 and 0.7 along the right wall.
    if (target == "explorer")
        return building({{24, 44, 14, 14, 10}},
                        {{{19.9587, 31.6667}, {32.0827, 24.6667}},
                         {{28.0413, 31.6667}, {15.9173, 24.6667}},
                         {{15.9173, 29.3333}, {28.0413, 22.3333}},
                         {{32.0827, 29.3333}, {19.9587, 22.3333}}},
                        {{27.6372, 37.4}, {32.4868, 34.6}});
    if (target == "applications") {
        std::vector<Point> windows;
        // f is the share of the way along the right wall, whose foot rises as it goes back. At
        // 0.3, x is 27.1176 and y0 is 41.2, giving windows at 35.8 and 29.5.
        for (double f : {0.3, 0.7}) {
            const double x = 24 + 12 * f * 0.866;
            const double y0 = 43 - 6 * f;
            windows.push_back({x, y0 - 5.4});
            windows.push_back({x, y0 - 11.7});
        }
        return building({{24, 43, 12, 12, 18}, {31, 20, 4, 4, 4}}, {}, windows);
    }
    if (target == "leftovers")
        return building({{24, 45, 13, 13, 4}, {19, 38.5, 4, 7, 12}}, {{{26, 40.5}, {30, 38.5}}}, {});
    if (target == "largeFiles")
        return building({{22, 44, 8, 16, 22}}, {{{26, 41.7}, {32, 38.2}, {32, 28.2}, {26, 31.7}, {26, 41.7}}},
                        {{18.536, 26.6}});
    if (target == "duplicates")
        return building({{29, 40, 6, 6, 20}, {19, 45, 6, 6, 20}}, {}, {{21.598, 36.5}, {21.598, 29.5}});
    if (target == "cleanup")
        return building({{24, 42, 10, 10, 14}, {24, 26, 12, 12, 2}}, {}, {});
    if (target == "developer")
        return building(
            {{23, 44, 10, 14, 12}, {26, 22, 3, 3, 10}},
            {{{26, 40.3}, {26, 36.3}, {29, 34.6}, {29, 38.6}}, {{30, 38}, {30, 34}, {33, 32.3}, {33, 36.3}}},
            {});
    // Each tier is centred on the one below. Sides of 14 shrink to 9, an inset of 2.5 all round,
    // which moves the front corner from 38 up to 35.5.
    if (target == "recovery")
        return building({{24, 44, 14, 14, 6}, {24, 35.5, 9, 9, 6}, {24, 27.5, 5, 5, 6}}, {},
                        {{30.062, 37.5}});
    if (target == "settings") {
        RailBuilding art = building({{24, 42, 10, 10, 4}}, {{{24, 26}, {24, 23}}}, {});
        Face dome{{}, true, 1.0};
        constexpr double pi = std::numbers::pi;
        // Upper half circle from (17, 33) over (24, 26), where the detail line starts, to (31,
        // 33).
        for (int k = 0; k <= 12; ++k) {
            const double t = pi + k * pi / 12;
            dome.points.push_back({24 + 7 * std::cos(t), 33 + 7 * std::sin(t)});
        }
        // The flatter lower rim runs back from right to left. It skips k = 0 and 12, whose points
        // the first arc already holds.
        for (int k = 1; k <= 11; ++k) {
            const double t = k * pi / 12;
            dome.points.push_back({24 + 7 * std::cos(t), 33 + 3.6 * std::sin(t)});
        }
        // Added after the box's three faces, so the dome takes the fourth entry of any colour
        // list.
        art.faces.push_back(std::move(dome));
        return art;
    }
    return std::nullopt;
}

RailArtState railArtState(bool isSelected, bool isHovered, bool isFocused) {
    if (isSelected)
        return RailArtState::selected;
    if (isHovered || isFocused)
        return RailArtState::hover;
    return RailArtState::asleep;
}

} // namespace kelvarin

#pragma once

#include "DesignSystem/IsoProjection.h"

#include <string_view>
#include <vector>

// The Trash gate's idle art: an isometric vault on a gridded plate, its lid above it, two rings
// around it and a lock on its front edge. Qt-free, so its geometry can be tested by tables.
namespace kelvarin::SleepingVault {

// One drawing's geometry in view points, y growing downwards.
struct Frame {
    std::vector<IsoProjection::Face> body; // visible sides, then the top
    std::vector<IsoProjection::Face> lid;
    std::vector<Point> plate;             // 4 points
    std::vector<std::vector<Point>> grid; // 8 lines of 2 points
    std::vector<std::vector<Point>> ribs; // 2 per visible side of the body
    Point lock;
    double lidTop = 0; // the lid's smallest y; 0 without a lid face
    Point ringCenter;
    double ringRadius = 0;
};

// `angle` in degrees; `lidLift` 0 closed, 1 fully raised (beyond either end counts as that end).
Frame frame(double angle, double lidLift, double width, double height);

// The lock's symbol: open once unlocked or the lid is more than half raised.
std::string_view lockSymbol(bool isLocked, double lidLift);

} // namespace kelvarin::SleepingVault

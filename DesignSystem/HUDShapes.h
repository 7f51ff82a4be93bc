#pragma once

#include <cstdint>
#include <vector>

namespace kelvarin {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The cut-corner outline: top-left and bottom-right cut at 45 degrees, the cut limited to half
// the shorter side so the shape never folds over. Six points, closed.
std::vector<Point> chamferPath(const Rect& rect, double cut);

// Four corner brackets, each three points (arm end, corner, arm end), in the order top-left,
// top-right, bottom-left, bottom-right.
std::vector<std::vector<Point>> cornerBrackets(const Rect& rect, double length);

// The y of every scan line (1 high, every 3) in a layer of the given height.
std::vector<double> scanlineRows(double height);

namespace SegmentBar {
// Lit segments for a share: any positive share lights at least one, a share above 1 lights all.
// NaN, infinities and products beyond the count never reach an integer conversion.
std::int64_t litCount(std::int64_t count, double fraction);
} // namespace SegmentBar

// A share drawn as a bar: 0 or more limited to 1; negative or NaN gives 0.
double clampedShare(double share);

} // namespace kelvarin

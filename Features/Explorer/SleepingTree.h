#pragma once

#include "DesignSystem/HUDShapes.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// The Explorer's idle picture: a root plate with the scope's name, one to five branch plates hung
// from it by a trunk and a crossbar, each over a column of leaf plates with placeholder text
// strokes, and a dashed ground line. Laid out in a 760 × 470 design box fitted into the view.
namespace SleepingTree {

inline constexpr double designWidth = 760;
inline constexpr double designHeight = 470;
inline constexpr int maximumBranches = 5;

struct Plate {
    Rect rect;
    std::optional<int> branch; // none for the root plate
    int level = 0;             // 0 root, 1 folder plate, 2 leaf, 3 small plate at a column's foot
    double opacity = 1;
    friend bool operator==(const Plate&, const Plate&) = default;
};

struct Line {
    std::vector<Point> points;
    std::optional<int> branch; // none for the trunk, the crossbar and the ground line
    bool dashed = false;
    double opacity = 1;
    friend bool operator==(const Line&, const Line&) = default;
};

struct Frame {
    std::vector<Plate> plates; // drawing order
    std::vector<Line> lines;   // drawing order
    Point rootLabel;
    std::vector<Point> labels;     // one per branch: the centre of its folder plate
    std::vector<double> positions; // one per branch: its x over the design width
    double plateWidth = 0;
};

struct Entry {
    std::string name;
    bool isFolder = false;
};

// The layout for `count` branches (clamped to 1…5) in a view of this size.
Frame frame(int count, double width, double height);

// At most five folder names of a listing: no hidden ones, capitalised names first, then the file
// browser's order; stable.
std::vector<std::string> folderNames(const std::vector<Entry>& entries);

// The light of an element: the branch's own, or the brightest for the shared trunk and ground.
double light(const std::optional<int>& branch, const std::vector<double>& lit);

} // namespace SleepingTree

} // namespace kelvarin

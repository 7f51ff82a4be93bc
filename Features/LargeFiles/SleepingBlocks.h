#pragma once

#include "DesignSystem/IsoProjection.h"

#include <vector>

namespace kelvarin {

// The idle art of the Large Files gates: nine blocks of different sizes on a gridded plate, drawn
// isometrically on a 900 × 560 design canvas fitted into the view. Block 6 is the locked zone,
// blocks 3 and 4 carry the size tags.
struct SleepingBlocks {
    struct Block {
        double x = 0, y = 0, width = 0, depth = 0, height = 0;
        friend bool operator==(const Block&, const Block&) = default;
    };
    struct Face {
        std::vector<Point> points;
        bool isTop = false;
        double shade = 1;
        int block = 0;
        friend bool operator==(const Face&, const Face&) = default;
    };
    struct Scene {
        std::vector<Face> faces; // back to front
        std::vector<Point> plate;
        std::vector<std::vector<Point>> grid;
        Point lockAnchor;
        std::vector<Point> tagAnchors;
    };

    static constexpr int lockedBlock = 6;

    std::vector<Block> blocks;

    static const SleepingBlocks& standard();

    // The blocks from back to front at an angle in degrees.
    std::vector<int> depthOrder(double degrees) const;
    Scene scene(double degrees, double width, double height) const;
    // Each block centre's horizontal place on the design canvas over its width, about 0…1.
    std::vector<double> sweepPositions(double degrees) const;

    // How lit a block is while the scan's progress passes it: from 1/8 before its place to it.
    static double lit(double progress, double position);
    // The sway of the plot and its breath while waiting.
    static double swayAngle(double time, bool moves);
    static double opacity(double time, bool sways, double progress);

private:
    IsoProjection projection(double degrees, double width, double height) const;
};

} // namespace kelvarin

#pragma once

#include "DesignSystem/IsoProjection.h"

#include <array>
#include <vector>

namespace kelvarin {

// The idle art of stacked slabs, one labelled stack per name, up to nine on a 3-wide grid, drawn
// isometrically on a 900 × 560 design canvas fitted into the view. The gates of the sections that
// read named places (tools, folders) show it.
struct SleepingStacks {
    struct Face {
        std::vector<Point> points;
        bool isTop = false;
        double shade = 1;
        int stack = 0;
        friend bool operator==(const Face&, const Face&) = default;
    };
    struct Scene {
        std::vector<Face> faces; // back to front
        std::vector<Point> plate;
        std::vector<std::vector<Point>> pads; // one per stack, in index order
        std::vector<Point> labelAnchors;      // one per stack, in index order
    };

    static constexpr int maximumCount = 9;
    static constexpr std::array<int, maximumCount> slabCounts{6, 4, 5, 3, 5, 2, 4, 3, 4};

    // At most nine stacks, never fewer than none.
    int count = 0;

    static SleepingStacks forNames(int names);

    int rows() const;
    IsoProjection projection(double degrees, double width, double height) const;
    // Stack indexes from the back to the front at an angle in degrees.
    std::vector<int> depthOrder(double degrees) const;
    Scene scene(double degrees, double width, double height) const;
    // Each stack centre's horizontal place on the design canvas over its width, about 0…1.
    std::vector<double> sweepPositions(double degrees) const;

    // A pad's outline strength: 0.28 until the progress nears its stack, then up to 0.68.
    static double padStrength(double progress, double position);
};

} // namespace kelvarin

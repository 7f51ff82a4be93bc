#pragma once

#include "DesignSystem/HUDShapes.h"

#include <cstdint>
#include <vector>

namespace kelvarin {

// The idle town drawn before a disk has a map: towers on a 15 x 15 grid crossed by roads, made
// once from a fixed seed so it looks the same on every launch. Everything but the town itself is
// recomputed per frame from the wake progress, the lock amount, the sway angle and the view size.
class SleepingCity final {
public:
    struct Tower {
        int i = 0;
        int j = 0;
        double distance = 0; // from the centre cell (7, 7)
        int sector = 0;      // which sixth of the turn, and the index of its category colour
        double height = 0;   // full height in art units
        friend bool operator==(const Tower&, const Tower&) = default;
    };

    struct Face {
        std::vector<Point> points;
        int sector = 0;
        bool isTop = false;
        double shade = 1;
        double awake = 0; // 0 asleep ... 1 awake
        bool isLocked = false;
        friend bool operator==(const Face&, const Face&) = default;
    };

    struct Layout {
        std::vector<Face> faces;               // back to front
        std::vector<Point> ground;             // 4 points
        std::vector<std::vector<Point>> roads; // 4 quads
        std::vector<Point> anchors;            // the lock tags' towers, in anchor order
        double scale = 1;                      // art units to view points
    };

    static constexpr std::uint32_t seed = 20261123;
    static constexpr double artWidth = 1200;
    static constexpr double artHeight = 800;

    explicit SleepingCity(std::uint32_t seed);
    static const SleepingCity& shared();

    const std::vector<Tower>& towers() const { return towers_; }
    const std::vector<Tower>& anchors() const { return anchors_; }

    // `angle` in degrees; progress is clamped to 0...1.
    Layout layout(double angle, double progress, double locked, double width, double height) const;

    // How far a tower at `distance` has woken at `progress`: the centre first, the rim last.
    static double awake(double progress, double distance);
    // The slow turn of the town, in degrees, while its clock lets it move.
    static double swayAngle(double time, bool moves);
    // The opacity of a town that sleeps through a sway period: it breathes every 5 s.
    static double breathing(double time, bool sways, double progress);

private:
    std::vector<Tower> towers_;
    std::vector<Tower> anchors_;
};

} // namespace kelvarin

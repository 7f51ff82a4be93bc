/*
 * Builds a town of towers from a seed, then projects it into polygons for a given sway angle, wake
 * progress, lock amount and view size. The constructor fills the grid once and picks up to four
 * towers to carry lock tags. After that the towers stay fixed, and layout() derives faces, ground,
 * roads and tag points anew on each call. The static helpers turn time, progress and distance into
 * the angle, opacity and waking used while drawing.
 */
#include "SleepingCity.h"

#include "DesignSystem/IsoProjection.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>
#include <optional>

namespace kelvarin {

namespace {

// Limits the town's radius in cells and also marks the rim for awake(), so changing it both
// reshapes the town and retimes its waking.
constexpr double maxDistance = 7.6;

// The town's generator: a 32-bit linear congruential sequence, so the town never changes.
struct Draws {
    std::uint32_t state;
    double next() {
        state = state * 1664525u + 1013904223u;
        return double(state) / 4294967296.0;
    }
};

int manhattan(const SleepingCity::Tower& a, const SleepingCity::Tower& b) {
    return std::abs(a.i - b.i) + std::abs(a.j - b.j);
}

} // namespace

SleepingCity::SleepingCity(std::uint32_t seed) {
    Draws draws{seed};
    for (int i = 0; i < 15; ++i) {
        for (int j = 0; j < 15; ++j) {
            if (i % 5 == 4 || j % 5 == 4)
                continue; // road rows and columns
            const double distance = std::hypot(double(i - 7), double(j - 7));
            if (distance > maxDistance)
                continue;
            // A cell skipped above takes no draw, an empty lot takes one and a tower three, so
            // changing a skip test or the order of draws alters the lots that follow.
            if (draws.next() < 0.12)
                continue; // an empty lot
            const double r2 = draws.next();
            const double r3 = draws.next();
            const double turn =
                (std::atan2(double(j - 7), double(i - 7)) + std::numbers::pi) / (2 * std::numbers::pi);
            // Cells with j = 7 and i < 7 have an angle of pi and so a turn of 1; the remainder
            // folds their sector 6 back to 0.
            const int sector = int(std::floor(turn * 6)) % 6;
            const double falloff = std::max(1.25 - 0.125 * distance, 0.0);
            // Towers shrink toward the rim, and a draw below 0.07 makes one 2.4 times taller. With
            // r3 = 0.5, a tower at distance 0 gets 49 * 1.6 = 78.4 and one at distance 6 gets 49 *
            // 0.85 = 41.65.
            const double height = (r2 < 0.07 ? 2.4 : 1.0) * (r3 * 70 + 14) * (falloff + 0.35);
            towers_.push_back({.i = i, .j = j, .distance = distance, .sector = sector, .height = height});
        }
    }

    // The lock tags stand on towers of sector 4, spread as far apart as the town allows.
    std::vector<Tower> candidates;
    std::ranges::copy_if(towers_, std::back_inserter(candidates),
                         [](const Tower& t) { return t.sector == 4; });
    if (candidates.empty())
        return;
    const auto nearest = std::ranges::min_element(candidates, {}, &Tower::distance);
    anchors_.push_back(*nearest);
    std::vector<bool> chosen(candidates.size(), false);
    chosen[std::size_t(nearest - candidates.begin())] = true;
    // Each round adds the candidate farthest, in grid steps, from its nearest anchor. The strict
    // comparison below keeps the earliest candidate on a tie, and the loop stops short of four
    // when the candidates run out.
    while (anchors_.size() < 4) {
        std::optional<std::size_t> best;
        int bestSpread = -1;
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            if (chosen[k])
                continue;
            int spread = std::numeric_limits<int>::max();
            for (const Tower& anchor : anchors_)
                spread = std::min(spread, manhattan(candidates[k], anchor));
            if (spread > bestSpread) {
                bestSpread = spread;
                best = k;
            }
        }
        if (!best)
            break;
        chosen[*best] = true;
        anchors_.push_back(candidates[*best]);
    }
}

const SleepingCity& SleepingCity::shared() {
    // Never freed: a window's render thread may still draw it as the program exits.
    static const SleepingCity& city = *new SleepingCity(seed);
    return city;
}

double SleepingCity::awake(double progress, double distance) {
    // The centre is fully awake at progress 1 / 1.7, about 0.59, while the rim starts near 0.41
    // and finishes at 1. At progress 0.5 the rim has wake 0.15, which the cubic ease-out lifts to
    // 1 - 0.85^3, about 0.39.
    const double wake = std::clamp(1.7 * progress - 0.7 * distance / maxDistance, 0.0, 1.0);
    return 1 - std::pow(1 - wake, 3);
}

double SleepingCity::swayAngle(double time, bool moves) {
    return moves ? 10 * std::sin(2 * std::numbers::pi * time / 36) : 0;
}

double SleepingCity::breathing(double time, bool sways, double progress) {
    return sways && progress < 0.05 ? 0.92 + 0.08 * std::sin(2 * std::numbers::pi * time / 5) : 1;
}

SleepingCity::Layout SleepingCity::layout(double angle, double progress, double locked, double width,
                                          double height) const {
    // std::clamp would pass NaN through into the heights, so NaN counts as asleep.
    const double p = std::clamp(std::isnan(progress) ? 0.0 : progress, 0.0, 1.0);
    const double radians = angle * std::numbers::pi / 180;
    Layout out;
    out.scale = std::min(height / artHeight, width / artWidth);
    const IsoProjection iso{
        .center = {7, 7},
        .cell = 29,
        .anchor = {600, 470},
        .scale = out.scale,
        .offset = {(width - artWidth * out.scale) / 2, (height - artHeight * out.scale) / 2},
        .ca = std::cos(radians),
        .sa = std::sin(radians)};

    const auto depth = [&](const Tower& t) {
        const double dx = t.i + 0.5 - iso.center.x, dz = t.j + 0.5 - iso.center.y;
        return (dx * iso.ca - dz * iso.sa) + (dz * iso.ca + dx * iso.sa);
    };
    std::vector<const Tower*> order;
    order.reserve(towers_.size());
    for (const Tower& t : towers_)
        order.push_back(&t);
    // Faces are painted in this order, so nearer towers must come later to cover those behind; the
    // stable sort keeps grid order among equal depths.
    std::ranges::stable_sort(order, {}, [&](const Tower* t) { return depth(*t); });

    const auto shownHeight = [&](const Tower& t) {
        // A sleeping tower keeps a stub of its height: a full height of 100 shows as 16 asleep, 58
        // at awake 0.5 and 100 awake.
        const double low = t.height * 0.13 + 3;
        return low + (t.height - low) * awake(p, t.distance);
    };
    for (const Tower* t : order) {
        const double awakeNow = awake(p, t->distance);
        for (auto& face : iso.box(t->i + 0.12, t->j + 0.12, t->i + 0.88, t->j + 0.88, 0, shownHeight(*t)))
            out.faces.push_back({.points = std::move(face.points),
                                 .sector = t->sector,
                                 .isTop = face.isTop,
                                 .shade = face.shade,
                                 .awake = awakeNow,
                                 .isLocked = locked > 0 && t->sector == 4});
    }

    const auto quad = [&](double x0, double z0, double x1, double z1) {
        return std::vector<Point>{iso.point(x0, z0, 0), iso.point(x1, z0, 0), iso.point(x1, z1, 0),
                                  iso.point(x0, z1, 0)};
    };
    out.ground = quad(-0.3, -0.3, 15.3, 15.3);
    for (double position : {4.5, 9.5}) {
        out.roads.push_back(quad(position - 0.4, -0.3, position + 0.4, 15.3));
        out.roads.push_back(quad(-0.3, position - 0.4, 15.3, position + 0.4));
    }
    // Using shownHeight() here too keeps each tag point on its tower's roof as the tower rises.
    for (const Tower& anchor : anchors_)
        out.anchors.push_back(iso.point(anchor.i + 0.5, anchor.j + 0.5, shownHeight(anchor)));
    return out;
}

} // namespace kelvarin

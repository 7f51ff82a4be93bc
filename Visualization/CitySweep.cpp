/*
 * Turns progress reports into the eased position, presence and flash of the sweep. A report sets
 * the target in update, step moves the shown values toward it, and uniform packs them without
 * changing anything. All three need times from one clock, because the stored flash start is
 * compared with later ones.
 */
#include "Visualization/CitySweep.h"

#include <algorithm>
#include <cmath>

namespace kelvarin {

void CitySweep::update(std::optional<double> progress, bool finished, double now) {
    if (!progress) {
        if (finished && (target || presence > 0.01f)) {
            flashStart = now;
            shown = 1;
        }
        target.reset();
        return;
    }
    const float clamped = static_cast<float>(std::clamp(*progress, 0.0, 1.0));
    // A sheet that is not on screen starts where the scan already is instead of sliding in.
    if (!target && presence < 0.01f)
        shown = clamped;
    target = clamped;
}

bool CitySweep::step(float dt, double now) {
    float goal = 0;
    if (target) {
        shown += (*target - shown) * (1 - std::exp(-4 * dt));
        goal = 1;
    }
    presence += (goal - presence) * (1 - std::exp(-5 * dt));
    // Easing only nears the goal, so without this snap the exact comparisons below would keep
    // reporting change.
    if (std::abs(goal - presence) < 0.002f)
        presence = goal;
    if (flashStart && now - *flashStart > flashSeconds)
        flashStart.reset();
    const bool flashing = flashStart.has_value();
    if (target)
        return std::abs(*target - shown) > 0.0005f || presence != 1 || flashing;
    return presence != 0 || flashing;
}

Vec4 CitySweep::uniform(const GroundRect& extent, double now) const {
    float flash = 0;
    if (flashStart) {
        // At 0.75 s t is 0.5, so the flash has fallen to 0.25.
        const double t = (now - *flashStart) / flashSeconds;
        if (t >= 0 && t <= 1)
            flash = static_cast<float>((1 - t) * (1 - t));
    }
    return {static_cast<float>(extent.x + shown * extent.width), presence, flash,
            static_cast<float>(std::max(extent.width, 0.001))};
}

} // namespace kelvarin

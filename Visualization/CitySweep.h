#pragma once

#include "Visualization/CityMath.h"
#include "Visualization/GroundRect.h"

#include <optional>

namespace kelvarin {

// The light sheet that crosses the city while a scan runs and flashes once when it completes.
struct CitySweep {
    static constexpr double flashSeconds = 1.5;

    std::optional<float> target; // none while no scan reports progress
    float shown = 0;
    float presence = 0;
    std::optional<double> flashStart;
    friend bool operator==(const CitySweep&, const CitySweep&) = default;

    // Progress none means the scan no longer runs; finished then starts the flash of a sheet on
    // screen.
    void update(std::optional<double> progress, bool finished, double now);
    // True while the sweep still changes.
    bool step(float dt, double now);
    // The slice's world x, the presence, the flash and the city's width (at least 0.001).
    Vec4 uniform(const GroundRect& extent, double now) const;
};

} // namespace kelvarin

// Places the lens pins of many mark labels over a 1440 × 900 view, as the Overview does on every
// camera frame while a lens is on. Target: 5,000 anchors within 1 ms.

#include "Features/Overview/PinPlacement.h"
#include "Visualization/CityMark.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

std::vector<kelvarin::CityMarkLabel> labels(int count) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> fraction(0, 1);
    std::uniform_int_distribution<std::int64_t> size(1, 1'000'000'000);
    std::vector<kelvarin::CityMarkLabel> result;
    for (int i = 0; i < count; ++i)
        result.push_back({.node = kelvarin::NodeID{static_cast<std::uint32_t>(i)},
                          .size = size(random),
                          .position = {fraction(random), fraction(random)}});
    return result;
}

void placeReclaimPins(benchmark::State& state) {
    const auto anchors = labels(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(kelvarin::placePins(anchors, 1440, 900, 84, 26));
}
BENCHMARK(placeReclaimPins)->Arg(300)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

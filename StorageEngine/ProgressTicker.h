#pragma once

#include "StorageEngine/MonotonicClock.h"

#include <functional>
#include <stop_token>

namespace kelvarin {

// The progress reports of a long engine task: `tick` runs every `interval` of `clock` on the
// calling thread until `done` is requested. Each deadline is taken after the previous report, so
// reports are at least one interval apart, never overlap, and none starts once `done` is seen.
void tickUntilDone(MonotonicClock& clock, MonotonicClock::duration interval, std::stop_token done,
                   const std::function<void()>& tick);

} // namespace kelvarin

/*
 * Waits a full interval before the first report, and looks at `done` again after waking so that a
 * late stop suppresses the report.
 */
#include "StorageEngine/ProgressTicker.h"

namespace kelvarin {

void tickUntilDone(MonotonicClock& clock, MonotonicClock::duration interval, std::stop_token done,
                   const std::function<void()>& tick) {
    while (clock.sleepUntil(clock.now() + interval, done)) {
        if (done.stop_requested())
            return;
        tick();
    }
}

} // namespace kelvarin

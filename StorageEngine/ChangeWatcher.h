#pragma once

#include "FileSystemPrimitives/EventChannel.h"
#include "StorageEngine/CatchUp.h"
#include "StorageEngine/CatchUpPolicy.h"
#include "StorageEngine/ChangeBatches.h"
#include "StorageEngine/EventSource.h"
#include "StorageEngine/HistoryMark.h"
#include "StorageEngine/MonotonicClock.h"
#include "StorageEngine/WatchPlan.h"

#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

namespace kelvarin {

// Keeps a scanned root under observation: one event stream per plan stream, all feeding one
// channel. Offers a catch-up from a saved history mark, the live sequence of folder changes and
// flush marks. Linux keeps no history across runs and records it only while a stream watches:
// a catch-up can replay only what a watcher that ran since the mark has seen.
class ChangeWatcher final {
public:
    static constexpr std::size_t channelCapacity = 8192;

    ChangeWatcher(WatchPlan plan, CatchUpPolicy policy, double latency,
                  std::shared_ptr<EventSource> source = EventSource::system(),
                  MonotonicClock& clock = MonotonicClock::system());
    ChangeWatcher(const ChangeWatcher&) = delete;
    ChangeWatcher& operator=(const ChangeWatcher&) = delete;
    ~ChangeWatcher();

    // Starts watching from now; false when a stream could not be made.
    bool start();
    bool isRunning() const;
    // Stops every stream and finishes the channel, for good.
    void stop();
    // Delivers everything pending, then a mark batch; blocks until the streams' callbacks ran.
    void flush();
    HistoryMark currentMark() const;
    // Never fails: changes since the mark, or the reason only a full rescan is safe. The live
    // streams keep running afterwards. A cancelled catch-up reads as a time-out; the caller that
    // cancelled knows better and must report it as cancelled.
    CatchUp catchUp(const HistoryMark& saved, std::stop_token stop = {});

    const ChangeBatches& changes() const { return changes_; }
    const WatchPlan& plan() const { return plan_; }
    const CatchUpPolicy& policy() const { return policy_; }
    double latency() const { return latency_; }

private:
    bool startLocked();

    const WatchPlan plan_;
    const CatchUpPolicy policy_;
    const double latency_;
    const std::shared_ptr<EventSource> source_;
    MonotonicClock& clock_;
    const std::shared_ptr<EventChannel> channel_;
    const ChangeBatches changes_;
    mutable std::mutex streamsLock_;
    std::vector<std::shared_ptr<EventSource::Stream>> streams_;
};

} // namespace kelvarin

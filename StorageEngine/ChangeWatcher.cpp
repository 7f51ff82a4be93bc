/*
 * Feeds live events from one stream per plan entry into a shared channel and replays history to
 * bridge the gap since a saved mark. Catching up starts the live streams before it reads the
 * current position, lets the policy choose between a rescan and a replay, then hands the work to
 * HistoryReplay. The stream list is the mutable state guarded by the mutex, and streams are
 * stopped and flushed outside it.
 */
#include "StorageEngine/ChangeWatcher.h"

#include "FileSystemPrimitives/Log.h"
#include "StorageEngine/HistoryReplay.h"

#include <algorithm>

namespace kelvarin {

ChangeWatcher::ChangeWatcher(WatchPlan plan, CatchUpPolicy policy, double latency,
                             std::shared_ptr<EventSource> source, MonotonicClock& clock)
    : plan_(std::move(plan)), policy_(policy), latency_(latency), source_(std::move(source)), clock_(clock),
      channel_(std::make_shared<EventChannel>(channelCapacity)), changes_(channel_, plan_) {}

ChangeWatcher::~ChangeWatcher() {
    stop();
}

bool ChangeWatcher::start() {
    std::lock_guard lock(streamsLock_);
    return startLocked();
}

// The caller must hold streamsLock_. Calling it while streams exist changes nothing and succeeds.
bool ChangeWatcher::startLocked() {
    if (!streams_.empty())
        return true;
    // Streams gather here first, so streams_ gets the full set or stays empty. If stream 2 fails,
    // streams 0 and 1 are stopped and a later call can try again.
    std::vector<std::shared_ptr<EventSource::Stream>> made;
    for (std::size_t i = 0; i < plan_.streams.size(); ++i) {
        EventStream::Configuration configuration{plan_.scope.device, plan_.streams[i].devicePath,
                                                 std::nullopt, latency_, static_cast<std::int64_t>(i)};
        std::shared_ptr<EventSource::Stream> stream = source_->startStream(configuration, channel_);
        if (!stream) {
            for (auto& earlier : made)
                earlier->stop();
            logError("quick-rescan", "watching " + plan_.scope.scanRoot + " could not start: stream " +
                                         std::to_string(i) + " could not be made");
            return false;
        }
        made.push_back(std::move(stream));
    }
    streams_ = std::move(made);
    return true;
}

bool ChangeWatcher::isRunning() const {
    std::lock_guard lock(streamsLock_);
    return !streams_.empty();
}

void ChangeWatcher::stop() {
    // Swapping under the lock leaves a second call with no streams to stop, and no stream's stop()
    // runs with the mutex held.
    std::vector<std::shared_ptr<EventSource::Stream>> taken;
    {
        std::lock_guard lock(streamsLock_);
        taken.swap(streams_);
    }
    for (auto& stream : taken)
        stream->stop();
    channel_->finish();
}

void ChangeWatcher::flush() {
    // Read before flushing, and sent only after every stream has flushed, so the mark follows the
    // events it covers.
    const std::uint64_t id = source_->currentEventID();
    std::vector<std::shared_ptr<EventSource::Stream>> copy;
    {
        std::lock_guard lock(streamsLock_);
        copy = streams_;
    }
    for (auto& stream : copy)
        stream->flush();
    channel_->sendMark(id);
}

HistoryMark ChangeWatcher::currentMark() const {
    return HistoryMark{source_->volumeUUID(plan_.scope.device), source_->currentEventID()};
}

CatchUp ChangeWatcher::catchUp(const HistoryMark& saved, std::stop_token stop) {
    {
        std::lock_guard lock(streamsLock_);
        if (!startLocked())
            return CatchUp::needsFullRescan(WatchRescanReason::streamUnavailable());
    }
    // The live streams run from before this instant, so nothing falls between history and live.
    const HistoryMark now = currentMark();
    const auto decision = policy_.decide(saved, now);
    if (const auto* reason = decision.rescanReason())
        return CatchUp::needsFullRescan(*reason);
    const std::uint64_t since = decision.replaying()->since;

    auto result =
        HistoryReplay::replay(WatchPlan::single(plan_.scope), policy_, since, {}, *source_, clock_, stop);
    // The first replay uses a single stream for the whole scope. If that loses its root, a plan of
    // two or more streams gets a second replay from the same id, handed the time already used.
    if (plan_.streams.size() >= 2 && result.lostRoot() && !stop.stop_requested())
        result = HistoryReplay::replay(plan_, policy_, since, result.elapsed, *source_, clock_, stop);
    // Later events belong to the live streams. With since 500 and now at 800, the safe id becomes
    // 800; max keeps it from falling below since.
    if (auto* changes = result.outcome.folderChanges())
        changes->safeEventID = std::max(since, now.eventID);
    return result.outcome;
}

} // namespace kelvarin

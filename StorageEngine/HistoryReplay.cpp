/*
 * Replays stored events through one stream per plan stream into a shared channel, and merges the
 * translated batches until the policy gives a verdict. The calling thread reads the channel and
 * stops each stream once its history ends or its events are lost, while a second thread finishes
 * the channel at the deadline. Finishing the channel is what ends the reader's wait. Both ways out
 * of replay() stop the streams still running and finish the channel.
 */
#include "StorageEngine/HistoryReplay.h"

#include "FileSystemPrimitives/Log.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "StorageEngine/ChangeBatches.h"
#include "StorageEngine/EventTranslator.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace kelvarin {

namespace {

bool holds(const std::vector<std::int64_t>& list, std::int64_t value) {
    return std::ranges::find(list, value) != list.end();
}

// Merges one translator output; returns the streams to stop.
std::vector<std::int64_t> mergeOutput(const WatchPlan& plan, const EventTranslator::Output& output,
                                      FolderChanges& accumulated) {
    accumulated.merge(output.changes);
    std::vector<std::int64_t> toStop = output.finishedReplays;
    for (const auto number : output.lostStreams) {
        // A loss that is already recorded is neither merged a second time nor a reason to stop the
        // stream again.
        if (holds(accumulated.lostStreams, number))
            continue;
        // A number outside the plan has no stream root to look up, so the scan root takes its
        // place.
        const std::string& root = plan.hasStream(number) ? plan.streams[static_cast<std::size_t>(number)].root
                                                         : plan.scope.scanRoot;
        accumulated.merge(plan.lostStreamChanges(number, holds(output.deliveryLosses, number),
                                                 ChangeBatches::subfolderNames(root)));
        // One batch may report a stream both as finished and as lost; it is listed once.
        if (!holds(toStop, number))
            toStop.push_back(number);
    }
    return toStop;
}

} // namespace

// False for an outcome without a rescan reason, and for dropped events whose loss is not one of
// the two root kinds.
bool HistoryReplay::Result::lostRoot() const {
    const auto* reason = outcome.rescanReason();
    return reason != nullptr && reason->kind == WatchRescanReason::Kind::eventsDropped &&
           (reason->loss == EventLoss::rootDelivery || reason->loss == EventLoss::rootMerged);
}

HistoryReplay::Result HistoryReplay::replay(const WatchPlan& plan, const CatchUpPolicy& policy,
                                            std::uint64_t since, std::chrono::nanoseconds spent,
                                            EventSource& source, MonotonicClock& clock,
                                            std::stop_token stop) {
    // The deadline counts from here: making the streams may itself take long on a busy disk.
    const auto start = clock.now();
    auto channel = std::make_shared<EventChannel>(channelCapacity);
    std::vector<std::unique_ptr<EventSource::Stream>> streams;
    for (std::size_t i = 0; i < plan.streams.size(); ++i) {
        // The index i goes along with the stream because the numbers in the translator's output
        // are indexes into plan.streams too.
        EventStream::Configuration configuration{plan.scope.device, plan.streams[i].devicePath, since,
                                                 latency, static_cast<std::int64_t>(i)};
        auto stream = source.startStream(configuration, channel);
        if (!stream) {
            // The deadline thread does not exist yet, so the streams made so far and the channel
            // are all there is to shut down.
            for (auto& made : streams)
                made->stop();
            channel->finish();
            logError("quick-rescan",
                     "history replay: event stream " + std::to_string(i) + " could not be made");
            return Result{CatchUp::needsFullRescan(WatchRescanReason::streamUnavailable()), {}, 0, 0, false};
        }
        streams.push_back(std::move(stream));
    }

    // Time used by an earlier replay shortens this one: with a limit of 60 s and 20 s spent, the
    // deadline lies 40 s after start.
    const auto deadline = start + (policy.replayDeadline - spent);
    std::jthread deadlineTask =
        startThread("StorageEngine.replay.deadline", [&clock, channel, deadline](std::stop_token cancelled) {
            // A cancelled sleep returns false and leaves the channel alone; only a deadline that
            // really passed finishes it here.
            if (clock.sleepUntil(deadline, cancelled))
                channel->finish();
        });

    EventTranslator translator(plan);
    FolderChanges accumulated;
    Result result{CatchUp::needsFullRescan(WatchRescanReason::replayTimedOut()), {}, 0, 0, false};
    const auto planStreams = static_cast<std::int64_t>(plan.streams.size());
    for (;;) {
        // Once a stop is requested the channel is not read again, so batches still queued are
        // dropped.
        auto batch = stop.stop_requested() ? std::nullopt : channel->next(stop);
        if (!batch) {
            // Only the deadline ends the channel during a replay; a cancel ends the wait the same way.
            result.cancelled = stop.stop_requested();
            result.outcome = CatchUp::needsFullRescan(WatchRescanReason::replayTimedOut());
            break;
        }
        const auto output = translator.translate(*batch);
        // A batch of 10 events that reports two finished replays adds 8.
        result.events += static_cast<std::int64_t>(batch->events.size()) -
                         static_cast<std::int64_t>(output.finishedReplays.size());
        for (const auto number : mergeOutput(plan, output, accumulated)) {
            if (!plan.hasStream(number))
                continue;
            auto& slot = streams[static_cast<std::size_t>(number)];
            // An empty slot marks a stream stopped earlier. Skipping it counts each stream once,
            // which matters because finished is compared for equality with planStreams below.
            if (!slot)
                continue;
            slot->stop();
            slot.reset();
            ++result.finished;
        }
        const auto taken = spent + (clock.now() - start);
        // Asked after every batch, so the policy can settle the outcome while streams are still
        // replaying. No verdict means read on.
        if (auto verdict = policy.verdict(accumulated, result.finished == planStreams, taken)) {
            result.outcome = std::move(*verdict);
            break;
        }
    }

    result.elapsed = clock.now() - start;
    // The stop request comes before the join; otherwise an early verdict would wait here until the
    // deadline.
    deadlineTask.request_stop();
    deadlineTask.join();
    for (auto& stream : streams)
        if (stream)
            stream->stop();
    channel->finish();
    if (result.cancelled)
        logInfo("quick-rescan", "history replay cancelled");
    else if (const auto* reason = result.outcome.rescanReason())
        logInfo("quick-rescan", "history replay gave needsFullRescan(" + reason->text() + ")");
    return result;
}

} // namespace kelvarin

/*
 * Runs an incremental update on its own thread and returns its outcome, while an optional reporter
 * thread passes on the progress counters. update() owns the threads and the timing; drive() does
 * the work in order: check for the hard link index, plan the changes, then run a TreeUpdater. The
 * worker, the reporter and a stop request meet in one shared UpdateSignals. The caller stays
 * blocked until both threads are joined, which keeps the references they capture valid.
 */
#include "StorageEngine/IncrementalScanner.h"

#include "FileSystemPrimitives/Log.h"
#include "StorageEngine/TreeCompactor.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kelvarin {

namespace {
constexpr std::chrono::milliseconds progressInterval{100};
}

ScanUpdateOutcome IncrementalScanner::update(const ScanResult& base, const ChangeSet& changes,
                                             const UpdateOptions& options, const Progress& progress,
                                             std::stop_token stop) const {
    auto signals = std::make_shared<UpdateSignals>();
    const auto start = std::chrono::steady_clock::now();

    // The progress activity runs at the update's priority and ends before the outcome is returned.
    std::stop_source progressStop;
    std::jthread reporter;
    if (progress) {
        reporter = startThread("StorageEngine.update.progress", threadPriority(options.priority), [&, signals, done = progressStop.get_token()] {
                std::mutex lock;
                std::condition_variable_any wake;
                std::unique_lock guard(lock);
                for (;;) {
                    const auto deadline = std::chrono::steady_clock::now() + progressInterval;
                    // The predicate is constantly false and nobody notifies, so the wait ends by
                    // time-out or stop, and a spurious wake causes no early report. The first
                    // report comes after 100 ms; a shorter update may give none.
                    if (wake.wait_until(guard, done, deadline, [] { return false; }) || done.stop_requested())
                        return;
                    progress(UpdateProgress{signals->foldersListed.load(std::memory_order_relaxed),
                                            signals->nodesAdded.load(std::memory_order_relaxed),
                                            std::chrono::steady_clock::now() - start});
                }
            });
    }

    ScanUpdateOutcome outcome = ScanUpdateOutcome::cancelled();
    {
        // If the stop was requested before this point, the callback runs right here, and drive()
        // sees the cancel after planning. It stays registered until the worker has been joined.
        std::stop_callback onStop(stop, [&signals] { signals->cancel(); });
        // The join makes the worker's write to outcome visible before it is read below.
        startThread("StorageEngine.update", threadPriority(options.priority), [&] {
            outcome = drive(base, changes, options, signals);
        }).join();
    }
    if (reporter.joinable()) {
        progressStop.request_stop();
        reporter.join();
    }
    // Measured from the entry of update(), so planning counts as well as listing.
    if (auto* done = outcome.update())
        done->statistics.duration = std::chrono::steady_clock::now() - start;
    logInfo("update", "incremental update of " + base.tree.rootPath + ": " + describe(outcome));
    return outcome;
}

ScanUpdateOutcome IncrementalScanner::drive(const ScanResult& base, const ChangeSet& changes,
                                            const UpdateOptions& options,
                                            const std::shared_ptr<UpdateSignals>& signals) const {
    // Must come before TreeUpdater::make(), which is given the dereferenced optional.
    if (!base.hardLinks)
        return ScanUpdateOutcome::needsFullRescan(FullRescanReason::hardLinkIndexMissing());
    const ChangeSet::Plan plan = changes.plan(base, options.maximumChangedFolders);
    if (const auto* reason = std::get_if<FullRescanReason>(&plan))
        return ScanUpdateOutcome::needsFullRescan(*reason);
    if (signals->cancelled())
        return ScanUpdateOutcome::cancelled();
    const auto& planned = std::get<ChangeSet::Planned>(plan);
    // Nothing to list: the base is copied as the result and no updater is made. Compaction is
    // still judged, since the base may already be due for it.
    if (planned.pending.empty()) {
        ScanUpdate unchanged;
        unchanged.result = base;
        unchanged.statistics.pathsIgnored = planned.pathsIgnored;
        unchanged.shouldCompact = TreeCompactor::shouldCompact(base);
        return ScanUpdateOutcome::updated(std::move(unchanged));
    }
    auto updater = TreeUpdater::make(base, *base.hardLinks, options, signals, readers_);
    if (!updater)
        return ScanUpdateOutcome::needsFullRescan(FullRescanReason::noRoomForChanges());
    ScanUpdateOutcome outcome = updater->run(planned.pending, planned.shallowAncestors);
    // Only the plan knows how many paths were ignored, so the number is added to the updater's
    // statistics here.
    if (auto* done = outcome.update())
        done->statistics.pathsIgnored = planned.pathsIgnored;
    return outcome;
}

} // namespace kelvarin

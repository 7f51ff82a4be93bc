#pragma once

#include "StorageEngine/ChangeSet.h"
#include "StorageEngine/MonotonicClock.h"
#include "StorageEngine/ScanResult.h"
#include "StorageEngine/ScanUpdateOutcome.h"
#include "StorageEngine/TreeUpdater.h"
#include "StorageEngine/UpdateOptions.h"
#include "StorageEngine/UpdateProgress.h"

#include <cstdint>
#include <functional>
#include <stop_token>

namespace kelvarin {

// Brings a scan result up to date after known changes by re-listing only the changed folders, on
// an update thread ("StorageEngine.update") and its round threads. Never fails: every problem is
// an outcome, and the base result is read, never changed.
class IncrementalScanner final {
public:
    using Progress = std::function<void(const UpdateProgress&)>;

    IncrementalScanner() = default;
    // Tests list through readers of their own and time with a clock they move; the program always
    // uses the bulk reader and the system clock.
    explicit IncrementalScanner(TreeUpdater::ReaderFactory readers,
                                MonotonicClock& clock = MonotonicClock::system())
        : readers_(std::move(readers)), clock_(&clock) {}

    // Blocks the calling thread. `progress` is called from a background thread every 0.1 s while
    // the update runs and never after it returns. A stop request gives `cancelled`.
    ScanUpdateOutcome update(const ScanResult& base, const ChangeSet& changes, const UpdateOptions& options,
                             const Progress& progress = {}, std::stop_token stop = {}) const;

private:
    ScanUpdateOutcome drive(const ScanResult& base, const ChangeSet& changes, const UpdateOptions& options,
                            const std::shared_ptr<UpdateSignals>& updateSignals) const;

    TreeUpdater::ReaderFactory readers_;
    MonotonicClock* clock_ = &MonotonicClock::system();
};

} // namespace kelvarin

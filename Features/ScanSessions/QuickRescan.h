#pragma once

#include "StorageEngine/CatchUp.h"
#include "StorageEngine/ChangeSet.h"
#include "StorageEngine/HistoryMark.h"
#include "StorageEngine/ScanResult.h"
#include "StorageEngine/ScanUpdateOutcome.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace kelvarin {

// The file-system event history of one root, as far as a quick rescan needs it. Linux keeps no
// history across runs and records events only while a watcher runs, so the production history
// starts a watcher when a full scan begins and keeps it running: that is the "live mark".
class RescanHistory {
public:
    virtual ~RescanHistory() = default;
    // Where the history stands now.
    virtual HistoryMark mark() = 0;
    // The folders changed since `saved`, or why only a full scan will do. Blocks; any thread.
    virtual CatchUp catchUp(const HistoryMark& saved, std::stop_token stop) = 0;
};

// Replays the event history since the last full scan into an incremental update of the shown
// result. Main thread only; the replay itself runs on the session's engine thread.
class QuickRescan final {
public:
    using HistoryFactory = std::function<std::shared_ptr<RescanHistory>()>;
    using Updater = std::function<ScanUpdateOutcome(const ScanResult&, const ChangeSet&, std::stop_token)>;

    QuickRescan(HistoryFactory makeHistory, Updater update);

    // None when the root has no watch scope (another device than the startup disk's).
    static std::unique_ptr<QuickRescan> make(const std::string& root);

    bool canReplay() const { return mark_.has_value(); }
    const std::optional<HistoryMark>& mark() const { return mark_; }
    // A full scan begins: a fresh live history and its mark; any pending mark is dropped.
    void beginScan();
    // After an applied replay: the mark moves to where the replay read up to.
    void commit();

    // The update function of one replay: catch up since the mark on the calling (engine) thread,
    // then update incrementally. A history that cannot tell what changed gives rootChanged.
    Updater replayFunction();

private:
    struct Pending {
        std::optional<HistoryMark> next;
    };

    HistoryFactory makeHistory_;
    Updater update_;
    std::shared_ptr<RescanHistory> history_;
    std::optional<HistoryMark> mark_;
    std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();
};

} // namespace kelvarin

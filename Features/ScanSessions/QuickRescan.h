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
#include <vector>

namespace kelvarin {

// The file-system event history of one root, as far as a quick rescan needs it. Linux keeps no
// history across runs and records events only while a watch runs, so the production history
// arms the root's watches when a full scan begins and keeps them: that is the "live mark".
class RescanHistory {
public:
    virtual ~RescanHistory() = default;
    // Where the history stands now.
    virtual HistoryMark mark() = 0;
    // The folders changed since `saved`, or why only a full scan will do. Blocks; any thread.
    virtual CatchUp catchUp(const HistoryMark& saved, std::stop_token stop) = 0;
};

// Replays the event history since the last full scan into an incremental update of the shown
// result. Main thread only; arming the history and the replay itself run on the session's engine
// threads, never here: arming walks the watched disk.
class QuickRescan final {
public:
    // Runs on an engine thread as a full scan starts: a fresh live history of the root, or none
    // (also when asked to stop before its walk of the watched disk was done).
    using HistoryFactory = std::function<std::shared_ptr<RescanHistory>(std::stop_token)>;
    using Updater = std::function<ScanUpdateOutcome(const ScanResult&, const ChangeSet&, std::stop_token)>;
    // What a full scan's arming gave: the live history and its mark (none when it was armed after
    // the scan began).
    struct Armed {
        std::shared_ptr<RescanHistory> history;
        std::optional<HistoryMark> mark;
    };
    using Arming = std::function<Armed(std::stop_token)>;

    // `unwatched`: folders a full scan of the root enters that the history cannot see (another
    // file system joined to the root); every replay lists them again.
    QuickRescan(HistoryFactory makeHistory, Updater update, std::vector<std::string> unwatched = {});

    // None when the root has no watch scope (another device than the startup disk's).
    static std::unique_ptr<QuickRescan> make(const std::string& root,
                                             std::vector<std::string> unwatched = {});

    bool canReplay() const { return mark_.has_value(); }
    const std::optional<HistoryMark>& mark() const { return mark_; }
    // A full scan begins: the marks are dropped. The work returned is run on an engine thread as
    // the scan starts: it arms a fresh live history and takes its mark, and lets the previous
    // history go only then, so watches it holds serve the new one instead of being walked again.
    Arming beginScan();
    // The scan's arming is done: replays start from its mark.
    void armed(Armed armed);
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
    std::vector<std::string> unwatched_;
    std::shared_ptr<RescanHistory> history_;
    std::optional<HistoryMark> mark_;
    std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();
};

} // namespace kelvarin

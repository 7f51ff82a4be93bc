// The engine names a member `signals`, which Qt's keyword macro would rewrite; this file uses
// Q_SIGNALS and Q_EMIT only.
#undef signals

#include "Features/ScanSessions/QuickRescan.h"

#include "FileSystemPrimitives/EventHistory.h"
#include "FileSystemPrimitives/InotifyHub.h"
#include "FileSystemPrimitives/Log.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "StorageEngine/ChangeWatcher.h"
#include "StorageEngine/IncrementalScanner.h"
#include "StorageEngine/WatchScope.h"

namespace kelvarin {
namespace {

constexpr std::string_view category = "quick-rescan";

// Keeps the root's watches armed, so the journal records its events, and answers a catch-up from
// that journal. A region that ran out of watches or lost events cannot tell what changed: it says
// so at once, without arming anything again.
class LiveWatcherHistory final : public RescanHistory, private InotifyHub::Listener {
public:
    explicit LiveWatcherHistory(const WatchScope& scope) : plan_(WatchPlan::single(scope)) {}
    ~LiveWatcherHistory() override {
        if (key_ != 0)
            InotifyHub::shared().unsubscribe(key_);
    }
    // False when the watches could not be armed, or the walk was asked to stop before it was done.
    bool start(std::stop_token stop) {
        auto subscription = InotifyHub::shared().subscribe(
            plan_.scope.device, plan_.streams.front().devicePath, *this, std::nullopt, stop);
        if (!subscription)
            return false;
        key_ = subscription->key;
        return !stop.stop_requested();
    }
    HistoryMark mark() override {
        return HistoryMark{EventHistory::volumeUUID(plan_.scope.device), EventHistory::currentEventID()};
    }
    CatchUp catchUp(const HistoryMark& saved, std::stop_token stop) override {
        if (!InotifyHub::shared().intact(key_))
            return CatchUp::needsFullRescan(WatchRescanReason::eventsDropped(EventLoss::kernel));
        ChangeWatcher watcher(plan_, CatchUpPolicy{4'000'000, std::chrono::seconds(20), 50'000}, 1.0);
        CatchUp answer = watcher.catchUp(saved, stop);
        watcher.stop();
        return answer;
    }

private:
    // The events themselves are read from the journal by a catch-up.
    void receive(std::vector<RawEvent>) override {}

    const WatchPlan plan_;
    std::uint64_t key_ = 0;
};

} // namespace

QuickRescan::QuickRescan(HistoryFactory makeHistory, Updater update, std::vector<std::string> unwatched)
    : makeHistory_(std::move(makeHistory)), update_(std::move(update)), unwatched_(std::move(unwatched)) {}

std::unique_ptr<QuickRescan> QuickRescan::make(const std::string& root, std::vector<std::string> unwatched) {
    const auto scope = WatchScope::make(root, {});
    if (!scope)
        return nullptr;
    auto history = [scope = *scope](std::stop_token stop) -> std::shared_ptr<RescanHistory> {
        auto live = std::make_shared<LiveWatcherHistory>(scope);
        if (!live->start(stop))
            return nullptr;
        return live;
    };
    auto update = [](const ScanResult& base, const ChangeSet& changes, std::stop_token stop) {
        return IncrementalScanner().update(base, changes, UpdateOptions{}, {}, stop);
    };
    std::erase_if(unwatched, [&](const std::string& folder) { return !pathLiesWithin(folder, root); });
    return std::make_unique<QuickRescan>(std::move(history), std::move(update), std::move(unwatched));
}

QuickRescan::Arming QuickRescan::beginScan() {
    mark_.reset();
    pending_ = std::make_shared<Pending>();
    return [make = makeHistory_, previous = std::move(history_)](std::stop_token stop) mutable {
        Armed armed;
        armed.history = make ? make(stop) : nullptr;
        if (armed.history)
            armed.mark = armed.history->mark();
        previous.reset();
        return armed;
    };
}

void QuickRescan::armed(Armed armed) {
    history_ = std::move(armed.history);
    mark_ = armed.mark;
}

void QuickRescan::commit() {
    if (pending_->next)
        mark_ = pending_->next;
    pending_->next.reset();
}

QuickRescan::Updater QuickRescan::replayFunction() {
    pending_ = std::make_shared<Pending>();
    return [history = history_, mark = mark_, pending = pending_, update = update_,
            unwatched = unwatched_](const ScanResult& result, const ChangeSet&, std::stop_token stop) {
        if (!history || !mark) {
            logInfo(category, "full scan: no history point or no watcher");
            return ScanUpdateOutcome::needsFullRescan(FullRescanReason::rootChanged());
        }
        const HistoryMark next = history->mark();
        CatchUp caughtUp = history->catchUp(*mark, stop);
        const FolderChanges* folders = caughtUp.folderChanges();
        if (!folders) {
            logInfo(category, "full scan: history replay gave " + caughtUp.text());
            return ScanUpdateOutcome::needsFullRescan(FullRescanReason::rootChanged());
        }
        const std::uint64_t replayed = next.eventID > mark->eventID ? next.eventID - mark->eventID : 0;
        logInfo(category, "replayed " + std::to_string(replayed) +
                              " event IDs: " + std::to_string(folders->folders.size()) + " folders");
        ChangeSet changes;
        for (const auto& [path, depth] : folders->folders)
            changes.insert(path, depth == FolderChanges::Depth::deep ? ChangeSet::Depth::deep
                                                                     : ChangeSet::Depth::shallow);
        for (const auto& folder : unwatched)
            changes.insert(folder, ChangeSet::Depth::deep);
        // Written here, read on the main thread after the outcome arrived there.
        pending->next = next;
        ScanUpdateOutcome outcome = update(result, changes, stop);
        if (const auto reason = outcome.rescanReason())
            logInfo(category, "full scan: the update needs one, " + describe(*reason));
        return outcome;
    };
}

} // namespace kelvarin

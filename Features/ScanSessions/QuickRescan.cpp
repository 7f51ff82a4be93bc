// The engine names a member `signals`, which Qt's keyword macro would rewrite; this file uses
// Q_SIGNALS and Q_EMIT only.
#undef signals

#include "Features/ScanSessions/QuickRescan.h"

#include "FileSystemPrimitives/Log.h"
#include "StorageEngine/ChangeWatcher.h"
#include "StorageEngine/IncrementalScanner.h"
#include "StorageEngine/WatchScope.h"

namespace kelvarin {
namespace {

constexpr std::string_view category = "quick-rescan";

class LiveWatcherHistory final : public RescanHistory {
public:
    explicit LiveWatcherHistory(const WatchScope& scope)
        : watcher_(WatchPlan::single(scope), CatchUpPolicy{4'000'000, std::chrono::seconds(20), 50'000},
                   1.0) {}
    bool start() { return watcher_.start(); }
    HistoryMark mark() override { return watcher_.currentMark(); }
    CatchUp catchUp(const HistoryMark& saved, std::stop_token stop) override {
        return watcher_.catchUp(saved, stop);
    }

private:
    ChangeWatcher watcher_;
};

} // namespace

QuickRescan::QuickRescan(HistoryFactory makeHistory, Updater update)
    : makeHistory_(std::move(makeHistory)), update_(std::move(update)) {}

std::unique_ptr<QuickRescan> QuickRescan::make(const std::string& root) {
    const auto scope = WatchScope::make(root, {});
    if (!scope)
        return nullptr;
    auto history = [scope = *scope]() -> std::shared_ptr<RescanHistory> {
        auto live = std::make_shared<LiveWatcherHistory>(scope);
        if (!live->start())
            return nullptr;
        return live;
    };
    auto update = [](const ScanResult& base, const ChangeSet& changes, std::stop_token stop) {
        return IncrementalScanner().update(base, changes, UpdateOptions{}, {}, stop);
    };
    return std::make_unique<QuickRescan>(std::move(history), std::move(update));
}

void QuickRescan::beginScan() {
    // The old watcher stops when nothing holds it any more.
    history_ = makeHistory_ ? makeHistory_() : nullptr;
    mark_ = history_ ? std::optional(history_->mark()) : std::nullopt;
    pending_ = std::make_shared<Pending>();
}

void QuickRescan::commit() {
    if (pending_->next)
        mark_ = pending_->next;
    pending_->next.reset();
}

QuickRescan::Updater QuickRescan::replayFunction() {
    pending_ = std::make_shared<Pending>();
    return [history = history_, mark = mark_, pending = pending_,
            update = update_](const ScanResult& result, const ChangeSet&, std::stop_token stop) {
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
        // Written here, read on the main thread after the outcome arrived there.
        pending->next = next;
        ScanUpdateOutcome outcome = update(result, changes, stop);
        if (const auto reason = outcome.rescanReason())
            logInfo(category, "full scan: the update needs one, " + describe(*reason));
        return outcome;
    };
}

} // namespace kelvarin

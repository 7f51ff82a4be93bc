/*
 * Carries a clean from the press to its result, and measures items again on request. startClean
 * copies the selection and queues it; runOperation gives it a worker thread, whose progress comes
 * back to the window's thread as merged updates. The result arrives by a posted call or is taken
 * by stopRun, and `activeRun`, set to 0 by whichever comes first, lets only one of them apply it.
 * applyRunResult then sets the phase and takes the cleaned items off the list. Store state is
 * changed on the window's thread, while the worker works on copies and shared blocks.
 */
#include "Features/Review/ReviewStore.h"

#include "Cleanup/CleanupRunner.h"
#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/ProjectActivityReader.h"
#include "Cleanup/TrashLocator.h"
#include "Cleanup/TrashMover.h"
#include "Cleanup/UsageGuard.h"
#include "Features/Resources/Texts.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/ReviewStorePrivate.h"
#include "Features/Review/ToolCommandBridge.h"
#include "Features/ScanSessions/DiskChange.h"
#include "FileSystemPrimitives/AppRegistry.h"
#include "FileSystemPrimitives/OpenFiles.h"
#include "FileSystemPrimitives/ProgramEnd.h"
#include "FileSystemPrimitives/RecentOpenFiles.h"
#include "StorageEngine/VolumeCapacity.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <utility>

// The clean run of the Review store: the runner it is made with, the start, progress and result.
namespace kelvarin {

// One installed identifier or group is enough to count the application as present.
bool ReviewStore::applicationIsInstalled(const AbsentApp& app) {
    std::vector<std::string> candidates;
    if (!app.identifier.empty())
        candidates.push_back(app.identifier);
    for (const std::string& group : app.appGroups)
        if (!group.empty())
            candidates.push_back(group);
    // With nothing to look up, absence cannot be shown, so the application counts as installed.
    if (candidates.empty())
        return true;
    return std::ranges::any_of(candidates,
                               [](const std::string& id) { return AppRegistry::isInstalled(id); });
}

// An empty function leaves the present check as it is. The installed check sits behind a lock
// because runs ask it from their own thread; `runningApps` is copied when a run starts, so a new
// one takes effect with the next run.
void ReviewStore::setAppChecks(std::function<bool(const AbsentApp&)> isInstalled, RunningApps runningApps) {
    if (isInstalled) {
        std::lock_guard lock(d_->appCheck->lock);
        d_->appCheck->isInstalled = std::move(isInstalled);
    }
    if (runningApps)
        d_->c.runningApps = std::move(runningApps);
}

namespace {

// An unreadable volume gives none rather than 0, which would read as a full disk.
std::optional<std::int64_t> freeSpace(const std::string& path) {
    const auto capacity = VolumeCapacity::read(path);
    if (!capacity)
        return std::nullopt;
    return capacity->free;
}

} // namespace

// The returned function owns all it needs and builds a new runner on each call, so nothing carries
// over from one run to the next except the history and the tools.
ReviewStore::CleanupFunction ReviewStore::runnerCleanup(std::shared_ptr<HistoryProvider> history,
                                                        std::shared_ptr<ToolCommandPerforming> tools,
                                                        Clock now, TrashEnvironment trash,
                                                        std::function<bool(const AbsentApp&)> isInstalled) {
    return [history = std::move(history), tools = std::move(tools), now = std::move(now),
            trash = std::move(trash), isInstalled = std::move(isInstalled)](
               const std::vector<ReviewItem>& items, const ReviewStore::RunningApps& runningApps,
               const ReviewStore::ProgressCallback& progress, const ReviewStore::FreeingCallback& freeing,
               std::stop_token stop) -> CleanupRunResult {
        auto store = history->store();
        // Opening the history comes before anything else: without it the run returns here, and no
        // item has been touched.
        if (!store)
            return {CleanupRunResult::HistoryUnavailable{store.error()}};
        // Held by a shared pointer because the usage reader's callback keeps it; all the checks of
        // one run ask the same object.
        auto openFiles = std::make_shared<RecentOpenFiles>([] { return OpenFiles::read(); }, 2.0);
        SystemTrashMover mover(trash);
        Revalidator revalidator{
            FileIdentityReader{}, ProjectActivityReader{},
            UsageReader{ProjectActivityReader{},
                        [openFiles] { return openFiles->current(RecentOpenFiles::Clock::now()); }},
            isInstalled, now};
        TrashLocator locator;
        locator.environment = trash;
        // The runner works with objects of this call's frame and a bare pointer to the tools,
        // which is sound because `run` returns only when the work is over and the closure keeps
        // the tools alive. Mover and locator get the same trash environment, so both look at the
        // same place.
        CleanupRunner runner{**store, mover, revalidator, locator, tools.get(), freeSpace, "review", now};
        return runner.run(items, runningApps, progress, freeing, std::move(stop));
    };
}

// Null when nothing is ticked or a run is already under way; otherwise the queued task, through
// which the run can be stopped.
std::shared_ptr<QueuedTask> ReviewStore::startClean() {
    std::vector<ReviewItem> selected = list_.selectedItems();
    if (selected.empty() || phase_.isBusy())
        return nullptr;
    // Set before queueing, so the store is already busy while the task waits its turn and a second
    // press is turned away above.
    setPhase({ReviewPhase::Checking{}});
    // Kept apart from the list, because the summary, the freeing line and the tool signal need
    // these items after they have left it.
    lastRun_ = selected;
    emit lastRunChanged();
    QPointer<ReviewStore> guard(this);
    task_ =
        d_->c.queue->enqueue([guard, selected = std::move(selected)](const std::shared_ptr<QueuedTask>& task,
                                                                     HistoryQueue::Finished finished) {
            // `finished` must be called even with the store gone, since it is what ends the
            // queue's operation.
            if (!guard) {
                finished();
                return;
            }
            guard->runOperation(selected, task, std::move(finished));
        });
    return task_;
}

void ReviewStore::runOperation(const std::vector<ReviewItem>& items, const std::shared_ptr<QueuedTask>& task,
                               std::function<void()> finished) {
    // `activeRun` equals this number while the run's callbacks are wanted. Once it is 0 or belongs
    // to a later run, updates and results carrying this number are dropped.
    const std::uint64_t run = ++d_->runNumber;
    d_->activeRun = run;
    // A former thread not yet joined is waited for here. One that stopRun left behind is not, as
    // its handle was moved away.
    if (d_->worker.joinable())
        d_->worker.join();
    QPointer<ReviewStore> guard(this);
    auto post = [guard](std::function<void()> work) {
        if (guard)
            QMetaObject::invokeMethod(guard.data(), std::move(work), Qt::QueuedConnection);
    };
    // Results come far faster than the window shows them: what the run reports waits for the
    // window's thread as one update at most, the latest, so a long run never piles up work there
    // ahead of a quit or the tray's stop.
    struct Updates {
        // Guards all the fields below: the worker fills them and `show` empties them on the
        // window's thread.
        std::mutex lock;
        bool posted = false;
        std::optional<CleanupProgress> progress;
        std::vector<Uuid> finished; // the items whose results came since
        std::optional<std::pair<Uuid, std::int64_t>> freeing;
    };
    auto updates = std::make_shared<Updates>();
    auto show = [guard, run, updates] {
        std::optional<CleanupProgress> progress;
        std::vector<Uuid> finished;
        std::optional<std::pair<Uuid, std::int64_t>> freeing;
        {
            // Everything is taken out in one go and the lock released before the store is touched,
            // so the worker never waits for what the views do. Lowering `posted` in the same step
            // makes any later change post a new update.
            std::lock_guard hold(updates->lock);
            updates->posted = false;
            progress = std::exchange(updates->progress, std::nullopt);
            finished.swap(updates->finished);
            freeing = std::exchange(updates->freeing, std::nullopt);
        }
        if (!guard || guard->d_->activeRun != run)
            return;
        if (progress) {
            guard->noteProgress(*progress);
            // A tool's item whose result came before the latest one is done freeing as well.
            if (guard->phase_.isBusy() && guard->freeing_ &&
                std::ranges::find(finished, guard->freeing_->itemID) != finished.end())
                guard->setFreeing(std::nullopt);
        }
        // A batch may hold bytes for an item and its result as well. With freeing for A and A
        // among the finished, showing the bytes would bring back a line that nothing takes away
        // until later.
        if (freeing && std::ranges::find(finished, freeing->first) == finished.end())
            guard->noteFreeing(freeing->first, freeing->second);
    };
    // Posts the update unless one is already waiting, which then carries this change too.
    auto note = [post, updates, show](const std::function<void(Updates&)>& change) {
        {
            std::lock_guard hold(updates->lock);
            change(*updates);
            // The exchange returns the old value, so only the first change of a batch goes on to
            // post. If 500 results come before the window wakes, it gets one update with the 500th
            // progress and all 500 ids.
            if (std::exchange(updates->posted, true))
                return;
        }
        post(show);
    };
    // The progress is replaced, but the ids pile up: each finished item has to be known, not just
    // the last, to clear a freeing line that belongs to an earlier one.
    ProgressCallback progress = [note](const CleanupProgress& value) {
        note([&](Updates& waiting) {
            waiting.progress = value;
            waiting.finished.push_back(value.last.reviewItemID);
        });
    };
    FreeingCallback freeing = [note](const Uuid& id, std::int64_t bytes) {
        note([&](Updates& waiting) { waiting.freeing = {id, bytes}; });
    };
    // Shared between the worker and stopRun, so it stays alive for whichever of them lets go last.
    auto end = std::make_shared<Private::RunEnd>();
    d_->runEnd = end;
    std::tie(d_->worker, d_->workerEnd) = startCountedThread(
        "Review.cleanup", ThreadPriority::normal,
        [cleanup = d_->c.cleanup, runningApps = d_->c.runningApps, items, progress, freeing, task, post,
         guard, run, end, finished = std::move(finished)](std::stop_token own) {
            // The tray's stop, the store going away or the program's end being asked (heard off the
            // window's thread, which may be far behind the run's progress) stops the run before its
            // next item.
            std::stop_source any;
            // A stop callback runs at once if its token has already been stopped, so a task
            // cancelled before the thread began still reaches `any`.
            std::stop_callback fromTask(task->token(), [&any] { any.request_stop(); });
            std::stop_callback fromStore(own, [&any] { any.request_stop(); });
            std::stop_callback fromEnd(programEndAsked(), [&any] { any.request_stop(); });
            CleanupRunResult result = cleanup(items, runningApps, progress, freeing, any.get_token());
            {
                std::lock_guard lock(end->lock);
                // Copied, not moved: the posted call below takes the original.
                end->result = result;
            }
            end->ended.notify_all();
            // Checks the numbers again on the window's thread. A late call of run 4 must neither
            // join the worker of run 5 nor apply its own result over it.
            post([guard, run, result = std::move(result), finished] {
                // This is the thread's last work, so joining it waits only for its return; the shared
                // store lives until exit and would otherwise keep a finished thread unjoined.
                if (guard && guard->d_->runNumber == run && guard->d_->worker.joinable())
                    guard->d_->worker.join();
                if (guard && guard->d_->activeRun == run) {
                    // Cleared before the result is applied, so a stopRun called by a listener
                    // finds no active run and returns at once.
                    guard->d_->activeRun = 0;
                    guard->applyRunResult(result);
                }
                // Called whatever the checks above decided, because the queue waits for it even
                // when the result is no longer wanted.
                finished();
            });
        });
}

// True when no run is left at work, false when the thread did not end within `bound` and was left
// behind. On true, a run that was active has had its result applied before the return.
bool ReviewStore::stopRun(std::chrono::milliseconds bound) {
    // A run still waiting for the queue never starts.
    if (task_)
        task_->cancel();
    const std::shared_ptr<Private::RunEnd> end = d_->runEnd;
    if (d_->activeRun == 0 || !end || !d_->worker.joinable())
        return true;
    d_->worker.request_stop();
    std::optional<CleanupRunResult> result;
    {
        std::unique_lock lock(end->lock);
        // The posted result cannot arrive while this thread waits here, hence the shared block.
        // The predicate is tested first, so a result that is already there passes without waiting.
        if (!end->ended.wait_for(lock, bound, [&] { return end->result.has_value(); })) {
            // A move stuck on a mount that stopped answering: the program keeps the thread to its
            // end, which then comes at once rather than beside it.
            lock.unlock();
            // Moving the handle out leaves `worker` empty; a jthread still held would be joined
            // when the store is destroyed, and that could wait without end.
            leaveBehind(std::move(d_->worker), std::move(d_->workerEnd));
            return false;
        }
        result = std::move(end->result);
    }
    d_->worker.join();
    // The posted result now only ends the queue's operation.
    d_->activeRun = 0;
    applyRunResult(*result);
    return true;
}

// Progress that arrives outside a run is ignored, so it cannot put a finished store back to
// Running.
void ReviewStore::noteProgress(const CleanupProgress& progress) {
    if (!phase_.isBusy())
        return;
    setPhase({ReviewPhase::Running{progress.completed, progress.total}});
    if (freeing_ && freeing_->itemID == progress.last.reviewItemID)
        setFreeing(std::nullopt);
}

// The item is looked up in the run's own copy. Its measured size becomes the total, which the
// reported bytes may exceed.
void ReviewStore::noteFreeing(const Uuid& itemID, std::int64_t bytes) {
    if (!phase_.isBusy())
        return;
    const auto item = std::ranges::find_if(lastRun_, [&](const ReviewItem& i) { return i.id == itemID; });
    if (item == lastRun_.end())
        return;
    setFreeing(Freeing{itemID, ReviewGroup::groupID(*item, rules_), bytes, item->bytes(),
                       item->ruleID ? toolName(*item->ruleID) : std::nullopt});
}

// Each kind of result leads to one phase, and only Finished changes the list: a refused or failed
// run leaves each item where it was.
void ReviewStore::applyRunResult(const CleanupRunResult& result) {
    setFreeing(std::nullopt);
    if (const auto* needs = result.as<CleanupRunResult::NeedsReview>()) {
        setPhase({ReviewPhase::Changed{needs->checks}});
    } else if (const auto* unavailable = result.as<CleanupRunResult::HistoryUnavailable>()) {
        setPhase({ReviewPhase::Failed{unavailable->message}});
    } else if (result.as<CleanupRunResult::NothingSelected>()) {
        setPhase({ReviewPhase::Editing{}});
    } else if (const auto* finished = result.as<CleanupRunResult::Finished>()) {
        const CleanupReport& report = finished->report;
        // The results whose items leave the list: trashed, cleaned by a tool, or unknown. An item
        // with any other status stays listed.
        std::vector<const ItemResult*> leaving;
        for (const ItemResult& r : report.results)
            if (r.status == ItemStatus::trashed || r.status == ItemStatus::cleanedByTool ||
                r.status == ItemStatus::unknown)
                leaving.push_back(&r);
        // Collected before the items are dropped, since the list could not tell afterwards. The
        // paths of these objects are kept out of the moved paths below; the two simulator kinds
        // are left out here, so theirs do go in.
        std::unordered_set<Uuid> toolObjectIDs;
        for (const ReviewItem& item : list_.items)
            if (item.toolObject && item.toolObject->kind != ToolObjectKind::simulatorDevice &&
                item.toolObject->kind != ToolObjectKind::simulatorTestSet)
                toolObjectIDs.insert(item.id);
        std::vector<Uuid> left;
        left.reserve(leaving.size());
        for (const ItemResult* r : leaving)
            left.push_back(r->reviewItemID);
        if (dropFromList(left))
            listDidChange(&left);
        // Starts from the present set because setMovedPaths receives the whole set, not an
        // addition.
        std::set<std::string> moved = movedPaths_;
        for (const ItemResult* r : leaving)
            if (!toolObjectIDs.contains(r->reviewItemID))
                moved.insert(r->path);
        setMovedPaths(std::move(moved));
        // Comes after the list and the moved paths are up to date, so a view that answers the new
        // phase does not read items that are gone.
        setPhase({ReviewPhase::Finished{report}});
        // Asks about the run's items and not its results, so it is also sent when a tool object
        // failed.
        if (std::ranges::any_of(lastRun_, [](const ReviewItem& item) { return item.toolObject.has_value(); }))
            emit toolObjectsCleaned();
        if (onDiskChange_ && !leaving.empty()) {
            std::vector<DiskChange::Cleaned> cleaned;
            for (const ItemResult* r : leaving)
                cleaned.push_back({r->path, r->status == ItemStatus::cleanedByTool, r->trashPath});
            onDiskChange_(DiskChange::afterCleanup(cleaned));
        }
    }
    dropIgnored();
}

// Works on copies of the listed items, so the list may change while the helper measures. An id
// that is no longer listed is not measured but is still passed on for dropping its check. `done`
// runs on the window's thread once the items are back.
void ReviewStore::reviewAgain(const std::vector<Uuid>& ids, std::function<void()> done) {
    std::vector<ReviewItem> items;
    for (const ReviewItem& item : list_.items)
        if (std::ranges::find(ids, item.id) != ids.end())
            items.push_back(item);
    QPointer<ReviewStore> guard(this);
    d_->spawn([guard, items, ids, measure = d_->c.measure, tools = d_->c.tools, home = d_->c.home,
               done = std::move(done)]() mutable {
        std::vector<std::pair<ReviewItem, std::optional<ReviewItem>>> pairs;
        pairs.reserve(items.size());
        for (const ReviewItem& item : items) {
            // An object its tool holds is asked of the tool: its folder is the tool's, often one
            // the user cannot read, and its size is the object's, not the folder's.
            if (item.toolObject && !isFolder(item.toolObject->kind)) {
                // Made at the first object that needs it and kept for the rest of this pass; the
                // store's own `tools` is not changed.
                if (!tools)
                    tools = ToolCommandBridge::standard(home);
                // Without tools the item comes back as it was; with them, none means that the tool
                // no longer lists it.
                pairs.emplace_back(item, tools ? listedAgain(*tools, item) : std::optional(item));
            } else {
                pairs.emplace_back(item, measure(item));
            }
        }
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, pairs = std::move(pairs), ids, done] {
                if (guard)
                    guard->putBackMeasured(pairs, ids);
                if (done)
                    done();
            },
            Qt::QueuedConnection);
    });
}

// Replaces the measured items: all the old ones leave, and those with a new measurement come back.
// A pair without one has simply left the list.
void ReviewStore::putBackMeasured(const std::vector<std::pair<ReviewItem, std::optional<ReviewItem>>>& pairs,
                                  const std::vector<Uuid>& ids) {
    // An object its tool listed afresh with another size, or not at all.
    const bool toolObjectsChanged = std::ranges::any_of(pairs, [](const auto& pair) {
        const auto& [item, measured] = pair;
        return item.toolObject && !isFolder(item.toolObject->kind) &&
               (!measured || measured->bytes() != item.bytes());
    });
    std::vector<ReviewItem> refreshed;
    std::vector<Uuid> measuredIDs;
    measuredIDs.reserve(pairs.size());
    for (const auto& pair : pairs)
        measuredIDs.push_back(pair.first.id);
    // The old entries go before the fresh ones are added, so an item is not listed twice.
    dropFromList(measuredIDs);
    std::int64_t copies = 0;
    for (const auto& [item, measured] : pairs) {
        // A kept copy does not return even when it was measured; it is counted for the note
        // instead.
        if (item.keptCopy) {
            ++copies;
            continue;
        }
        if (measured)
            refreshed.push_back(*measured);
    }
    list_.add(refreshed);
    listDidChange();
    if (copies > 0)
        setPolicyNote(
            Texts::counted("%lld copies changed, so they left Review. Find duplicates again to compare them.",
                           copies)
                .toStdString());
    dropChecks(ids);
    // With the last item gone, the result of the former run no longer stands over an empty list.
    if (phase_.as<ReviewPhase::Finished>() && list_.items.empty())
        setPhase({ReviewPhase::Editing{}});
    if (toolObjectsChanged)
        emit toolObjectsListedAgain();
}

std::optional<std::string> ReviewStore::toolName(const std::string& ruleID) const {
    return ToolCommandBridge::toolName(ruleID);
}

bool ReviewStore::clean() {
    return startClean() != nullptr;
}

// The busy test keeps a press after the run from reaching the old task. A cancelled run still ends
// through its normal result.
void ReviewStore::cancel() {
    if (task_ && phase_.isBusy())
        task_->cancel();
}

void ReviewStore::reviewAgain(const QStringList& ids) {
    reviewAgain(ReviewStoreHelpers::parseIDs(ids), {});
}

void ReviewStore::reviewAgainGroup(const QString& groupID) {
    // The ids are copied because the group lives in the presentation, which the next change may
    // replace.
    if (const ReviewGroup* group = shownGroup(groupID))
        reviewAgain(std::vector<Uuid>(group->itemIDs), {});
}

// A result is out of date once its history item is no longer trashed. Results without a history
// id, and ids missing from `items`, do not count as changed.
void ReviewStore::noteResultItems(const std::vector<HistoryItem>& items) {
    const auto* finished = phaseValue().as<ReviewPhase::Finished>();
    if (!finished)
        return;
    const bool changed = std::ranges::any_of(finished->report.results, [&](const ItemResult& result) {
        if (result.status != ItemStatus::trashed || !result.historyItemID)
            return false;
        const auto item = std::ranges::find(items, *result.historyItemID, &HistoryItem::id);
        return item != items.end() && item->status != ItemStatus::trashed;
    });
    if (!changed)
        return;
    // An open tray keeps the result on show and only notes the change; with the tray closed, the
    // phase goes straight back to Editing.
    if (isTrayOpen_)
        resultChanged_ = true;
    else
        setPhase({ReviewPhase::Editing{}});
}

void ReviewStore::showResultInRecovery() {
    if (const auto* finished = phase_.as<ReviewPhase::Finished>())
        emit recoveryAsked(QString::fromStdString(finished->report.session.id.text()));
}

// Ends the result's stay and closes the tray only if nothing is left to review.
void ReviewStore::done() {
    resultChanged_ = false;
    setPhase({ReviewPhase::Editing{}});
    if (list_.items.empty())
        setTrayOpen(false);
}

} // namespace kelvarin

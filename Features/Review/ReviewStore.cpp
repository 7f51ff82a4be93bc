#include "Features/Review/ReviewStore.h"

#include "Cleanup/CleanupRunner.h"
#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/ReviewItemCodec.h"
#include "Cleanup/ReviewPruner.h"
#include "Cleanup/ToolObjectAttachment.h"
#include "Cleanup/TrashLocator.h"
#include "Features/Resources/MimeFileTypes.h"
#include "Features/Resources/Texts.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/ItemLabel.h"
#include "Features/Review/ReasonTitle.h"
#include "Features/Review/RestoredReview.h"
#include "Features/Review/ResultRow.h"
#include "Features/Review/ReviewGroup.h"
#include "Features/Review/ReviewMeterModel.h"
#include "Features/Review/ReviewNote.h"
#include "Features/Review/ReviewTrayEntry.h"
#include "Features/Review/RunningApplications.h"
#include "Features/Review/ToolCommandBridge.h"
#include "Features/ScanSessions/DiskChange.h"
#include "FileSystemPrimitives/AppRegistry.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/OpenFiles.h"
#include "FileSystemPrimitives/RecentOpenFiles.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "Rules/RuleSet.h"
#include "StorageEngine/VolumeCapacity.h"

#include <QJSEngine>
#include <QMetaObject>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <unordered_set>

namespace kelvarin {
namespace {

double systemNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count() - 978307200.0;
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Stores the value when it differs; whether it did, so the caller notifies only on a change.
template <class T> bool assignChanged(T& field, T value) {
    if (field == value)
        return false;
    field = std::move(value);
    return true;
}

QStringList idTexts(const std::vector<Uuid>& ids) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(ids.size()));
    for (const Uuid& id : ids)
        out.push_back(qs(id.text()));
    return out;
}

std::vector<Uuid> parseIDs(const QStringList& texts) {
    std::vector<Uuid> out;
    out.reserve(static_cast<std::size_t>(texts.size()));
    for (const QString& text : texts)
        if (auto id = Uuid::parse(text.toStdString()))
            out.push_back(*id);
    return out;
}

QString labelTitle(const ItemLabel& label) {
    return label.isTitleVerbatim ? qs(label.title) : Texts::text(label.title.c_str());
}

void putLabel(QVariantMap& map, const ItemLabel& label) {
    map["title"] = labelTitle(label);
    map["ecosystem"] = label.ecosystem ? qs(*label.ecosystem) : QString();
    map["symbol"] = qs(label.symbol);
    map["category"] = label.category ? qs(std::string(name(*label.category))) : QString();
    map["ownerName"] = label.owner ? qs(label.owner->name) : QString();
    map["ownerPath"] = label.owner ? qs(label.owner->path) : QString();
}

// The desktop's type database asked once per extension: the labels ask again for every hand-picked
// file on every change of the list. Main thread only, as the labels are made there.
class RememberedFileTypes final : public FileTypeLookup {
public:
    std::optional<TypeClass> typeClass(std::string_view extension) const override {
        std::string key(extension);
        if (const auto found = known_.find(key); found != known_.end())
            return found->second;
        const auto answer = types_.typeClass(extension);
        known_.emplace(std::move(key), answer);
        return answer;
    }

private:
    MimeFileTypes types_;
    mutable std::unordered_map<std::string, std::optional<TypeClass>> known_;
};

const LabelFacts& systemLabelFacts() {
    static const RememberedFileTypes types;
    static const LabelFacts facts{&types, {}, nullptr};
    return facts;
}

} // namespace

bool ReviewStore::applicationIsInstalled(const AbsentApp& app) {
    std::vector<std::string> candidates;
    if (!app.identifier.empty())
        candidates.push_back(app.identifier);
    for (const std::string& group : app.appGroups)
        if (!group.empty())
            candidates.push_back(group);
    if (candidates.empty())
        return true;
    return std::ranges::any_of(candidates,
                               [](const std::string& id) { return AppRegistry::isInstalled(id); });
}

namespace {

std::optional<std::int64_t> freeSpace(const std::string& path) {
    const auto capacity = VolumeCapacity::read(path);
    if (!capacity)
        return std::nullopt;
    return capacity->free;
}

} // namespace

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
        if (!store)
            return {CleanupRunResult::HistoryUnavailable{store.error()}};
        auto openFiles = std::make_shared<RecentOpenFiles>([] { return OpenFiles::read(); }, 2.0);
        SystemTrashMover mover(trash);
        Revalidator revalidator{
            FileIdentityReader{}, ProjectActivityReader{},
            UsageReader{ProjectActivityReader{},
                        [openFiles] { return openFiles->current(RecentOpenFiles::Clock::now()); }},
            isInstalled, now};
        TrashLocator locator;
        locator.environment = trash;
        CleanupRunner runner{**store, mover, revalidator, locator, tools.get(), freeSpace, "review", now};
        return runner.run(items, runningApps, progress, freeing, std::move(stop));
    };
}

namespace {

std::optional<ReviewItem> measureAgain(const ReviewItem& item) {
    const auto measured = FileIdentityReader{}.measure(item.path());
    if (!measured || !*measured)
        return std::nullopt;
    ReviewItem fields = item;
    fields.fileIdentity = (*measured)->identity;
    fields.cloudState = (*measured)->cloudState;
    return ReviewItem::make(std::move(fields), item.isSelected);
}

bool runningForPreviews() {
    const char* value = std::getenv("XCODE_RUNNING_FOR_PREVIEWS");
    return value && std::string_view(value) == "1";
}

} // namespace

std::string ReviewPhase::name() const {
    static constexpr const char* names[] = {"editing", "checking", "running",
                                            "changed", "finished", "failed"};
    return names[value.index()];
}

struct ReviewStore::Private {
    Collaborators c;
    ReviewRuleCatalog catalog;
    // Presentation, rebuilt after every change that shows.
    bool dirty = true;
    std::vector<ReviewGroup> groups;
    std::unordered_map<std::string, std::size_t> groupIndex;
    std::vector<ReviewTrayEntry> entries;
    ReviewMeterModel meter;
    std::vector<ResultRow> resultRows;
    QVariantList groupMaps, entryMaps, segmentMaps, resultMaps;
    std::unique_ptr<ReviewSaver> saver;
    std::vector<RunningApplication> running;
    // The run whose callbacks are still welcome; 0 once its result is applied.
    std::uint64_t runNumber = 0;
    std::uint64_t activeRun = 0;
    std::jthread worker;
    // Restore, matches and review-again measuring; finished ones are joined when the next starts.
    struct Helper {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Helper> helpers;
    void spawn(std::function<void()> work) {
        std::erase_if(helpers, [](const Helper& helper) { return helper.done->load(); });
        auto done = std::make_shared<std::atomic<bool>>(false);
        helpers.push_back({startThread("Review.helper",
                                       [work = std::move(work), done] {
                                           work();
                                           done->store(true);
                                       }),
                           done});
    }
    std::vector<std::function<void()>> restoreWaiters;
};

ReviewStore::ReviewStore(Collaborators collaborators, QObject* parent)
    : QObject(parent), d_(std::make_unique<Private>()) {
    d_->c = std::move(collaborators);
    Collaborators& c = d_->c;
    if (!c.now)
        c.now = systemNow;
    if (c.home.empty())
        c.home = FileSystemEnvironment::homeFolderOrRoot();
    if (!c.runningApps)
        c.runningApps = [] { return runningApplications(); };
    if (!c.measure)
        c.measure = measureAgain;
    if (!c.queue)
        c.queue = &HistoryQueue::shared();
    if (!c.history)
        c.history = HistoryProvider::shared();
    if (!c.mountedVolumes)
        c.mountedVolumes = ReviewPruner::mountedVolumeUUIDs;
    if (!c.openFiles)
        c.openFiles = [] { return OpenFiles::read(); };
    if (!c.cleanup)
        c.cleanup =
            runnerCleanup(c.history, ToolCommandBridge::standard(c.home), c.now, TrashEnvironment::current(),
                          c.isInstalled ? c.isInstalled : applicationIsInstalled);
    d_->catalog = ReviewRuleCatalog::fromRuleSet(RuleSet::builtInWithPlaces(c.home, std::nullopt));
    if (c.keeper)
        d_->saver = std::make_unique<ReviewSaver>(
            c.keeper->write,
            [guard = QPointer<ReviewStore>(this)](bool ok) {
                if (guard)
                    guard->setNotSaved(!ok);
            },
            [guard = QPointer<ReviewStore>(this)](std::function<void()> work) {
                if (guard)
                    QMetaObject::invokeMethod(guard.data(), std::move(work), Qt::QueuedConnection);
            },
            c.now);
}

ReviewStore::~ReviewStore() {
    if (d_->worker.joinable()) {
        d_->worker.request_stop();
        d_->worker.join();
    }
    d_->helpers.clear(); // joins
    d_->saver.reset();
}

ReviewStore& ReviewStore::shared() {
    static ReviewStore* const store = [] {
        Collaborators c;
        c.history = HistoryProvider::shared();
        c.queue = &HistoryQueue::shared();
        if (!runningForPreviews()) {
            std::weak_ptr<HistoryProvider> provider = c.history;
            c.keeper = ReviewKeeper{
                [provider]() -> std::expected<std::vector<SavedReviewItem>, std::string> {
                    auto history = provider.lock();
                    if (!history)
                        return std::unexpected(std::string("The history is closed."));
                    auto store = history->store();
                    if (!store)
                        return std::unexpected(store.error());
                    auto rows = (*store)->loadReviewItems();
                    if (!rows)
                        return std::unexpected(std::string("The saved Review list could not be read."));
                    return std::move(*rows);
                },
                [provider](const std::vector<SavedReviewItem>& rows) -> std::expected<void, std::string> {
                    auto history = provider.lock();
                    if (!history)
                        return std::unexpected(std::string("The history is closed."));
                    auto store = history->store();
                    if (!store)
                        return std::unexpected(store.error());
                    if (!(*store)->saveReviewItems(rows))
                        return std::unexpected(std::string("The Review list could not be saved."));
                    return {};
                }};
        }
        return new ReviewStore(std::move(c));
    }();
    return *store;
}

ReviewStore* ReviewStore::create(QQmlEngine*, QJSEngine*) {
    ReviewStore* store = &shared();
    QJSEngine::setObjectOwnership(store, QJSEngine::CppOwnership);
    return store;
}

// ---- List operations ----

std::vector<ReviewItem> ReviewStore::itemsOutsideIgnored(const std::vector<ReviewItem>& items) const {
    if (ignoredFolders_.isEmpty())
        return items;
    std::vector<ReviewItem> out;
    out.reserve(items.size());
    for (const ReviewItem& item : items)
        if (!ignoredFolders_.overlaps(item.path()))
            out.push_back(item);
    return out;
}

ReviewList::AddResult ReviewStore::add(const std::vector<ReviewItem>& items,
                                       const std::vector<CleanupRule>& rules) {
    for (const CleanupRule& rule : rules) {
        rules_.insert_or_assign(rule.id, rule);
        emit rulesChanged();
    }
    ReviewList::AddResult result = list_.add(itemsOutsideIgnored(items));
    listDidChange();
    return result;
}

void ReviewStore::addMatches(std::vector<RuleMatch> matches, ScanTree tree, double scannedAt, ModuleID source,
                             std::map<std::string, ToolObject> toolObjects,
                             std::function<void(const ReviewItemBuilder::Result&)> done) {
    std::set<std::string> ruleIDs;
    for (const RuleMatch& match : matches)
        ruleIDs.insert(match.rule.id);
    std::set<std::string> adding = adding_;
    adding.insert(ruleIDs.begin(), ruleIDs.end());
    setAdding(std::move(adding));
    for (const RuleMatch& match : matches) {
        rules_.insert_or_assign(match.rule.id, match.rule);
        emit rulesChanged();
    }
    // One open-files cache per call: the builder reads the process table at most every 2 s.
    auto openFiles = std::make_shared<RecentOpenFiles>(d_->c.openFiles, 2.0);
    ReviewItemBuilder builder{
        std::move(source),
        scannedAt,
        ignoredFolders_,
        FileIdentityReader{},
        UsageReader{ProjectActivityReader{},
                    [openFiles] { return openFiles->current(RecentOpenFiles::Clock::now()); }},
        d_->c.now};
    QPointer<ReviewStore> guard(this);
    d_->spawn([guard, builder = std::move(builder), matches = std::move(matches), tree = std::move(tree),
               toolObjects = std::move(toolObjects), ruleIDs = std::move(ruleIDs), done = std::move(done)] {
        ReviewItemBuilder::Result result = builder.build(matches, tree);
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, result = std::move(result), toolObjects, ruleIDs, done] {
                if (!guard)
                    return;
                std::vector<ReviewItem> items;
                items.reserve(result.items.size());
                for (const ReviewItem& item : result.items) {
                    const auto object = toolObjects.find(item.path());
                    auto attached = object != toolObjects.end() ? attachingToolObject(item, object->second)
                                                                : std::nullopt;
                    items.push_back(attached ? std::move(*attached) : item);
                }
                // The builder already refused the matches under ignored folders, with their reason.
                guard->list_.add(items);
                guard->listDidChange();
                std::set<std::string> adding = guard->adding_;
                for (const std::string& id : ruleIDs)
                    adding.erase(id);
                guard->setAdding(std::move(adding));
                if (done)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

void ReviewStore::remove(const std::vector<Uuid>& ids) {
    for (const Uuid& id : ids) {
        list_.remove(id);
        listDidChange();
    }
    dropChecks(ids);
}

void ReviewStore::dropChecks(const std::vector<Uuid>& ids) {
    const auto* changed = phase_.as<ReviewPhase::Changed>();
    if (!changed)
        return;
    std::vector<ItemCheck> kept;
    for (const ItemCheck& check : changed->checks)
        if (std::ranges::find(ids, check.item.id) == ids.end())
            kept.push_back(check);
    if (kept.empty())
        setPhase({ReviewPhase::Editing{}});
    else
        setPhase({ReviewPhase::Changed{std::move(kept)}});
}

void ReviewStore::setSelected(bool selected, const std::vector<Uuid>& ids) {
    for (const Uuid& id : ids) {
        list_.setSelected(selected, id);
        listDidChange();
    }
}

bool ReviewStore::contains(const std::string& path) const {
    return std::ranges::any_of(list_.items, [&](const ReviewItem& item) {
        if (item.path() != path)
            return false;
        return !item.toolObject || item.toolObject->kind == ToolObjectKind::simulatorDevice ||
               item.toolObject->kind == ToolObjectKind::simulatorTestSet;
    });
}

bool ReviewStore::containsToolObject(const ToolObject& object, const std::string& ruleID) const {
    return std::ranges::any_of(list_.items, [&](const ReviewItem& item) {
        return item.ruleID == ruleID && item.toolObject && item.toolObject->kind == object.kind &&
               item.toolObject->id == object.id;
    });
}

void ReviewStore::forgetMovedPaths(const std::set<std::string>& paths) {
    bool any = false;
    for (const std::string& path : paths)
        any = any || movedPaths_.contains(path);
    if (!any)
        return;
    for (const std::string& path : paths)
        movedPaths_.erase(path);
    emit movedPathsChanged();
}

void ReviewStore::setIgnoredFolders(IgnoredFolders folders) {
    if (!assignChanged(ignoredFolders_, std::move(folders)))
        return;
    emit ignoredFoldersChanged();
    dropIgnored();
}

void ReviewStore::dropIgnored() {
    if (phase_.isBusy() || ignoredFolders_.isEmpty())
        return;
    std::vector<Uuid> ids;
    for (const ReviewItem& item : list_.items)
        if (ignoredFolders_.overlaps(item.path()))
            ids.push_back(item.id);
    if (!ids.empty())
        remove(ids);
}

void ReviewStore::listDidChange() {
    const double now = d_->c.now();
    std::unordered_set<Uuid> listed;
    listed.reserve(list_.items.size());
    for (const ReviewItem& item : list_.items) {
        listed.insert(item.id);
        addedAt_.try_emplace(item.id, now);
    }
    if (addedAt_.size() > listed.size())
        std::erase_if(addedAt_, [&](const auto& entry) { return !listed.contains(entry.first); });
    if (isRestored_ && d_->saver)
        d_->saver->save(list_.items, addedAt_);
    emit listChanged();
    presentationDidChange();
    checkDetailGroup();
}

void ReviewStore::checkDetailGroup() {
    if (!detailGroupID_)
        return;
    groupCount(); // brings the groups up to date
    if (!d_->groupIndex.contains(*detailGroupID_))
        setDetailGroupID(std::nullopt);
}

// ---- Plain setters: notify only on a change ----

void ReviewStore::setRunning(std::vector<RunningApplication> running) {
    if (!assignChanged(d_->running, std::move(running)))
        return;
    emit runningChanged();
    presentationDidChange();
}

const std::vector<RunningApplication>& ReviewStore::running() const {
    return d_->running;
}

void ReviewStore::setMovedPaths(std::set<std::string> paths) {
    if (assignChanged(movedPaths_, std::move(paths)))
        emit movedPathsChanged();
}

void ReviewStore::setOnDiskChange(std::function<void(const DiskChange&)> handler) {
    onDiskChange_ = std::move(handler);
}

void ReviewStore::setPolicyNote(std::optional<std::string> note) {
    if (assignChanged(policyNote_, std::move(note)))
        emit policyNoteChanged();
}

void ReviewStore::setLaunchNote(std::optional<std::string> note) {
    if (assignChanged(launchNote_, std::move(note)))
        emit launchNoteChanged();
}

void ReviewStore::setKeptSince(std::optional<double> date) {
    if (assignChanged(keptSince_, std::move(date)))
        emit keptSinceChanged();
}

void ReviewStore::setDetailGroupID(std::optional<std::string> id) {
    if (!assignChanged(detailGroupID_, std::move(id)))
        return;
    emit detailGroupIDChanged();
    presentationDidChange();
}

void ReviewStore::setPhase(ReviewPhase phase) {
    if (!assignChanged(phase_, std::move(phase)))
        return;
    emit phaseChanged();
    presentationDidChange();
}

void ReviewStore::setAdding(std::set<std::string> ruleIDs) {
    if (assignChanged(adding_, std::move(ruleIDs)))
        emit addingChanged();
}

void ReviewStore::setTrayOpen(bool open) {
    if (open != isTrayOpen_) {
        isTrayOpen_ = open;
        emit trayOpenChanged();
    }
    if (!open) {
        setDetailGroupID(std::nullopt);
        setPolicyNote(std::nullopt);
        setLaunchNote(std::nullopt);
        setKeptSince(std::nullopt);
    }
}

void ReviewStore::setNotSaved(bool notSaved) {
    if (assignChanged(isNotSaved_, std::move(notSaved)))
        emit isNotSavedChanged();
}

void ReviewStore::setFreeing(std::optional<Freeing> freeing) {
    if (!assignChanged(freeing_, std::move(freeing)))
        return;
    emit freeingChanged();
    presentationDidChange();
}

// ---- The clean run ----

std::shared_ptr<QueuedTask> ReviewStore::startClean() {
    std::vector<ReviewItem> selected = list_.selectedItems();
    if (selected.empty() || phase_.isBusy())
        return nullptr;
    setPhase({ReviewPhase::Checking{}});
    lastRun_ = selected;
    emit lastRunChanged();
    QPointer<ReviewStore> guard(this);
    task_ =
        d_->c.queue->enqueue([guard, selected = std::move(selected)](const std::shared_ptr<QueuedTask>& task,
                                                                     HistoryQueue::Finished finished) {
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
    const std::uint64_t run = ++d_->runNumber;
    d_->activeRun = run;
    if (d_->worker.joinable())
        d_->worker.join();
    QPointer<ReviewStore> guard(this);
    auto post = [guard](std::function<void()> work) {
        if (guard)
            QMetaObject::invokeMethod(guard.data(), std::move(work), Qt::QueuedConnection);
    };
    ProgressCallback progress = [guard, post, run](const CleanupProgress& value) {
        post([guard, run, value] {
            if (guard && guard->d_->activeRun == run)
                guard->noteProgress(value);
        });
    };
    FreeingCallback freeing = [guard, post, run](const Uuid& id, std::int64_t bytes) {
        post([guard, run, id, bytes] {
            if (guard && guard->d_->activeRun == run)
                guard->noteFreeing(id, bytes);
        });
    };
    d_->worker = startThread("Review.cleanup", [cleanup = d_->c.cleanup, runningApps = d_->c.runningApps,
                                                items, progress, freeing, task, post, guard, run,
                                                finished = std::move(finished)](std::stop_token own) {
        // Either the tray's stop or the store going away stops the run before its next item.
        std::stop_source both;
        std::stop_callback fromTask(task->token(), [&both] { both.request_stop(); });
        std::stop_callback fromStore(own, [&both] { both.request_stop(); });
        CleanupRunResult result = cleanup(items, runningApps, progress, freeing, both.get_token());
        post([guard, run, result = std::move(result), finished] {
            // This is the thread's last work, so joining it waits only for its return; the shared
            // store lives until exit and would otherwise keep a finished thread unjoined.
            if (guard && guard->d_->runNumber == run && guard->d_->worker.joinable())
                guard->d_->worker.join();
            if (guard && guard->d_->activeRun == run) {
                guard->d_->activeRun = 0;
                guard->applyRunResult(result);
            }
            finished();
        });
    });
}

void ReviewStore::noteProgress(const CleanupProgress& progress) {
    if (!phase_.isBusy())
        return;
    setPhase({ReviewPhase::Running{progress.completed, progress.total}});
    if (freeing_ && freeing_->itemID == progress.last.reviewItemID)
        setFreeing(std::nullopt);
}

void ReviewStore::noteFreeing(const Uuid& itemID, std::int64_t bytes) {
    if (!phase_.isBusy())
        return;
    const auto item = std::ranges::find_if(lastRun_, [&](const ReviewItem& i) { return i.id == itemID; });
    if (item == lastRun_.end())
        return;
    setFreeing(Freeing{itemID, ReviewGroup::groupID(*item, rules_), bytes, item->bytes(),
                       item->ruleID ? toolName(*item->ruleID) : std::nullopt});
}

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
        std::vector<const ItemResult*> leaving;
        for (const ItemResult& r : report.results)
            if (r.status == ItemStatus::trashed || r.status == ItemStatus::cleanedByTool ||
                r.status == ItemStatus::unknown)
                leaving.push_back(&r);
        std::unordered_set<Uuid> toolObjectIDs;
        for (const ReviewItem& item : list_.items)
            if (item.toolObject && item.toolObject->kind != ToolObjectKind::simulatorDevice &&
                item.toolObject->kind != ToolObjectKind::simulatorTestSet)
                toolObjectIDs.insert(item.id);
        for (const ItemResult* r : leaving) {
            list_.remove(r->reviewItemID);
            listDidChange();
        }
        std::set<std::string> moved = movedPaths_;
        for (const ItemResult* r : leaving)
            if (!toolObjectIDs.contains(r->reviewItemID))
                moved.insert(r->path);
        setMovedPaths(std::move(moved));
        setPhase({ReviewPhase::Finished{report}});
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

void ReviewStore::reviewAgain(const std::vector<Uuid>& ids, std::function<void()> done) {
    std::vector<ReviewItem> items;
    for (const ReviewItem& item : list_.items)
        if (std::ranges::find(ids, item.id) != ids.end())
            items.push_back(item);
    QPointer<ReviewStore> guard(this);
    d_->spawn([guard, items, ids, measure = d_->c.measure, done = std::move(done)] {
        std::vector<std::pair<ReviewItem, std::optional<ReviewItem>>> pairs;
        pairs.reserve(items.size());
        for (const ReviewItem& item : items)
            pairs.emplace_back(item, measure(item));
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

void ReviewStore::putBackMeasured(const std::vector<std::pair<ReviewItem, std::optional<ReviewItem>>>& pairs,
                                  const std::vector<Uuid>& ids) {
    std::vector<ReviewItem> refreshed;
    std::int64_t copies = 0;
    for (const auto& [item, measured] : pairs) {
        list_.remove(item.id);
        listDidChange();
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
    if (phase_.as<ReviewPhase::Finished>() && list_.items.empty())
        setPhase({ReviewPhase::Editing{}});
}

std::optional<std::string> ReviewStore::toolName(const std::string& ruleID) const {
    return ToolCommandBridge::toolName(ruleID);
}

// ---- Restore and flush ----

void ReviewStore::restore() {
    restore({});
}

void ReviewStore::restore(std::function<void()> done) {
    if (done)
        d_->restoreWaiters.push_back(std::move(done));
    if (restoreStarted_) {
        if (isRestored_ || !d_->c.keeper)
            for (auto& waiter : std::exchange(d_->restoreWaiters, {}))
                waiter();
        return;
    }
    restoreStarted_ = true;
    if (!d_->c.keeper) {
        isRestored_ = true;
        for (auto& waiter : std::exchange(d_->restoreWaiters, {}))
            waiter();
        emit restored();
        return;
    }
    QPointer<ReviewStore> guard(this);
    ReviewPruner pruner{d_->c.mountedVolumes};
    d_->spawn([guard, keeper = *d_->c.keeper, catalog = d_->catalog, pruner] {
        std::optional<RestoredReview> loaded = RestoredReview::load(keeper, catalog, pruner);
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, loaded = std::move(loaded)] {
                if (guard)
                    guard->mergeRestored(loaded);
            },
            Qt::QueuedConnection);
    });
}

void ReviewStore::mergeRestored(const std::optional<RestoredReview>& loaded) {
    if (!loaded) {
        setNotSaved(true);
    } else {
        for (const ReviewItem& item : loaded->items)
            if (item.ruleID)
                if (const auto rule = d_->catalog.cleanup.find(*item.ruleID);
                    rule != d_->catalog.cleanup.end()) {
                    rules_.insert_or_assign(rule->first, rule->second);
                    emit rulesChanged();
                }
        for (const auto& [id, date] : loaded->addedAt)
            addedAt_.insert_or_assign(id, date);
        ReviewList merged;
        merged.add(itemsOutsideIgnored(loaded->items));
        merged.add(list_.items);
        std::optional<double> earliest;
        for (const ReviewItem& item : loaded->items)
            if (const auto date = loaded->addedAt.find(item.id); date != loaded->addedAt.end())
                earliest = earliest ? std::min(*earliest, date->second) : date->second;
        setKeptSince(earliest);
        setLaunchNote(loaded->goneCount > 0
                          ? std::optional<std::string>(
                                Texts::counted("%lld items are gone from their folders, so they left Review.",
                                               loaded->goneCount)
                                    .toStdString())
                          : std::nullopt);
        isRestored_ = true;
        list_ = std::move(merged);
        listDidChange();
    }
    for (auto& waiter : std::exchange(d_->restoreWaiters, {}))
        waiter();
    emit restored();
}

void ReviewStore::flush() {
    if (d_->saver)
        d_->saver->flush();
}

// ---- Presentation ----

void ReviewStore::presentationDidChange() {
    d_->dirty = true;
    emit presentationChanged();
}

void ReviewStore::refreshPresentation() const {
    if (!d_->dirty)
        return;
    Private& d = *d_;
    d.dirty = false;
    const LabelFacts& facts = systemLabelFacts();
    d.groups = ReviewGroup::groups(list_.items, rules_, facts);
    d.groupIndex.clear();
    for (std::size_t i = 0; i < d.groups.size(); ++i)
        d.groupIndex.emplace(d.groups[i].id, i);
    d.entries = ReviewTrayEntry::entries(d.groups);
    std::optional<std::pair<std::string, double>> burning;
    if (freeing_)
        burning = std::pair{freeing_->groupID, freeing_->total < 1
                                                   ? 0.0
                                                   : std::min(1.0, static_cast<double>(freeing_->bytes) /
                                                                       static_cast<double>(freeing_->total))};
    const std::optional<std::string> open =
        phase_.as<ReviewPhase::Finished>() ? std::nullopt : detailGroupID_;
    d.meter = ReviewMeterModel(d.groups, open, burning);
    const auto* finished = phase_.as<ReviewPhase::Finished>();
    d.resultRows =
        finished ? ResultRow::rows(finished->report, lastRun_, rules_, facts) : std::vector<ResultRow>{};

    static const std::vector<ItemCheck> noChecks;
    const auto* changed = phase_.as<ReviewPhase::Changed>();
    const std::vector<ItemCheck>& checks = changed ? changed->checks : noChecks;
    d.groupMaps.clear();
    for (const ReviewGroup& group : d.groups)
        d.groupMaps.push_back(groupMap(group, checks));
    d.entryMaps.clear();
    for (const ReviewTrayEntry& entry : d.entries) {
        QVariantMap map;
        map["id"] = qs(entry.id());
        if (const auto* owner = entry.as<ReviewTrayEntry::Owner>()) {
            std::int64_t bytes = 0, selected = 0;
            for (const ReviewGroup& group : owner->groups) {
                bytes += group.bytes;
                selected += group.selectedBytes;
            }
            map["kind"] = "owner";
            map["ownerName"] = qs(owner->owner.name);
            map["ownerPath"] = qs(owner->owner.path);
            map["bytes"] = static_cast<double>(bytes);
            map["selectedBytes"] = static_cast<double>(selected);
            map["groupCount"] = static_cast<int>(owner->groups.size());
        } else if (const auto* heading = entry.as<ReviewTrayEntry::SafetyHeading>()) {
            map["kind"] = "safety";
            map["safety"] = qs(std::string(name(heading->safety)));
            map["safetyTitle"] = Texts::text(std::string(title(heading->safety)).c_str());
            map["safetyDetail"] = Texts::text(std::string(detail(heading->safety)).c_str());
            map["isInsideApp"] = heading->owner.has_value();
            map["ownerPath"] = heading->owner ? qs(heading->owner->path) : QString();
        } else {
            map["kind"] = "row";
            map["group"] = d.groupMaps[static_cast<qsizetype>(
                d.groupIndex.at(entry.as<ReviewTrayEntry::Row>()->group.id))];
        }
        d.entryMaps.push_back(map);
    }
    d.segmentMaps.clear();
    for (const ReviewMeterModel::Segment& segment : d.meter.segments) {
        QVariantMap map;
        map["id"] = qs(segment.id);
        map["safety"] = qs(std::string(name(segment.safety)));
        map["bytes"] = static_cast<double>(segment.bytes);
        map["selectedBytes"] = static_cast<double>(segment.selectedBytes);
        map["isOpen"] = segment.isOpen;
        map["burned"] = segment.burned;
        d.segmentMaps.push_back(map);
    }
    d.resultMaps.clear();
    for (const ResultRow& row : d.resultRows) {
        QVariantMap map;
        map["id"] = qs(row.id);
        putLabel(map, row.label);
        map["outcome"] = qs(std::string(name(row.outcome)));
        map["bytes"] = static_cast<double>(row.bytes);
        map["reviewItemIDs"] = idTexts(row.reviewItemIDs);
        map["reason"] = row.reason ? qs(std::string(name(*row.reason))) : QString();
        map["reasonTitle"] =
            row.reason ? Texts::text(std::string(kelvarin::reasonTitle(*row.reason)).c_str()) : QString();
        d.resultMaps.push_back(map);
    }
}

QVariantMap ReviewStore::groupMap(const ReviewGroup& group, const std::vector<ItemCheck>& checks) const {
    QVariantMap map;
    map["id"] = qs(group.id);
    putLabel(map, group.label);
    map["itemIDs"] = idTexts(group.itemIDs);
    map["itemCount"] = static_cast<int>(group.itemIDs.size());
    map["bytes"] = static_cast<double>(group.bytes);
    map["selectedCount"] = static_cast<int>(group.selectedCount);
    map["selectedBytes"] = static_cast<double>(group.selectedBytes);
    map["safety"] = qs(std::string(name(group.safety)));
    map["safetyTitle"] = Texts::text(std::string(title(group.safety)).c_str());
    map["safetyDetail"] = Texts::text(std::string(detail(group.safety)).c_str());
    QStringList apps;
    for (const std::string& app : group.requiresNotRunning)
        apps.push_back(qs(app));
    map["requiresNotRunning"] = apps;
    const auto note = ReviewNote::forGroup(group, checks, d_->running);
    if (!note) {
        map["note"] = QString();
        map["noteText"] = QString();
        map["canReviewAgain"] = false;
    } else if (const auto* close = note->as<ReviewNote::Close>()) {
        map["note"] = "close";
        map["noteText"] = qs(close->app);
        map["canReviewAgain"] = false;
    } else {
        map["note"] = "changed";
        map["noteText"] =
            Texts::text(std::string(kelvarin::reasonTitle(note->as<ReviewNote::Changed>()->code)).c_str());
        map["canReviewAgain"] = note->canReviewAgain();
    }
    return map;
}

const std::vector<ReviewGroup>& ReviewStore::groupValues() const {
    refreshPresentation();
    return d_->groups;
}

const std::vector<ResultRow>& ReviewStore::resultRowValues() const {
    refreshPresentation();
    return d_->resultRows;
}

const ReviewMeterModel& ReviewStore::meter() const {
    refreshPresentation();
    return d_->meter;
}

int ReviewStore::groupCount() const {
    return static_cast<int>(groupValues().size());
}
int ReviewStore::selectedCount() const {
    return static_cast<int>(list_.totals().selectedCount);
}
double ReviewStore::selectedBytes() const {
    return static_cast<double>(list_.totals().selectedBytes);
}
double ReviewStore::estimatedReclaim() const {
    return static_cast<double>(list_.totals().estimatedReclaim);
}
bool ReviewStore::mayFreeLess() const {
    return list_.totals().mayFreeLess;
}

double ReviewStore::totalBytes() const {
    std::int64_t sum = 0;
    for (const ReviewItem& item : list_.items)
        sum += item.bytes();
    return static_cast<double>(sum);
}

int ReviewStore::oneWaySelectedCount() const {
    return static_cast<int>(std::ranges::count_if(
        list_.items, [](const ReviewItem& item) { return item.isSelected && item.runsToolCommand(); }));
}

QVariantMap ReviewStore::itemMap(const ReviewItem& item) const {
    QVariantMap map;
    map["id"] = qs(item.id.text());
    map["path"] = qs(item.path());
    putLabel(map, ItemLabel::of(item, rules_, systemLabelFacts()));
    map["bytes"] = static_cast<double>(item.bytes());
    map["isSelected"] = item.isSelected;
    map["canBeSelected"] = item.canBeSelected();
    map["safety"] = qs(std::string(name(safetyOf(item))));
    map["groupID"] = qs(ReviewGroup::groupID(item, rules_));
    map["action"] = qs(std::string(name(item.action)));
    map["ruleID"] = item.ruleID ? qs(*item.ruleID) : QString();
    return map;
}

QVariantList ReviewStore::items() const {
    QVariantList out;
    out.reserve(static_cast<qsizetype>(list_.items.size()));
    for (const ReviewItem& item : list_.items)
        out.push_back(itemMap(item));
    return out;
}

QVariantList ReviewStore::groups() const {
    refreshPresentation();
    return d_->groupMaps;
}

QVariantList ReviewStore::entries() const {
    refreshPresentation();
    return d_->entryMaps;
}

QVariantList ReviewStore::meterSegments() const {
    refreshPresentation();
    return d_->segmentMaps;
}

QVariantList ReviewStore::resultRows() const {
    refreshPresentation();
    return d_->resultMaps;
}

QString ReviewStore::phaseName() const {
    return qs(phase_.name());
}

int ReviewStore::completedCount() const {
    const auto* running = phase_.as<ReviewPhase::Running>();
    return running ? static_cast<int>(running->completed) : 0;
}

int ReviewStore::totalCount() const {
    const auto* running = phase_.as<ReviewPhase::Running>();
    return running ? static_cast<int>(running->total) : 0;
}

QString ReviewStore::failureText() const {
    const auto* failed = phase_.as<ReviewPhase::Failed>();
    if (failed)
        return qs(failed->message);
    const auto* finished = phase_.as<ReviewPhase::Finished>();
    return finished && finished->report.historyError ? qs(*finished->report.historyError) : QString();
}

QVariantMap ReviewStore::runSummary() const {
    QVariantMap map;
    const auto* finished = phase_.as<ReviewPhase::Finished>();
    if (!finished)
        return map;
    std::int64_t counts[6] = {};
    std::int64_t freed = 0;
    for (const ItemResult& result : finished->report.results) {
        ++counts[static_cast<int>(ResultRow::outcomeOf(result.status))];
        if (result.freedBytes)
            freed += *result.freedBytes;
    }
    for (int i = 0; i < 6; ++i)
        map[qs(std::string(name(static_cast<ResultRow::Outcome>(i))))] = static_cast<double>(counts[i]);
    map["freedBytes"] = static_cast<double>(freed);
    // A run whose history write failed reads as a failure, never as a success.
    map["historyError"] = finished->report.historyError ? qs(*finished->report.historyError) : QString();
    map["succeeded"] = !finished->report.historyError && counts[3] == 0 && counts[5] == 0;
    return map;
}

QVariantMap ReviewStore::freeingMap() const {
    QVariantMap map;
    if (!freeing_)
        return map;
    map["itemID"] = qs(freeing_->itemID.text());
    map["groupID"] = qs(freeing_->groupID);
    map["bytes"] = static_cast<double>(freeing_->bytes);
    map["total"] = static_cast<double>(freeing_->total);
    map["fraction"] =
        freeing_->total < 1
            ? 0.0
            : std::min(1.0, static_cast<double>(freeing_->bytes) / static_cast<double>(freeing_->total));
    map["tool"] = freeing_->tool ? qs(*freeing_->tool) : QString();
    return map;
}

QString ReviewStore::detailGroupIDText() const {
    return detailGroupID_ ? qs(*detailGroupID_) : QString();
}

void ReviewStore::setDetailGroupIDText(const QString& id) {
    setDetailGroupID(id.isEmpty() ? std::nullopt : std::optional<std::string>(id.toStdString()));
}

QString ReviewStore::policyNoteText() const {
    return policyNote_ ? qs(*policyNote_) : QString();
}
QString ReviewStore::launchNoteText() const {
    return launchNote_ ? qs(*launchNote_) : QString();
}

QDateTime ReviewStore::keptSinceTime() const {
    if (!keptSince_)
        return {};
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>((*keptSince_ + 978307200.0) * 1000.0),
                                          QTimeZone::utc());
}

// ---- QML operations ----

void ReviewStore::remove(const QStringList& ids) {
    remove(parseIDs(ids));
}

void ReviewStore::removeGroup(const QString& groupID) {
    refreshPresentation();
    const auto found = d_->groupIndex.find(groupID.toStdString());
    if (found != d_->groupIndex.end())
        remove(std::vector<Uuid>(d_->groups[found->second].itemIDs));
}

void ReviewStore::setSelected(bool selected, const QStringList& ids) {
    setSelected(selected, parseIDs(ids));
}

void ReviewStore::selectGroup(const QString& groupID, bool selected) {
    refreshPresentation();
    const auto found = d_->groupIndex.find(groupID.toStdString());
    if (found != d_->groupIndex.end())
        setSelected(selected, std::vector<Uuid>(d_->groups[found->second].itemIDs));
}

bool ReviewStore::isSelected(const QString& itemID) const {
    const auto id = Uuid::parse(itemID.toStdString());
    return id &&
           std::ranges::any_of(list_.items, [&](const ReviewItem& i) { return i.id == *id && i.isSelected; });
}

bool ReviewStore::contains(const QString& path) const {
    return contains(path.toStdString());
}

bool ReviewStore::clean() {
    return startClean() != nullptr;
}

void ReviewStore::cancel() {
    if (task_ && phase_.isBusy())
        task_->cancel();
}

void ReviewStore::reviewAgain(const QStringList& ids) {
    reviewAgain(parseIDs(ids), {});
}

void ReviewStore::reviewAgainGroup(const QString& groupID) {
    refreshPresentation();
    const auto found = d_->groupIndex.find(groupID.toStdString());
    if (found != d_->groupIndex.end())
        reviewAgain(std::vector<Uuid>(d_->groups[found->second].itemIDs), {});
}

void ReviewStore::done() {
    setPhase({ReviewPhase::Editing{}});
    if (list_.items.empty())
        setTrayOpen(false);
}

QVariantList ReviewStore::groupItems(const QString& groupID) const {
    refreshPresentation();
    QVariantList out;
    const auto found = d_->groupIndex.find(groupID.toStdString());
    if (found == d_->groupIndex.end())
        return out;
    const auto& ids = d_->groups[found->second].itemIDs;
    for (const ReviewItem& item : list_.items)
        if (std::ranges::find(ids, item.id) != ids.end())
            out.push_back(itemMap(item));
    return out;
}

QVariantMap ReviewStore::group(const QString& groupID) const {
    refreshPresentation();
    const auto found = d_->groupIndex.find(groupID.toStdString());
    return found == d_->groupIndex.end() ? QVariantMap{}
                                         : d_->groupMaps[static_cast<qsizetype>(found->second)].toMap();
}

void ReviewStore::refreshRunning() {
    setRunning(d_->c.runningApps());
}

QString ReviewStore::reasonTitle(const QString& code) const {
    const auto parsed = parse<CleanupReason::Code>(code.toStdString());
    return parsed ? Texts::text(std::string(kelvarin::reasonTitle(*parsed)).c_str()) : QString();
}

QVariantList ReviewStore::meterWidths(double width, double spacing, double minimum) const {
    QVariantList out;
    for (double w : meter().widths(width, spacing, minimum))
        out.push_back(w);
    return out;
}

} // namespace kelvarin

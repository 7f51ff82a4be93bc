#include "Features/Review/ReviewStore.h"

#include "Features/Review/ReviewStorePrivate.h"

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
#include "Features/Review/ReviewDetailInfo.h"
#include "Features/Review/ReviewGroup.h"
#include "Features/Review/ReviewMeterModel.h"
#include "Features/Review/ReviewNote.h"
#include "Features/Review/ReviewSelectionFacts.h"
#include "Features/Review/ReviewTrayEntry.h"
#include "Features/Review/RunningApplications.h"
#include "Features/Review/ToolChecks.h"
#include "Features/Review/ToolCommandBridge.h"
#include "Features/Review/ToolStatusText.h"
#include "Features/ScanSessions/DiskChange.h"
#include "FileSystemPrimitives/AppRegistry.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/OpenFiles.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/RecentOpenFiles.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "Rules/RuleSet.h"
#include "StorageEngine/VolumeCapacity.h"

#include <QJSEngine>
#include <QLocale>
#include <QMetaObject>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <unordered_set>
#include <utility>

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

using ReviewMaps::idTexts;
using ReviewMaps::putLabel;

// The line a tool item's readiness is known by: its rule and the folder it stands for, the path
// as it is except for one final "/" (the root stays "/").
struct ToolLine {
    std::string ruleID;
    std::string folder;
};
ToolLine toolLineOf(const ReviewItem& item) {
    std::string folder = item.url.path;
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return {item.ruleID.value_or(std::string()), std::move(folder)};
}

std::vector<Uuid> parseIDs(const QStringList& texts) {
    std::vector<Uuid> out;
    out.reserve(static_cast<std::size_t>(texts.size()));
    for (const QString& text : texts)
        if (auto id = Uuid::parse(text.toStdString()))
            out.push_back(*id);
    return out;
}

// The desktop's type database asked once per extension of a batch of paths.
class RememberedFileTypes final : public FileTypeLookup {
public:
    explicit RememberedFileTypes(const FileTypeLookup& types) : types_(types) {}
    std::optional<TypeClass> typeClass(std::string_view extension) const override {
        std::string key(extension);
        if (const auto found = known_.find(key); found != known_.end())
            return found->second;
        const auto answer = types_.typeClass(extension);
        known_.emplace(std::move(key), answer);
        return answer;
    }

private:
    const FileTypeLookup& types_;
    mutable std::unordered_map<std::string, std::optional<TypeClass>> known_;
};

const FileTypeLookup& desktopFileTypes() {
    static const MimeFileTypes types;
    return types;
}

// Reads the disk and the type database: on a helper thread.
PickedLooks readPickedLooks(const std::vector<std::string>& paths, const LabelFacts& facts) {
    PickedLooks out;
    if (paths.empty())
        return out;
    const RememberedFileTypes types(facts.types ? *facts.types : desktopFileTypes());
    LabelFacts remembered = facts;
    remembered.types = &types;
    for (const std::string& path : paths)
        if (!out.contains(path))
            out.emplace(path, ItemLabel::pickedLook(path, remembered));
    return out;
}

} // namespace

namespace {

std::optional<ReviewItem> measureAgain(const ReviewItem& item) {
    const auto measured = FileIdentityReader{}.measure(item.path());
    if (!measured || !*measured)
        return std::nullopt;
    ReviewItem fields = item;
    // Sizes read by the scan describe what was there then: once the item is another file, or
    // another size, only what is there now is reported (a folder replaced by a link is the link).
    if (!(*measured)->identity.isSameFile(item.fileIdentity) || (*measured)->identity.size != item.size()) {
        fields.allocatedSize.reset();
        fields.estimatedReclaim.reset();
    }
    fields.fileIdentity = (*measured)->identity;
    fields.changeTime = (*measured)->changeTime;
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

ReviewStore::ReviewStore(Collaborators collaborators, QObject* parent)
    : QObject(parent), d_(std::make_unique<Private>()) {
    d_->c = std::move(collaborators);
    d_->entryRows = RowListModel::of<TrayEntryRole>(this);
    // Presentations read the looks read before, never the disk: a look not read yet is taken from
    // the name alone until it comes.
    d_->labelFacts = LabelFacts{.types = nullptr,
                                .isDirectory = [](const std::string&) { return false; },
                                .footprintRules = nullptr,
                                .pickedLooks = &d_->looks};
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
    d_->appCheck->isInstalled = c.isInstalled ? c.isInstalled : applicationIsInstalled;
    if (!c.cleanup)
        c.cleanup = runnerCleanup(c.history, ToolCommandBridge::standard(c.home), c.now,
                                  TrashEnvironment::current(), [check = d_->appCheck](const AbsentApp& app) {
                                      std::function<bool(const AbsentApp&)> isInstalled;
                                      {
                                          std::lock_guard lock(check->lock);
                                          isInstalled = check->isInstalled;
                                      }
                                      return isInstalled(app);
                                  });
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
            c.now, c.keeper->update);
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
        c.checkTool = [](const ReviewItem& item) {
            const ToolLine line = toolLineOf(item);
            ToolChecks::shared().check(line.ruleID, line.folder, item.toolObject);
        };
        if (!runningForPreviews())
            c.keeper = keeperOver(c.history);
        auto* made = new ReviewStore(std::move(c));
        // The shared store is never destroyed: its helper threads are settled as the program exits.
        std::atexit([] { shared().d_->helpers.settle(); });
        return made;
    }();
    return *store;
}

ReviewKeeper ReviewStore::keeperOver(const std::shared_ptr<HistoryProvider>& history) {
    std::weak_ptr<HistoryProvider> provider = history;
    const auto open = [provider]() -> std::expected<std::shared_ptr<HistoryStore>, std::string> {
        auto history = provider.lock();
        if (!history)
            return std::unexpected(std::string("The history is closed."));
        return history->store();
    };
    return ReviewKeeper{
        [open]() -> std::expected<std::vector<SavedReviewItem>, std::string> {
            auto store = open();
            if (!store)
                return std::unexpected(store.error());
            auto rows = (*store)->loadReviewItems();
            if (!rows)
                return std::unexpected(std::string("The saved Review list could not be read."));
            return std::move(*rows);
        },
        [open](const std::vector<SavedReviewItem>& rows) -> std::expected<void, std::string> {
            auto store = open();
            if (!store)
                return std::unexpected(store.error());
            if (!(*store)->saveReviewItems(rows))
                return std::unexpected(std::string("The Review list could not be saved."));
            return {};
        },
        [open](std::span<const Uuid> removed,
               std::span<const PlacedReviewItem> written) -> std::expected<void, std::string> {
            auto store = open();
            if (!store)
                return std::unexpected(store.error());
            if (!(*store)->updateReviewItems(removed, written))
                return std::unexpected(std::string("The Review list could not be saved."));
            return {};
        }};
}

ReviewStore* ReviewStore::create(QQmlEngine*, QJSEngine*) {
    ReviewStore* store = &shared();
    QJSEngine::setObjectOwnership(store, QJSEngine::CppOwnership);
    return store;
}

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
    std::vector<SharedRule> shared;
    shared.reserve(rules.size());
    for (const CleanupRule& rule : rules)
        shared.emplace_back(rule);
    keepRules(shared);
    ReviewList::AddResult result = list_.add(itemsOutsideIgnored(items));
    readLooks(result.added);
    listDidChange();
    checkTools(items);
    return result;
}

void ReviewStore::addMatches(std::vector<RuleMatch> matches, ScanTree tree, double scannedAt, ModuleID source,
                             std::map<std::string, ToolObject> toolObjects,
                             std::function<void(const ReviewAddOutcome&)> done) {
    std::set<std::string> ruleIDs;
    for (const RuleMatch& match : matches)
        ruleIDs.insert(match.rule->id);
    std::set<std::string> adding = adding_;
    adding.insert(ruleIDs.begin(), ruleIDs.end());
    setAdding(std::move(adding));
    // Every match of a rule holds the same shared rule: the store keeps that one, copying none.
    std::vector<SharedRule> rules;
    for (const RuleMatch& match : matches)
        if (rules.empty() || !(rules.back() == match.rule))
            rules.push_back(match.rule);
    keepRules(rules);
    // The hand-picked items' looks are read with the items, off the main thread.
    std::set<std::string> pickedRules;
    for (const SharedRule& rule : rules)
        if (rule->selection)
            pickedRules.insert(rule->id);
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
               toolObjects = std::move(toolObjects), ruleIDs = std::move(ruleIDs), done = std::move(done),
               pickedRules = std::move(pickedRules), facts = diskFacts()] {
        ReviewItemBuilder::Result result = builder.build(matches, tree);
        std::vector<std::string> paths;
        for (const ReviewItem& item : result.items)
            if (item.ruleID && pickedRules.contains(*item.ruleID))
                paths.push_back(item.path());
        PickedLooks looks = readPickedLooks(paths, facts);
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, result = std::move(result), toolObjects, ruleIDs, done, looks = std::move(looks)] {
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
                guard->takeLooks(looks);
                const ReviewList::AddResult listed = guard->list_.add(items);
                guard->listDidChange();
                guard->checkTools(items);
                std::set<std::string> adding = guard->adding_;
                for (const std::string& id : ruleIDs)
                    adding.erase(id);
                guard->setAdding(std::move(adding));
                if (done)
                    done(ReviewAddOutcome::of(result, listed));
            },
            Qt::QueuedConnection);
    });
}

void ReviewStore::remove(const std::vector<Uuid>& ids) {
    if (dropFromList(ids))
        listDidChange(&ids);
    dropChecks(ids);
}

LabelFacts ReviewStore::diskFacts() const {
    return LabelFacts{.types = nullptr,
                      .isDirectory = d_->c.isDirectory,
                      .footprintRules = nullptr,
                      .pickedLooks = nullptr};
}

void ReviewStore::keepRules(const std::vector<SharedRule>& rules) {
    bool changed = false;
    for (const SharedRule& rule : rules) {
        const auto [at, inserted] = rules_.try_emplace(rule->id, rule);
        if (inserted) {
            changed = true;
        } else if (!(at->second == rule)) {
            at->second = rule;
            changed = true;
        }
    }
    if (!changed)
        return;
    d_->touched.reset();
    emit rulesChanged();
}

bool ReviewStore::takeLooks(const PickedLooks& looks) {
    bool changed = false;
    for (const auto& [path, look] : looks) {
        const auto [at, inserted] = d_->looks.try_emplace(path, look);
        if (inserted) {
            changed = true;
        } else if (!(at->second == look)) {
            at->second = look;
            changed = true;
        }
    }
    if (changed)
        d_->touched.reset();
    return changed;
}

void ReviewStore::readLooks(const std::vector<ReviewItem>& items) {
    std::vector<std::string> paths;
    for (const ReviewItem& item : items)
        if (ItemLabel::readsDisk(item, rules_) && !d_->looks.contains(item.path()))
            paths.push_back(item.path());
    if (paths.empty())
        return;
    QPointer<ReviewStore> guard(this);
    d_->spawn([guard, paths = std::move(paths), facts = diskFacts()] {
        PickedLooks looks = readPickedLooks(paths, facts);
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, looks = std::move(looks)] {
                if (!guard || !guard->takeLooks(looks))
                    return;
                guard->presentationDidChange();
                emit guard->listChanged();
            },
            Qt::QueuedConnection);
    });
}

bool ReviewStore::dropFromList(const std::vector<Uuid>& ids) {
    // One pass for a whole group: item by item, each removal would walk the list again.
    const std::unordered_set<Uuid> leaving(ids.begin(), ids.end());
    return std::erase_if(list_.items, [&](const ReviewItem& item) { return leaving.contains(item.id); }) > 0;
}

void ReviewStore::checkTools(const std::vector<ReviewItem>& items) const {
    if (!d_->c.checkTool)
        return;
    for (const ReviewItem& item : items)
        if (item.runsToolCommand() && item.ruleID)
            d_->c.checkTool(item);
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
    // One pass and one announcement for a whole group, each id's first item as the list does it.
    std::unordered_set<Uuid> waiting(ids.begin(), ids.end());
    bool found = false;
    for (ReviewItem& item : list_.items) {
        if (waiting.empty())
            break;
        if (waiting.erase(item.id) > 0) {
            item.select(selected);
            found = true;
        }
    }
    if (found)
        listDidChange(&ids, true);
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
        return item.ruleID == ruleID && item.toolObject && item.toolObject->isSameObject(object);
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

void ReviewStore::listDidChange(const std::vector<Uuid>* touched, bool inPlace) {
    d_->sums.reset();
    d_->valuesOnly = d_->valuesOnly && touched && inPlace;
    if (touched && d_->touched)
        d_->touched->insert(touched->begin(), touched->end());
    else
        d_->touched.reset();
    const double now = d_->c.now();
    // Only the touched items can have come or gone: a tick in a long list stamps none of the rest.
    const std::optional<std::unordered_set<Uuid>> changed =
        touched ? std::optional(std::unordered_set<Uuid>(touched->begin(), touched->end())) : std::nullopt;
    if (changed) {
        std::unordered_set<Uuid> gone = *changed;
        for (const ReviewItem& item : list_.items)
            if (changed->contains(item.id)) {
                gone.erase(item.id);
                addedAt_.try_emplace(item.id, now);
            }
        for (const Uuid& id : gone)
            addedAt_.erase(id);
    } else {
        std::unordered_set<Uuid> listed;
        listed.reserve(list_.items.size());
        for (const ReviewItem& item : list_.items) {
            listed.insert(item.id);
            addedAt_.try_emplace(item.id, now);
        }
        if (addedAt_.size() > listed.size())
            std::erase_if(addedAt_, [&](const auto& entry) { return !listed.contains(entry.first); });
    }
    if (isRestored_ && d_->saver)
        d_->saver->save(list_.items, addedAt_, changed ? &*changed : nullptr);
    // Looks of paths no longer listed nor in the last run's results leave now and then.
    if (d_->looks.size() > 2 * (list_.items.size() + lastRun_.size()) + 64) {
        PickedLooks kept;
        for (const auto* items : {&list_.items, &lastRun_})
            for (const ReviewItem& item : *items)
                if (const auto look = d_->looks.find(item.path()); look != d_->looks.end())
                    kept.insert(*look);
        d_->looks = std::move(kept);
    }
    // Out of date before anyone hears of the change: a reader of the counts gets the new list.
    presentationDidChange();
    emit listChanged();
    checkDetailGroup();
}

void ReviewStore::checkDetailGroup() {
    if (!detailGroupID_)
        return;
    groupCount(); // brings the groups up to date
    if (!d_->shown.groupAt(*detailGroupID_))
        setDetailGroupID(std::nullopt);
}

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
    if (!isBusy() && refusedPolicyPass_) {
        const auto [policy, asOf] = *std::exchange(refusedPolicyPass_, std::nullopt);
        applyProjectPolicy(policy, asOf);
    }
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
        if (std::exchange(resultChanged_, false) && phaseValue().as<ReviewPhase::Finished>())
            setPhase({ReviewPhase::Editing{}});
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
    d_->spawn([guard, keeper = *d_->c.keeper, catalog = d_->catalog, pruner, facts = diskFacts()] {
        auto loaded = RestoredReview::load(keeper, catalog, pruner);
        std::vector<std::string> paths;
        if (loaded)
            for (const ReviewItem& item : loaded->items)
                if (item.ruleID)
                    if (const auto rule = catalog.cleanup.find(*item.ruleID);
                        rule != catalog.cleanup.end() && rule->second.selection)
                        paths.push_back(item.path());
        PickedLooks looks = readPickedLooks(paths, facts);
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, loaded = std::move(loaded), looks = std::move(looks)] {
                if (guard)
                    guard->mergeRestored(loaded, looks);
            },
            Qt::QueuedConnection);
    });
}

void ReviewStore::mergeRestored(const std::expected<RestoredReview, std::string>& loaded,
                                const PickedLooks& looks) {
    if (!loaded) {
        // Said in the tray before any clean, not only in the log: the same history records the moves.
        historyProblem_ = qs(loaded.error());
        if (!isNotSaved_)
            setNotSaved(true);
        else
            emit isNotSavedChanged();
    } else {
        // One shared copy per rule, however many items name it.
        std::set<std::string> named;
        std::vector<SharedRule> rules;
        for (const ReviewItem& item : loaded->items)
            if (item.ruleID && named.insert(*item.ruleID).second)
                if (const auto rule = d_->catalog.cleanup.find(*item.ruleID);
                    rule != d_->catalog.cleanup.end())
                    rules.emplace_back(rule->second);
        keepRules(rules);
        takeLooks(looks);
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
        checkTools(loaded->items);
    }
    for (auto& waiter : std::exchange(d_->restoreWaiters, {}))
        waiter();
    emit restored();
}

void ReviewStore::flush() {
    if (d_->saver)
        d_->saver->flush();
}

void ReviewStore::presentationDidChange() {
    d_->dirty = true;
    ++revision_;
    emit presentationChanged();
    // The rows follow whether or not anything reads the lists; one refresh for a burst of changes.
    if (d_->rowsPending)
        return;
    d_->rowsPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            d_->rowsPending = false;
            refreshPresentation();
        },
        Qt::QueuedConnection);
}

void ReviewStore::refreshPresentation() const {
    if (!d_->dirty)
        return;
    Private& d = *d_;
    d.dirty = false;
    const ReviewPresentation::Input input{.items = list_.items,
                                          .rules = rules_,
                                          .facts = d.labelFacts,
                                          .phase = phase_,
                                          .detailGroupID = detailGroupID_,
                                          .freeing = freeing_,
                                          .lastRun = lastRun_,
                                          .running = d.running,
                                          .previous = &d.shown,
                                          .touched = d.touched ? &*d.touched : nullptr,
                                          .valuesOnly = d.valuesOnly};
    // A tick changes one group's maps and rows where they are; anything else makes them anew.
    std::vector<std::size_t> changedEntries;
    const bool updated = d.shown.update(input, changedEntries);
    if (!updated)
        d.shown = ReviewPresentation(input);
    d.touched.emplace();
    d.valuesOnly = true;
    if (!updated)
        return d.entryRows->setRows(d.shown.entryRows);
    for (const std::size_t e : changedEntries)
        d.entryRows->setRow(e, d.shown.entryRows[e]);
}

const SharedGroups& ReviewStore::groupValues() const {
    refreshPresentation();
    return d_->shown.groups();
}

const std::vector<ResultRow>& ReviewStore::resultRowValues() const {
    refreshPresentation();
    return d_->shown.resultRows;
}

const ReviewMeterModel& ReviewStore::meter() const {
    refreshPresentation();
    return d_->shown.meter;
}

int ReviewStore::groupCount() const {
    return static_cast<int>(groupValues().size());
}
const ReviewStore::Sums& ReviewStore::sums() const {
    if (!d_->sums) {
        Sums sums{.totals = list_.totals(), .selectionFacts = ReviewSelectionFacts::of(list_.items)};
        for (const ReviewItem& item : list_.items)
            sums.totalBytes += item.bytes();
        d_->sums = std::move(sums);
    }
    return *d_->sums;
}

int ReviewStore::selectedCount() const {
    return static_cast<int>(sums().totals.selectedCount);
}
double ReviewStore::selectedBytes() const {
    return static_cast<double>(sums().totals.selectedBytes);
}
double ReviewStore::estimatedReclaim() const {
    return static_cast<double>(sums().totals.estimatedReclaim);
}
bool ReviewStore::mayFreeLess() const {
    return sums().totals.mayFreeLess;
}

double ReviewStore::totalBytes() const {
    return static_cast<double>(sums().totalBytes);
}

int ReviewStore::oneWaySelectedCount() const {
    return sums().selectionFacts.value(QStringLiteral("oneWayCount")).toInt();
}

QVariantMap ReviewStore::itemMap(const ReviewItem& item) const {
    QVariantMap map;
    map["id"] = qs(item.id.text());
    map["path"] = qs(item.path());
    putLabel(map, ItemLabel::of(item, rules_, d_->labelFacts));
    map["bytes"] = static_cast<double>(item.bytes());
    map["isSelected"] = item.isSelected;
    map["canBeSelected"] = item.canBeSelected();
    map["safety"] = qs(std::string(name(safetyOf(item))));
    map["groupID"] = qs(ReviewGroup::groupID(item, rules_));
    map["action"] = qs(std::string(name(item.action)));
    map["ruleID"] = item.ruleID ? qs(*item.ruleID) : QString();
    // Rows tell their items apart by name; the tooltip says where the item lies.
    map["name"] = qs(item.toolObject ? item.toolObject->name : std::string(nameOf(item.url.path)));
    map["parentPath"] = qs(std::string(parentOf(item.url.path)));
    return map;
}

QVariantMap ReviewStore::selectionFacts() const {
    return sums().selectionFacts;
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
    return d_->shown.groupMaps;
}

QVariantList ReviewStore::entries() const {
    refreshPresentation();
    return d_->shown.entryMaps;
}

RowListModel* ReviewStore::entryRows() const {
    return d_->entryRows;
}

QVariantList ReviewStore::resultRows() const {
    refreshPresentation();
    return d_->shown.resultMaps;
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
    // The tools that did the run's one-way work, each once in order: the tools label names a lone one.
    QStringList tools;
    for (const ReviewItem& item : lastRun_)
        if (item.action == RuleAction::toolCommand && item.ruleID)
            if (const auto tool = toolName(*item.ruleID); tool && !tools.contains(qs(*tool)))
                tools.push_back(qs(*tool));
    map["tools"] = tools;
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

QString ReviewStore::keptSinceText() const {
    if (!keptSince_)
        return {};
    return Texts::filled("Kept from %@", QLocale().toString(keptSinceTime().toLocalTime(), u"dddd d MMM"));
}

void ReviewStore::remove(const QStringList& ids) {
    remove(parseIDs(ids));
}

const ReviewGroup* ReviewStore::shownGroup(const QString& groupID) const {
    refreshPresentation();
    const auto found = d_->shown.groupAt(groupID.toStdString());
    return found ? &d_->shown.groups()[*found] : nullptr;
}

void ReviewStore::removeGroup(const QString& groupID) {
    if (const ReviewGroup* group = shownGroup(groupID))
        remove(std::vector<Uuid>(group->itemIDs));
}

void ReviewStore::setSelected(bool selected, const QStringList& ids) {
    setSelected(selected, parseIDs(ids));
}

void ReviewStore::selectGroup(const QString& groupID, bool selected) {
    if (const ReviewGroup* group = shownGroup(groupID))
        setSelected(selected, std::vector<Uuid>(group->itemIDs));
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
    if (const ReviewGroup* group = shownGroup(groupID))
        reviewAgain(std::vector<Uuid>(group->itemIDs), {});
}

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
    if (isTrayOpen_)
        resultChanged_ = true;
    else
        setPhase({ReviewPhase::Editing{}});
}

void ReviewStore::done() {
    resultChanged_ = false;
    setPhase({ReviewPhase::Editing{}});
    if (list_.items.empty())
        setTrayOpen(false);
}

std::vector<const ReviewItem*> ReviewStore::itemsOfGroup(const QString& groupID) const {
    std::vector<const ReviewItem*> out;
    const ReviewGroup* group = shownGroup(groupID);
    if (!group)
        return out;
    const std::vector<Uuid>& wanted = group->itemIDs;
    // Most groups hold an item or a few: comparing with each is cheaper than hashing every item of
    // the list, and the walk ends with the group's last item.
    if (wanted.size() <= 8) {
        for (const ReviewItem& item : list_.items)
            if (std::ranges::find(wanted, item.id) != wanted.end()) {
                out.push_back(&item);
                if (out.size() == wanted.size())
                    break;
            }
        return out;
    }
    const std::unordered_set<Uuid> ids(wanted.begin(), wanted.end());
    for (const ReviewItem& item : list_.items)
        if (ids.contains(item.id))
            out.push_back(&item);
    return out;
}

QVariantList ReviewStore::groupItems(const QString& groupID) const {
    QVariantList out;
    for (const ReviewItem* item : itemsOfGroup(groupID))
        out.push_back(itemMap(*item));
    return out;
}

QVariantMap ReviewStore::group(const QString& groupID) const {
    refreshPresentation();
    const auto found = d_->shown.groupAt(groupID.toStdString());
    // Read without detaching: a list a reader still holds would otherwise be copied whole.
    return found ? d_->shown.groupMaps.at(static_cast<qsizetype>(*found)).toMap() : QVariantMap{};
}

QVariantMap ReviewStore::detailInfo(const QString& groupID) const {
    QVariantMap map;
    const ReviewGroup* shown = shownGroup(groupID);
    if (!shown)
        return map;
    const ReviewGroup& group = *shown;
    const std::vector<const ReviewItem*> items = itemsOfGroup(groupID);
    const ReviewDetailInfo info =
        ReviewDetailInfo::make(group, items, d_->catalog.cleanup, d_->catalog.footprint);
    map["safety"] = qs(std::string(name(info.safety)));
    map["command"] = info.command ? qs(*info.command) : QString();
    // Rule texts are looked up like every shown text, so those that name the other platform read
    // as they should here.
    map["impact"] = info.impact ? impactText(*info.impact, info.toolContext) : QString();
    QStringList evidence;
    for (const std::string& text : info.evidence)
        evidence.push_back(Texts::text(text.c_str()));
    map["evidence"] = evidence;
    map["comesBack"] = info.comesBack ? QVariant(*info.comesBack) : QVariant();
    map["source"] = qs(info.source.rawValue);
    map["sourceName"] = info.sourceName();
    map["confidenceText"] = info.confidenceText();
    map["isPicked"] = info.isPicked;
    if (info.command && !items.empty() && items.front()->ruleID) {
        const ReviewItem& first = *items.front();
        const ToolLine line = toolLineOf(first);
        QVariantMap tool;
        tool["command"] = qs(*info.command);
        tool["ruleID"] = qs(line.ruleID);
        tool["folder"] = qs(line.folder);
        QVariantMap object;
        if (first.toolObject) {
            object["kind"] = qs(std::string(name(first.toolObject->kind)));
            object["id"] = qs(first.toolObject->id);
            object["name"] = qs(first.toolObject->name);
            if (first.toolObject->context)
                object["context"] = qs(*first.toolObject->context);
            QVariantMap facts;
            for (const auto& [key, value] : first.toolObject->facts)
                facts[qs(key)] = qs(value);
            object["facts"] = facts;
        }
        tool["object"] = object;
        map["toolLine"] = tool;
    }
    return map;
}

QString ReviewStore::itemsText(int count) {
    return Texts::counted("%lld items", count);
}

void ReviewStore::refreshRunning() {
    // The process table is read on a helper, one reading at a time: the tray asks every two
    // seconds while it shows.
    if (d_->readingRunning)
        return;
    d_->readingRunning = true;
    QPointer<ReviewStore> guard(this);
    d_->spawn([guard, read = d_->c.runningApps] {
        std::vector<RunningApplication> running = read();
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, running = std::move(running)]() mutable {
                if (!guard)
                    return;
                guard->d_->readingRunning = false;
                guard->setRunning(std::move(running));
            },
            Qt::QueuedConnection);
    });
}

QString ReviewStore::reasonTitle(const QString& code) const {
    const auto parsed = parse<CleanupReason::Code>(code.toStdString());
    return parsed ? Texts::text(std::string(kelvarin::reasonTitle(*parsed)).c_str()) : QString();
}

} // namespace kelvarin

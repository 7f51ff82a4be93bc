/*
 * Builds the store around its collaborators, putting defaults in place of several the caller left
 * out, and changes the tray's states through setters. A setter of a shown state emits its signal
 * only when the value differs; those for the phase, the detail group and the tool deletion also
 * mark the presentation as changed. Leaving a busy phase lets through a policy pass held back
 * meanwhile, and closing the tray clears the notes and the detail group. Results of background
 * saves come back through the event loop, and the destructor ends the threads before the members
 * go.
 */
#include "Features/Review/ReviewStore.h"

#include "Features/Review/ReviewStorePrivate.h"

#include "Cleanup/AllocatedTally.h"
#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/ReviewPruner.h"
#include "Features/Resources/FileTexts.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/ToolChecks.h"
#include "Features/Review/ToolCommandBridge.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/FolderMoveProbe.h"
#include "FileSystemPrimitives/OpenFiles.h"
#include "Rules/RuleSet.h"

#include <QJSEngine>
#include <QMetaObject>
#include <QPointer>

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <utility>

// The Review store made and shared, and the states of the tray it holds. The list, the saved
// list, the checks, the clean run and what the views read are in the ReviewStore*.cpp beside it.
namespace kelvarin {

using namespace ReviewStoreHelpers;

namespace {

// Moves the Unix time of the system clock to the 2001 epoch the store's Clock uses: Unix second
// 978307200 becomes 0.
double systemNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count() - 978307200.0;
}

// Gives nothing both when the read fails and when it finds nothing to measure. Otherwise the
// result is a copy of the item with a fresh identity, change time and cloud state, and it keeps
// the old selection.
std::optional<ReviewItem> measureAgain(const ReviewItem& item) {
    const auto read = AllocatedTally::measure(FileIdentityReader{}, item.path());
    if (!read || !*read)
        return std::nullopt;
    const ItemMeasurement& measured = (*read)->measurement;
    ReviewItem fields = item;
    // Sizes read by the scan describe what was there then: once the item is another file, or
    // another size, what is there now is reported (a folder replaced by a link is the link), in the
    // measure it was added with, the space it takes.
    const bool sameFile = measured.identity.isSameFile(item.fileIdentity);
    if (!sameFile || measured.identity.size != item.size()) {
        // The estimate follows the new size only if it covered the whole item before: 4096 of 4096
        // bytes becomes 8192 of 8192 when the same file grew. With hard links, a partial estimate
        // or another file in its place, the old figure proves nothing about the new one, so the
        // estimate is dropped.
        const bool wholeReclaim = sameFile && !measured.hasHardLinks && item.estimatedReclaim &&
                                  item.estimatedReclaim == item.allocatedSize;
        fields.allocatedSize = (*read)->allocated;
        fields.estimatedReclaim = wholeReclaim ? std::optional((*read)->allocated) : std::nullopt;
    }
    fields.fileIdentity = measured.identity;
    fields.changeTime = measured.changeTime;
    fields.cloudState = measured.cloudState;
    return ReviewItem::make(std::move(fields), item.isSelected);
}

bool runningForPreviews() {
    // getenv gives null for an unset variable, so the pointer is tested before a string_view is
    // made of it.
    const char* value = std::getenv("XCODE_RUNNING_FOR_PREVIEWS");
    return value && std::string_view(value) == "1";
}

} // namespace

std::string ReviewPhase::name() const {
    // Indexed by the variant's alternative, so the order here must match that of
    // ReviewPhase::value: Running is alternative 2 and gives "running". A new case needs its name
    // at the same place.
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
    // A reference, so the defaults below land in the stored collaborators. Their order matters:
    // the clock, home folder and history must be set before the default cleanup is built from
    // them, and the home folder before the rule catalog.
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
                                      // The function is copied out under the lock and called after
                                      // the lock is released, so a slow check does not block
                                      // whoever replaces it. Reading it on each call lets a
                                      // replacement take effect in a cleanup that was already
                                      // built.
                                      std::function<bool(const AbsentApp&)> isInstalled;
                                      {
                                          std::lock_guard lock(check->lock);
                                          isInstalled = check->isInstalled;
                                      }
                                      return isInstalled(app);
                                  });
    d_->catalog = ReviewRuleCatalog::fromRuleSet(RuleSet::builtInWithPlaces(c.home, std::nullopt));
    // Without a keeper no saver exists, so code that uses the saver must allow for null.
    if (c.keeper)
        d_->saver = std::make_unique<ReviewSaver>(
            c.keeper->write,
            [guard = QPointer<ReviewStore>(this)](bool ok) {
                if (guard)
                    guard->setNotSaved(!ok);
            },
            [guard = QPointer<ReviewStore>(this)](std::function<void()> work) {
                // Queued on the store, the work runs on the store's thread, and Qt drops it if the
                // store is destroyed first.
                if (guard)
                    QMetaObject::invokeMethod(guard.data(), std::move(work), Qt::QueuedConnection);
            },
            c.now, c.keeper->update);
}

ReviewStore::~ReviewStore() {
    // Joining a thread that was never started throws, hence the test. The stop request comes
    // before the join, so that a run that heeds it can end early instead of being waited out.
    if (d_->worker.joinable()) {
        d_->worker.request_stop();
        d_->worker.join();
    }
    d_->helpers.clear(); // joins
    // The saver's destructor waits for a write under way. Doing that here, while the store is
    // still whole, matters because d_ is declared first and would otherwise be destroyed after the
    // list and the other members.
    d_->saver.reset();
}

ReviewStore& ReviewStore::shared() {
    // A static local is initialized once even when several threads ask first, and the others wait
    // until the store is made.
    static ReviewStore* const store = [] {
        Collaborators c;
        c.history = HistoryProvider::shared();
        c.queue = &HistoryQueue::shared();
        c.checkTool = [](const ReviewItem& item) {
            const ToolLine line = toolLineOf(item);
            ToolChecks::shared().check(line.ruleID, line.folder, item.toolObject);
        };
        // One look per disk for each batch of items, in the Trash its folders would go to; none on
        // the local disks whose folders always move, so their Trash is never touched for it.
        c.foldersThatCannotMove = [](const std::vector<std::string>& paths) {
            FolderMoveProbe probe(TrashEnvironment::current());
            return foldersThatCannotMove(paths, [&](const std::string& path) { return probe.verdict(path); });
        };
        // Previews get no keeper, so they do not write to the user's saved list. The keeper is
        // made before c is moved into the store, as it needs the history.
        if (!runningForPreviews())
            c.keeper = keeperOver(c.history);
        auto* made = new ReviewStore(std::move(c));
        // The shared store is never destroyed: its helper threads are settled as the program exits.
        std::atexit([] { shared().d_->helpers.settle(); });
        return made;
    }();
    return *store;
}

std::set<std::string> ReviewStore::foldersThatCannotMove(const std::vector<std::string>& paths,
                                                         const FolderVerdict& verdict) {
    std::set<std::string> stuck;
    // Only a clear cannotMove puts a path in the result; with any other verdict the path is left
    // out and counts as movable.
    for (const std::string& path : paths)
        if (!takesExclusiveRenamesByKind(path) && verdict(path) == FolderMoveVerdict::cannotMove)
            stuck.insert(path);
    return stuck;
}

ReviewStore* ReviewStore::create(QQmlEngine*, QJSEngine*) {
    ReviewStore* store = &shared();
    // The QML engine would otherwise take ownership of the singleton and delete it on shutdown,
    // while C++ code still holds the same store through shared().
    QJSEngine::setObjectOwnership(store, QJSEngine::CppOwnership);
    return store;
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
    // Asks the phase just stored, since the argument was moved from. A step from Checking to
    // Running, or from 3 to 4 of 10 done, is still busy and leaves the pass waiting.
    if (!isBusy() && refusedPolicyPass_) {
        // The held pass is cleared before it is applied, so a phase change caused by applying it
        // cannot run it a second time.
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
    // Runs on every call with false, even when the tray was closed already; the setters below stay
    // silent if there is nothing to clear.
    if (!open) {
        // A finished result marked as out of date stays until the tray closes, then gives way to
        // editing. The flag is cleared in any phase, so it cannot carry over to the result of a
        // later run.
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

void ReviewStore::setDetailGroupIDText(const QString& key) {
    // An empty key means no group. Other keys are turned back into the id they encode, because the
    // store compares ids and not keys.
    setDetailGroupID(key.isEmpty() ? std::nullopt : pathOfKey(key));
}

} // namespace kelvarin

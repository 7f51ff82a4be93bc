/*
 * Turns the selected scan session's tree into the rows of large files for the views, keeps the
 * user's filter, checks and selection, and sends the checked files to Review. A refresh builds a
 * report on a background thread, applyReport takes it if nothing has overtaken it, loadMetadata
 * then fetches facts in batches, and deriveRows joins report, facts, filter and Review state into
 * rows. State is changed on the model's own thread; tasks work on captured copies and post their
 * results back. The generation counter voids late reports and facts, and folderChoices_ does the
 * same for late folder answers. Switching sessions clears what belonged to the previous one before
 * anything is built for the next.
 */
#include "Features/LargeFiles/LargeFilesModel.h"
#include "FileSystemPrimitives/PathComponents.h"

#include "Features/Resources/FileTexts.h"
#include "Features/Resources/HandOver.h"
#include "Features/Resources/MimeFileTypes.h"
#include "Features/Resources/UserDefaults.h"
#include "Features/Settings/StoredValues.h"
#include "FileSystemPrimitives/ThreadStart.h"

#include <QPointer>

#include <algorithm>

namespace kelvarin {

namespace {

// Each merged batch copies the fact map and may derive the rows again, so a smaller number shows
// facts sooner but costs more passes over the rows.
constexpr std::size_t kMetadataBatch = 64;

// A missing setting gives an empty list, the same as a stored list with no folders.
std::vector<std::string> readExcluded(const QSettings& defaults) {
    std::vector<std::string> folders;
    if (const auto stored = UserDefaults::stringArray(defaults, SettingsKeys::largeFilesExcludedFolders)) {
        for (const QString& folder : *stored)
            folders.push_back(storedBytes(folder));
    }
    return folders;
}

// A folder whose bytes are not UTF-8 cannot be kept in the JSON defaults; it stays for this run.
void writeExcluded(QSettings& defaults, const std::vector<std::string>& folders) {
    QStringList stored;
    for (const std::string& folder : folders) {
        if (const auto text = storableText(folder))
            stored.push_back(*text);
    }
    defaults.setValue(SettingsKeys::largeFilesExcludedFolders, stored);
}

// Bytes that are not valid UTF-8 become replacement characters, so a path that went through here
// is for display and cannot be relied on to find the file again.
QString modelText(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// These are the two parts of the filter that decide which files loadMetadata reads facts for. A
// change elsewhere, such as in the chips, needs no new reading.
bool sameScopeAndExclusions(const LargeFilesFilter& a, const LargeFilesFilter& b) {
    return a.scope == b.scope && a.excluded == b.excluded;
}

} // namespace

LargeFilesModel::LargeFilesModel(ScanSessions& sessions, LargeFilesReview* review, QSettings& defaults,
                                 Dependencies dependencies, QObject* parent)
    : QObject(parent), sessions_(sessions), review_(review), defaults_(defaults),
      deps_(std::move(dependencies)), rowList_(new LargeFilesRowList(this)) {
    if (!deps_.types)
        deps_.types = std::make_shared<MimeFileTypes>();
    filter_ = deps_.standard();
    // Records the session present at construction, so the first followSelection does not take it
    // for a switch and clear the state.
    followed_ = sessions_.selected();

    // The stored folders go in through setFilter, so the threshold is clamped here as well. No
    // report exists yet, so the row pass this causes gives an empty list.
    LargeFilesFilter stored = filter_;
    stored.excluded = readExcluded(defaults_);
    setFilter(std::move(stored));

    // The handler stays in the sessions object's list after this model is gone; the guarded
    // pointer then turns it into a no-op.
    QPointer<LargeFilesModel> self(this);
    sessions_.selectHandlers.push_back([self] {
        if (self)
            self->followSelection();
    });
    // followSelection comes first so that the signals and the row pass after it no longer see the
    // previous session's report. If the select handler has already followed this session, that
    // call returns at once.
    connect(&sessions_, &ScanSessions::selectedChanged, this, [this] {
        followSelection();
        watchSelected();
        Q_EMIT sessionChanged();
        Q_EMIT screenStateChanged();
        deriveRows();
        requestRefresh();
    });
    watchSelected();
    if (review_)
        review_->watch(this, [this] { deriveRows(); });
    // A check changes no row, so the row list gets the new set directly instead of a full
    // deriveRows. The picked count and bytes depend on both checks and rows, hence the second
    // connection below.
    connect(this, &LargeFilesModel::checkedChanged, this, [this] {
        rowList_->setChecked(checked_);
        Q_EMIT pickedChanged();
    });
    connect(this, &LargeFilesModel::rowsChanged, this, &LargeFilesModel::pickedChanged);
    deriveRows();
}

// Stops are requested from all tasks before the first thread object is destroyed, so they wind
// down side by side rather than one after another.
LargeFilesModel::~LargeFilesModel() {
    for (auto& [task, thread] : tasks_)
        thread.request_stop();
    tasks_.clear();
}

// The body runs on the new thread and must post whatever it wants to change in the model. The
// returned number is the key in tasks_, where the thread stays until retire runs on the model's
// thread, so a finished task is never joined from within itself.
template <class Body> LargeFilesModel::Task LargeFilesModel::launch(const char* name, Body body) {
    const Task task = nextTask_++;
    tasks_.emplace(task, startThread(name, ThreadPriority::background,
                                     [this, task, body = std::move(body)](std::stop_token stop) mutable {
                                         body(stop);
                                         // Queued on the model: dropped with it when it goes first.
                                         QMetaObject::invokeMethod(
                                             this, [this, task] { retire(task); }, Qt::QueuedConnection);
                                     }));
    return task;
}

// The thread queues this call as its last step, so the join is short. metadataTask_ is cleared
// only when it still names this task, since a newer reading may have taken its place.
void LargeFilesModel::retire(Task task) {
    if (auto done = tasks_.find(task); done != tasks_.end()) {
        done->second.join();
        tasks_.erase(done);
    }
    if (metadataTask_ == task)
        metadataTask_.reset();
}

// Asks without waiting: the thread stays in tasks_ until it retires. A batch it has already posted
// can still arrive and is merged if the generation has not moved on.
void LargeFilesModel::stopMetadata() {
    if (!metadataTask_)
        return;
    if (auto running = tasks_.find(*metadataTask_); running != tasks_.end())
        running->second.request_stop();
    metadataTask_.reset();
}

// Identifies one state of one session's tree. Scanning again or a new revision gives a different
// value, which is how a report is found to be out of date. The address alone could be reused, so
// isCurrent also checks followed_.
LargeFilesModel::Shown LargeFilesModel::idOf(const ScanSession& session) {
    return {&session, session.scanCount(), session.revision()};
}

// The old connections go first, even when no session is selected; otherwise a session no longer
// shown would keep triggering refreshes and row passes here.
void LargeFilesModel::watchSelected() {
    for (auto& connection : sessionConnections_)
        disconnect(connection);
    ScanSession* session = sessions_.selectedSession();
    if (!session)
        return;
    sessionConnections_[0] =
        connect(session, &ScanSession::revisionChanged, this, &LargeFilesModel::requestRefresh);
    sessionConnections_[1] =
        connect(session, &ScanSession::phaseChanged, this, &LargeFilesModel::screenStateChanged);
    // The ignored folders and the connected state change which rows show and how.
    sessionConnections_[2] =
        connect(session, &ScanSession::policyChanged, this, &LargeFilesModel::deriveRows);
    sessionConnections_[3] =
        connect(session, &ScanSession::disconnectedChanged, this, &LargeFilesModel::deriveRows);
}

// ---- Observed values ----

void LargeFilesModel::setFilter(LargeFilesFilter filter) {
    // Clamping comes before the comparison, so asking for less than the smallest threshold while
    // already at it counts as no change and starts no build.
    filter.threshold = std::max(filter.threshold, LargeFilesFilter::smallestThreshold);
    LargeFilesFilter old = filter_;
    // A place chosen now outranks a folder still being resolved.
    if (filter.scope != filter_.scope)
        ++folderChoices_;
    if (filter != filter_) {
        filter_ = std::move(filter);
        Q_EMIT filterChanged();
        Q_EMIT screenStateChanged();
        deriveRows();
    }
    // Runs for an unchanged filter too, where each comparison finds both sides equal and nothing
    // happens.
    reactToFilter(old);
}

// Picks the cheapest sufficient reaction. A new threshold needs a new report, because a report is
// built for one threshold. A new scope or exclusion list keeps the report but may bring in files
// without facts. Anything else was settled by the row pass in setFilter. Facts are not loaded here
// for a new threshold, since the refresh does that itself.
void LargeFilesModel::reactToFilter(const LargeFilesFilter& old) {
    if (filter_.excluded != old.excluded)
        writeExcluded(defaults_, filter_.excluded);
    if (filter_.threshold == old.threshold) {
        if (!sameScopeAndExclusions(filter_, old))
            loadMetadata();
        return;
    }
    // A separate refresh on the main thread; the old report stays until the new one is applied.
    QMetaObject::invokeMethod(
        this, [this] { runRefresh(false); }, Qt::QueuedConnection);
}

void LargeFilesModel::setRefusedFolder(std::optional<std::string> folder) {
    if (folder == refusedFolder_)
        return;
    refusedFolder_ = std::move(folder);
    Q_EMIT refusedFolderChanged();
}

void LargeFilesModel::setSelection(std::optional<std::string> path) {
    if (path == selection_)
        return;
    selection_ = std::move(path);
    Q_EMIT selectionChanged();
    Q_EMIT selectedRowChanged();
}

// Clears the refused count even when the set is the same, so any action on the checks dismisses
// the message. A caller that wants to show a count must set it after this call, as finishSend
// does.
void LargeFilesModel::setChecked(std::set<std::string> checked) {
    if (checked != checked_) {
        checked_ = std::move(checked);
        Q_EMIT checkedChanged();
    }
    setLastRejected(0);
}

void LargeFilesModel::setLastRejected(int count) {
    if (count == lastRejected_)
        return;
    lastRejected_ = count;
    Q_EMIT lastRejectedChanged();
}

void LargeFilesModel::setAdding(bool adding) {
    if (adding == isAdding_)
        return;
    isAdding_ = adding;
    Q_EMIT isAddingChanged();
}

void LargeFilesModel::setReport(std::shared_ptr<const LargeFilesReport> report) {
    // Reports are compared by content, so a rebuild with the same result replaces the pointer
    // without signals or a new row pass.
    const bool same = report == report_ || (report && report_ && *report == *report_);
    report_ = std::move(report);
    if (same)
        return;
    Q_EMIT reportChanged();
    Q_EMIT screenStateChanged();
    deriveRows();
}

// Holds the tree state last dealt with, which is also recorded for a session without a result. A
// value here therefore does not mean that there is a report.
void LargeFilesModel::setShown(std::optional<Shown> shown) {
    if (shown == shown_)
        return;
    shown_ = shown;
    Q_EMIT screenStateChanged();
}

void LargeFilesModel::setMetadata(std::unordered_map<std::string, LargeFileMetadata> metadata) {
    if (metadata == metadata_)
        return;
    metadata_ = std::move(metadata);
    Q_EMIT metadataChanged();
    deriveRows();
}

// ---- Following the shown scan ----

void LargeFilesModel::setRunning(bool running) {
    if (running == running_)
        return;
    running_ = running;
    Q_EMIT runningChanged();
    // Switching off ends the reading of facts. A report build already under way runs on and may
    // still be applied.
    if (!running_) {
        stopMetadata();
        return;
    }
    // What the watches hear reaches no tree by itself: what changed below the home since the
    // section last read it (all of it where they cannot tell) is read again before the report.
    const std::shared_ptr<ScanSession> session = sessions_.selected();
    const std::string home = scopeHome();
    // The flag keeps a second reading from starting when the section is left and entered again
    // before the first has finished.
    if (deps_.watches && session && session->result() && !home.empty() && !readingHome_) {
        readingHome_ = true;
        const int scans = session->scanCount();
        launch("LargeFiles.heard", [this, watches = deps_.watches, home, since = heard_.since(*session),
                                    weak = std::weak_ptr(session), scans](std::stop_token stop) {
            HeardChanges::Reading reading = HeardChanges::read(watches, {home}, since);
            // These tasks are stopped only by the destructor, so returning with readingHome_ still
            // set blocks no later refresh.
            if (stop.stop_requested())
                return;
            postHandedOver(this, [this, weak, scans, reading = std::move(reading)] {
                // Each way out after the hand-over ends here; if one did not, readingHome_ would
                // stay set and runRefresh would keep turning back. The mark moves forward only
                // when the changes reached the tree of the same scan. After a failed update or a
                // new scan it stays, and the same changes are read again next time.
                const auto finish = [self = QPointer(this), weak, scans, mark = reading.mark](bool read) {
                    if (!self)
                        return;
                    if (const auto session = weak.lock(); session && read && session->scanCount() == scans)
                        self->heard_.readThrough(*session, mark);
                    self->readingHome_ = false;
                    self->requestRefresh();
                };
                const auto session = weak.lock();
                // With no changes there is nothing to apply, and the reading counts as done if the
                // session still exists.
                if (!session || reading.changes.isEmpty())
                    return finish(session != nullptr);
                session->update(reading.changes, ScanSession::UpdateKind::change, {},
                                [finish](std::optional<ScanUpdate> applied) { finish(applied.has_value()); });
            });
        });
    }
    // While the home is being read this request turns back in runRefresh without building; the
    // real one comes from finish. With no reading under way it starts the refresh directly.
    requestRefresh();
}

// Empty when no session is selected, so callers that need a real folder must test for it.
std::string LargeFilesModel::scopeHome() const {
    const auto& selected = sessions_.selected();
    return selected ? LargeFilesReport::homeInScan(selected->rules()) : std::string();
}

// The new generation makes reports and fact batches still on their way fail their check on
// arrival, so they cannot refill what is cleared here.
void LargeFilesModel::reset() {
    ++generation_;
    stopMetadata();
    setReport(nullptr);
    setMetadata({});
    setShown(std::nullopt);
}

// Fits a scope to the session now selected. Home is kept only on the startup session, and a folder
// only if the selected root covers it. With /data/films chosen and a session rooted at /mnt/usb
// selected, covers fails and the scope becomes the whole disk.
LargeFilesFilter::Scope LargeFilesModel::fittedScope(const LargeFilesFilter::Scope& scope) const {
    using Kind = LargeFilesFilter::Scope::Kind;
    const auto& selected = sessions_.selected();
    switch (scope.kind) {
    case Kind::home:
        return selected == sessions_.startup() ? scope : LargeFilesFilter::Scope::disk();
    case Kind::disk:
        return scope;
    case Kind::folder: {
        // The folder was stored resolved: a text test against the root and the mount table, so a
        // change of disk never waits on the file system.
        ScopeCoverage coverage = sessions_.coverage();
        // Changes the resolver of this local copy only; chooseFolder and useFolder go on resolving
        // through the session's own coverage.
        coverage.resolve = [](std::string_view path) { return std::optional<std::string>(path); };
        return selected && coverage.covers(scope.folder, selected->rootPath())
                   ? scope
                   : LargeFilesFilter::Scope::disk();
    }
    }
    return scope;
}

void LargeFilesModel::followSelection() {
    const std::shared_ptr<ScanSession>& selected = sessions_.selected();
    // An expired pointer locks to null and would equal an empty selection. The second test makes
    // that case clear the state instead of keeping the report of a session that is gone.
    if (followed_.lock() == selected && !followed_.expired())
        return;
    followed_ = selected;
    reset();
    setRefusedFolder(std::nullopt);
    setChecked({});
    setSelection(std::nullopt);
    // The scope is fitted after the reset, so the row pass in setFilter finds no report of the old
    // session. The changed scope also voids a folder choice still being resolved.
    const LargeFilesFilter::Scope scope = fittedScope(filter_.scope);
    if (scope != filter_.scope) {
        LargeFilesFilter changed = filter_;
        changed.scope = scope;
        setFilter(std::move(changed));
    }
}

// Serial: a change during a refresh gives exactly one more refresh after it.
void LargeFilesModel::requestRefresh() {
    // begin claims the one serial slot. Each path through runRefresh(true) has to reach
    // finishRefresh, or later requests would find the slot taken for good.
    if (running_ && refreshes_.begin())
        runRefresh(true);
}

// Runs outside the serial slot and also while the section is not running. If it overlaps a serial
// build, the generation decides which result is applied.
void LargeFilesModel::refresh() {
    runRefresh(false);
}

void LargeFilesModel::finishRefresh(bool serial) {
    if (serial && refreshes_.end())
        requestRefresh();
}

void LargeFilesModel::runRefresh(bool serial) {
    // A report built now would be made from a tree that is about to change. The end of the home
    // reading requests a refresh again.
    if (readingHome_) {
        finishRefresh(serial);
        return;
    }
    followSelection();
    const std::shared_ptr<ScanSession> session = sessions_.selected();
    if (!session) {
        finishRefresh(serial);
        return;
    }
    const Shown id = idOf(*session);
    // The same tree state and threshold need no build, just facts for files that lack them. A
    // threshold moved from 100 to 500 and back to 100 before the queued refresh runs ends here.
    if (shown_ == id && isCurrent() && session->result()) {
        loadMetadata();
        finishRefresh(serial);
        return;
    }
    // From here on, earlier builds and fact batches are void. Facts dropped this way are still
    // missing from metadata_, so the loadMetadata after the report reads them again.
    const std::uint64_t generation = ++generation_;
    if (!session->result()) {
        // Without a result there is nothing to list, so the checks go too, and recording the id
        // marks this state as dealt with.
        reset();
        setChecked({});
        setShown(id);
        finishRefresh(serial);
        return;
    }
    // Copies for the build: the tree shares its fragments, so this costs no node copy.
    launch("LargeFiles.report",
           [this, tree = session->result()->tree, rules = session->rules(), context = session->matchContext(),
            threshold = filter_.threshold, places = deps_.places, types = deps_.types,
            weak = std::weak_ptr<ScanSession>(session), generation, id, serial](std::stop_token stop) {
               // Runs on the task's thread with captured values only. places is called here as
               // well, so it must be usable away from the model's thread.
               LargeFilesReport report =
                   LargeFilesReport::build(tree, rules, context, threshold, places(rules), *types);
               if (stop.stop_requested())
                   return;
               postHandedOver(this,
                              [this, report = std::move(report), weak, generation, id, serial]() mutable {
                                  // The refresh is finished even if the session has gone or the
                                  // report is turned down, since the serial slot must be given
                                  // back either way.
                                  if (auto session = weak.lock())
                                      applyReport(std::move(report), generation, session, id);
                                  finishRefresh(serial);
                              });
           });
}

// Takes a report only if no newer refresh began, the session is still followed, its tree is still
// the one that was built from, and the threshold still holds.
void LargeFilesModel::applyReport(LargeFilesReport report, std::uint64_t generation,
                                  const std::shared_ptr<ScanSession>& session, Shown id) {
    // A threshold set back before the build ended leaves the shown report current: the build is
    // for a threshold nobody asked for any more.
    if (generation != generation_ || followed_.lock() != session || idOf(*session) != id ||
        report.threshold != filter_.threshold)
        return;
    // Facts, checks and selection belong to one tree state. Going from revision 7 to 8 drops them,
    // while a new threshold at revision 7 keeps them, so changing the size limit does not lose the
    // user's checks.
    if (shown_ != id) {
        setMetadata({});
        setChecked({});
        setSelection(std::nullopt);
    }
    setReport(std::make_shared<const LargeFilesReport>(std::move(report)));
    setShown(id);
    loadMetadata();
}

// Compares with the live session, so the answer turns false the moment the tree's revision moves,
// before any new report is ready. Sending to Review relies on this to refuse stale rows.
bool LargeFilesModel::isCurrent() const {
    const std::shared_ptr<ScanSession> followed = followed_.lock();
    if (!followed || followed != sessions_.selected() || !shown_)
        return false;
    return *shown_ == idOf(*followed) && report_ && report_->threshold == filter_.threshold;
}

// A running or failed scan outranks a report that is still held. While a report for a new
// threshold is being built the state is building, or idle if the session is idle. Empty refers to
// the whole report, so a filter that hides all rows still counts as ready.
LargeFilesModel::ScreenState LargeFilesModel::screenState() const {
    const ScanSession* session = sessions_.selectedSession();
    const auto phase = session ? session->phase() : ScanSession::Phase::idle;
    if (phase == ScanSession::Phase::scanning)
        return ScreenState::scanning;
    if (phase == ScanSession::Phase::failed)
        return ScreenState::failed;
    if (report_ && isCurrent())
        return report_->files.empty() ? ScreenState::empty : ScreenState::ready;
    return phase == ScanSession::Phase::idle ? ScreenState::idle : ScreenState::building;
}

// ---- File facts ----

void LargeFilesModel::loadMetadata() {
    if (!report_)
        return;
    const std::string home = scopeHome();
    std::vector<std::string> paths;
    // Skips files whose facts are known and files the filter leaves out. If the scope widens
    // later, reactToFilter calls this again and only the missing ones are read.
    for (const LargeFile& file : report_->files) {
        if (!filter_.isExcluded(file.path) && !metadata_.contains(file.path) &&
            filter_.isInScope(file.path, home))
            paths.push_back(file.path);
    }
    // The earlier reading is stopped even when no paths are left, since its list may hold files
    // now excluded. What it had not delivered is still missing from metadata_ and so is in the new
    // list if the filter wants it.
    stopMetadata();
    if (paths.empty())
        return;
    metadataTask_ = launch("LargeFiles.facts", [this, paths = std::move(paths), reader = deps_.reader,
                                                generation = generation_](std::stop_token stop) {
        LargeFileMetadata::load(
            paths, reader, kMetadataBatch, stop, [this, generation](LargeFileMetadata::Batch batch) {
                postHandedOver(this, [this, batch = std::move(batch), generation]() mutable {
                    mergeMetadata(std::move(batch), generation);
                });
            });
    });
}

void LargeFilesModel::mergeMetadata(LargeFileMetadata::Batch batch, std::uint64_t generation) {
    if (generation != generation_)
        return;
    // Works on a copy so that setMetadata can compare old with new; a batch that brings nothing
    // new causes no signal and no row pass.
    auto merged = metadata_;
    for (auto& [path, facts] : batch)
        merged.insert_or_assign(path, std::move(facts));
    setMetadata(std::move(merged));
}

// ---- Rows ----

void LargeFilesModel::deriveRows() {
    // Stays empty without a report or session and is still passed on, which is how a reset clears
    // the views.
    LargeFileRows derived;
    const std::shared_ptr<ScanSession>& session = sessions_.selected();
    if (report_ && session) {
        static const std::set<std::string> noPaths;
        const std::unordered_set<std::string> inReview =
            review_ ? review_->itemPaths() : std::unordered_set<std::string>{};
        // Separates the startup session, whose rows can be sent to Review while it is connected,
        // from other disks, whose rows carry the disk's name instead.
        const bool isStartup = session == sessions_.startup();
        derived = LargeFileRows::derive(
            *report_,
            {.filter = &filter_,
             .home = scopeHome(),
             .now = deps_.now(),
             .metadata = &metadata_,
             .moved = review_ ? &review_->movedPaths() : &noPaths,
             .inReview = &inReview,
             .ignored = &session->ignoredFolders(),
             .startupConnected = isStartup && !session->isDisconnected(),
             .otherDisk = isStartup ? std::nullopt : std::optional(sessions_.displayName(*session))});
    }
    rowList_->setHome(scopeHome());
    // Rows refer to their files by pointer, so the report is handed over together with them.
    rowList_->setRows(report_, std::move(derived.rows), checked_);
    hiddenWithoutLastOpened_ = derived.hiddenWithoutLastOpened;
    Q_EMIT rowsChanged();
    Q_EMIT selectedRowChanged();
}

// Checks are kept by path and may outlive their row or its availability. With three files checked,
// one already in Review and one hidden by a chip, one row is picked. The count, the bytes and
// sendToReview all use this, so what is shown matches what is sent.
std::vector<LargeFilesModel::Row> LargeFilesModel::pickedRows(const std::vector<Row>& rows) const {
    std::vector<Row> picked;
    for (const Row& row : rows) {
        if (row.status.kind == LargeFileStatus::Case::available && checked_.contains(row.file->path))
            picked.push_back(row);
    }
    return picked;
}

int LargeFilesModel::pickedCount() const {
    return static_cast<int>(pickedRows(rows()).size());
}

qint64 LargeFilesModel::pickedBytes() const {
    qint64 bytes = 0;
    for (const Row& row : pickedRows(rows()))
        bytes += row.file->allocated;
    return bytes;
}

// ---- Places ----

std::string LargeFilesModel::folderPickerStart() const {
    const auto& selected = sessions_.selected();
    if (!selected)
        return "/";
    return selected == sessions_.startup() ? scopeHome() : selected->rootPath();
}

// Answers at once on the calling thread, unlike useFolder; a refusal leaves the filter untouched.
// The canonical path is stored because fittedScope later compares it as plain text.
bool LargeFilesModel::chooseFolder(const std::string& folder) {
    const auto& selected = sessions_.selected();
    const ScopeCoverage& coverage = sessions_.coverage();
    if (!selected || !coverage.covers(folder, selected->rootPath()))
        return false;
    LargeFilesFilter changed = filter_;
    changed.scope = LargeFilesFilter::Scope::at(coverage.canonical(folder));
    setFilter(std::move(changed));
    return true;
}

void LargeFilesModel::useFolder(std::string folder) {
    const std::shared_ptr<ScanSession> session = sessions_.selected();
    if (!session) {
        setRefusedFolder(std::move(folder));
        return;
    }
    // The folder may sit on a slow or hung mount: resolving it never holds the window. Only the
    // latest choice is applied, whichever answer comes first.
    const std::uint64_t asked = ++folderChoices_;
    launch("LargeFiles.folder", [this, coverage = sessions_.coverage(), check = deps_.checkFolder,
                                 folder = std::move(folder), root = session->rootPath(),
                                 weak = std::weak_ptr<ScanSession>(session), asked](std::stop_token stop) {
        // Two refusals are kept apart: a folder that fails the check gives its error text, while a
        // good folder outside the selected disk leaves resolved empty and is reported by its path.
        const auto checked = check(folder);
        std::optional<std::string> resolved;
        if (checked && coverage.covers(*checked, root))
            resolved = coverage.canonical(*checked);
        if (stop.stop_requested())
            return;
        postHandedOver(this, [this, folder, checked, resolved = std::move(resolved), weak, asked] {
            // The answer counts only for the latest choice and the session it was asked for. After
            // a switch of disk, the coverage and root used for it no longer apply.
            const auto session = weak.lock();
            if (asked != folderChoices_ || !session || session != sessions_.selected() ||
                followed_.lock() != session)
                return;
            if (!checked) {
                setChosenFolderRefusal(checked.error().text());
                return;
            }
            setChosenFolderRefusal({});
            if (!resolved) {
                setRefusedFolder(folder);
                return;
            }
            LargeFilesFilter changed = filter_;
            changed.scope = LargeFilesFilter::Scope::at(*resolved);
            setFilter(std::move(changed));
            setRefusedFolder(std::nullopt);
        });
    });
}

void LargeFilesModel::excludeChosenFolder(const QUrl& folder) {
    // Shares its counter with useFolder, so whichever of the two was asked last wins, and a scope
    // change made meanwhile drops this exclusion as well.
    const std::uint64_t asked = ++folderChoices_;
    launch("LargeFiles.exclude", [this, folder, check = deps_.checkFolder, asked](std::stop_token stop) {
        auto path = pathOfFileURL(folder);
        auto checked = path ? check(std::move(*path)) : ChosenFolder::check(folder);
        if (stop.stop_requested())
            return;
        postHandedOver(this, [this, checked = std::move(checked), asked] {
            if (asked != folderChoices_)
                return;
            if (!checked) {
                setChosenFolderRefusal(checked.error().text());
                return;
            }
            setChosenFolderRefusal({});
            exclude(*checked);
        });
    });
}

void LargeFilesModel::setChosenFolderRefusal(QString text) {
    if (text == chosenFolderRefusal_)
        return;
    chosenFolderRefusal_ = std::move(text);
    Q_EMIT chosenFolderRefusalChanged();
}

// Looks for exactly the same path. With /a/b in the list, /a/b again is ignored but /a/b/c is
// still added.
void LargeFilesModel::exclude(const std::string& folder) {
    if (std::ranges::find(filter_.excluded, folder) != filter_.excluded.end())
        return;
    LargeFilesFilter changed = filter_;
    changed.excluded.push_back(folder);
    setFilter(std::move(changed));
}

// ---- Sending to Review ----

void LargeFilesModel::sendToReview() {
    const std::shared_ptr<ScanSession> session = sessions_.selected();
    // Returns without a message unless the shown report matches the connected startup session.
    // isAdding_ keeps a second press from sending the same files twice.
    if (isAdding_ || !review_ || !session || session != sessions_.startup() || session->isDisconnected() ||
        !isCurrent() || !session->result())
        return;
    const CleanupRule* rule = session->rules().filesUserPicked();
    if (!rule)
        return;
    // The files are copied because the rows can be replaced while the task is still working on
    // them.
    std::vector<LargeFile> files;
    for (const Row& row : pickedRows(rows()))
        files.push_back(*row.file);
    if (files.empty())
        return;
    // Set after the last early return, because finishSend is what clears it.
    setAdding(true);
    std::vector<std::string> sent;
    for (const LargeFile& file : files)
        sent.push_back(file.path);
    launch("LargeFiles.pick", [this, files = std::move(files), rule = *rule, tree = session->result()->tree,
                               scannedAt = session->result()->startedAt, sent = std::move(sent),
                               weak = std::weak_ptr<ScanSession>(session)](std::stop_token) mutable {
        LargeFilesPicking::Result result = LargeFilesPicking::pick(files, rule, tree, scannedAt);
        postHandedOver(this, [this, result = std::move(result), sent = std::move(sent), weak,
                              rule = std::move(rule)] { finishSend(result, sent, weak, rule); });
    });
}

void LargeFilesModel::finishSend(const LargeFilesPicking::Result& result,
                                 const std::vector<std::string>& sent,
                                 const std::weak_ptr<ScanSession>& session, CleanupRule rule) {
    // The items go to Review whatever is shown now; the checks belong to the session they came from.
    if (review_)
        review_->add(result.items, {std::move(rule)});
    const auto started = session.lock();
    if (started && followed_.lock() == started && sessions_.selected() == started) {
        // Removes the sent paths, refused ones included, from the checks as they are now. If a and
        // b were sent and c was checked meanwhile, c stays checked.
        std::set<std::string> checked = checked_;
        for (const std::string& path : sent)
            checked.erase(path);
        setChecked(std::move(checked));
        // Must follow setChecked, which puts the count back to zero.
        setLastRejected(static_cast<int>(result.rejected));
    }
    setAdding(false);
}

// ---- QML ----

std::optional<std::string> LargeFilesModel::pathOfRow(int row) const {
    // Any index outside the rows, -1 included, gives no path, and the row methods below rely on
    // this instead of testing the index themselves.
    if (row < 0 || row >= static_cast<int>(rows().size()))
        return std::nullopt;
    return rows()[static_cast<std::size_t>(row)].file->path;
}

void LargeFilesModel::setRowChecked(int row, bool checked) {
    const auto path = pathOfRow(row);
    if (!path)
        return;
    std::set<std::string> paths = checked_;
    if (checked)
        paths.insert(*path);
    else
        paths.erase(*path);
    setChecked(std::move(paths));
}

// An invalid row such as -1 clears the selection.
void LargeFilesModel::selectRow(int row) {
    setSelection(pathOfRow(row));
}

int LargeFilesModel::rowOfFile(const QString& key) const {
    const auto path = pathOfKey(key);
    if (!path)
        return -1;
    const auto found = std::ranges::find_if(rows(), [&](const Row& row) { return row.file->path == *path; });
    return found == rows().end() ? -1 : static_cast<int>(found - rows().begin());
}

void LargeFilesModel::revealRow(int row) {
    if (const auto path = pathOfRow(row); path && deps_.reveal)
        deps_.reveal({*path});
}

// Excludes the folder that holds the file, so its other files leave the list too.
void LargeFilesModel::excludeFolderOfRow(int row) {
    const auto path = pathOfRow(row);
    if (!path)
        return;
    exclude(std::string(parentOf(*path)));
}

QString LargeFilesModel::folderNameOfRow(int row) const {
    const auto path = pathOfRow(row);
    return path ? modelText(std::string(shownName(parentOf(*path)))) : QString();
}

// Takes the first row as the largest, so it depends on the order in which the rows were derived.
// The result is at least 1, even for no rows or a first file of 0 bytes, and can be divided by.
qint64 LargeFilesModel::largest() const {
    return rows().empty() ? 1 : std::max<qint64>(rows().front().file->allocated, 1);
}

QString LargeFilesModel::selectionText() const {
    return selection_ ? modelText(*selection_) : QString();
}

// Gives -1 while the selected file has no row. The selection itself is kept, so the row is found
// again once the filter lets it through.
int LargeFilesModel::selectedRow() const {
    if (!selection_)
        return -1;
    const auto& all = rows();
    const auto found =
        std::ranges::find_if(all, [this](const Row& row) { return row.file->path == *selection_; });
    return found == all.end() ? -1 : static_cast<int>(found - all.begin());
}

QString LargeFilesModel::scopeHomeText() const {
    return modelText(scopeHome());
}

QStringList LargeFilesModel::chipKeys() const {
    QStringList keys;
    for (const LargeFilesFilter::Chip chip : filter_.chips)
        keys.push_back(modelText(std::string(name(chip))));
    return keys;
}

// Replaces the whole set: keys that do not parse are skipped, and an empty list removes all chips.
// The single setFilter call means one row pass however many chips change.
void LargeFilesModel::setChipKeys(const QStringList& keys) {
    LargeFilesFilter changed = filter_;
    changed.chips.clear();
    for (const QString& key : keys) {
        if (const auto chip = parse<LargeFilesFilter::Chip>(key.toStdString()))
            changed.chips.insert(*chip);
    }
    setFilter(std::move(changed));
}

} // namespace kelvarin

/*
 * Backs the Duplicates screens: it reads candidate files from the session's scan tree, compares
 * them on request and publishes the resulting groups. A new revision runs refresh(), whose walk
 * fills candidates_; find() then leads to startFind(), whose report fills report_. What is shown
 * is worked out anew from report_, movedPaths_, keepers_ and checked_, and the setters' signals
 * bring refreshRows() to rebuild the list. Slow work goes through launch(), which runs it on a
 * thread and applies the result on the model's own thread, so the members need no lock. Refreshes
 * start only after setRunning(true).
 */
#include "Features/Duplicates/DuplicatesModel.h"

#include "Cleanup/ItemDate.h"
#include "DesignSystem/HUDGateState.h"
#include "Features/Duplicates/DuplicatesLook.h"
#include "Features/HUD/HUDGateModel.h"
#include "Features/Resources/AppFormat.h"
#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Resources/FileTexts.h"
#include "Features/Resources/MimeFileTypes.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"
#include "Features/Review/ReviewReveal.h"
#include "Features/Review/ReviewStore.h"
#include "Features/ScanSessions/HUDSession.h"
#include "Features/ScanSessions/ScanSession.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/InotifyHub.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "Rules/LargeFileKind.h"

#include <QLocale>
#include <QPointer>
#include <QVariantMap>

#include <algorithm>
#include <chrono>

namespace kelvarin {
namespace {

using Progress = DuplicateFinder::Progress;

// With the root "/mnt/disk" and the home "/home/ann" this gives "/mnt/disk/home/ann"; for "/" the
// home already is the full path.
std::string homeOf(const RuleSet& rules) {
    return rules.root == "/" ? rules.home : rules.root + rules.home;
}

QString modelText(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// An empty name stands for a kind without a tint.
QString tintName(LargeFileKind kind) {
    const auto tint = duplicatesTint(kind);
    return tint ? modelText(name(*tint)) : QString();
}

} // namespace

// The clock and the file types stay unset here, and the constructor fills them in. A caller that
// sets its own keeps them.
DuplicatesModel::Dependencies DuplicatesModel::Dependencies::production() {
    Dependencies deps;
    deps.userFolders = [] { return FileSystemEnvironment::userFolders(); };
    deps.desktopHome = FileSystemEnvironment::homeFolder();
    deps.reveal = [](const std::string& path) { ReviewReveal::shared().reveal({path}); };
    deps.watches = HeardChanges::Watches::of(InotifyHub::shared());
    return deps;
}

DuplicatesModel::DuplicatesModel(ScanSession& session, ReviewStore& review, Dependencies dependencies,
                                 QObject* parent)
    : QObject(parent), session_(session), review_(review), deps_(std::move(dependencies)) {
    if (!deps_.types)
        deps_.types = std::make_shared<MimeFileTypes>();
    groupRows_ = RowListModel::of<DuplicateGroupRole>(this);
    if (!deps_.now)
        deps_.now = [] { return ItemDate::fromTimePoint(std::chrono::system_clock::now()); };
    // The desktop's folder names belong to the user whose home the rules were made for.
    const RuleSet& rules = session_.rules();
    std::map<std::string, std::string> userFolders;
    if (deps_.userFolders && !deps_.desktopHome.empty() && rules.home == deps_.desktopHome)
        userFolders = deps_.userFolders();
    home_ = DuplicateHome::make(homeOf(rules), userFolders, deps_.desktopHome);

    revisionConnection_ =
        connect(&session_, &ScanSession::revisionChanged, this, &DuplicatesModel::requestRefresh);
    connect(&session_, &ScanSession::phaseChanged, this, &DuplicatesModel::stageChanged);
    // The results read the groups, the choices made in them and the Review list.
    for (const auto signal : {&DuplicatesModel::groupsChanged, &DuplicatesModel::kindChanged,
                              &DuplicatesModel::checkedChanged, &DuplicatesModel::selectionChanged,
                              &DuplicatesModel::lastRejectedChanged, &DuplicatesModel::addingChanged})
        connect(this, signal, this, &DuplicatesModel::refreshRows);
    // Review membership decides which copies can be checked and which picks count, so a change
    // there rebuilds the results as well.
    connect(&review_, &ReviewStore::listChanged, this, &DuplicatesModel::refreshRows);
    // Sizes follow the units setting as it is now.
    connect(&ByteUnitsStore::shared(), &ByteUnitsStore::valueChanged, this, [this] {
        Q_EMIT candidatesChanged();
        refreshRows();
    });
    for (const auto signal : {&ScanSession::phaseChanged, &ScanSession::volumeChanged,
                              &ScanSession::datesChanged, &ScanSession::disconnectedChanged})
        connect(&session_, signal, this, &DuplicatesModel::sessionStateChanged);
}

QString DuplicatesModel::gatePhase() const {
    return gatePhaseName(session_.phase());
}

bool DuplicatesModel::isSessionIdle() const {
    return session_.phase() == ScanSession::Phase::idle;
}

// Gives an invalid QDateTime while the session has no start.
QDateTime DuplicatesModel::startedAt() const {
    const auto started = session_.startedAt();
    if (!started)
        return {};
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(started->time_since_epoch()).count());
}

// The byte counts become doubles, the number type of QML's JavaScript, exact for whole numbers up
// to 2^53. Without a known volume the map is empty.
QVariantMap DuplicatesModel::volume() const {
    const auto& volume = session_.volume();
    if (!volume)
        return {};
    return {{"total", double(volume->total)},
            {"free", double(volume->free)},
            {"purgeable", double(volume->purgeable)},
            {"reserved", double(volume->reserved)}};
}

// Stops the running find and joins every thread; nothing they made is applied.
DuplicatesModel::~DuplicatesModel() {
    // The flag ends a running comparison from inside, while the stop request below only keeps
    // finished work from being posted. All threads are asked before the first is waited for, so
    // they wind down together.
    stop_->stopped.store(true, std::memory_order_relaxed);
    for (auto& [task, thread] : tasks_)
        thread.request_stop();
    // Cleared here and not left to the members' own destruction, because a running find still uses
    // this object to post its progress.
    tasks_.clear();
}

// Runs work on a thread of its own and hands its value to apply on the model's thread. Call it
// from the model's thread: the queued call then cannot run before the entry is in tasks_. work
// runs beside the model, so it should use captured copies and leave the members alone; apply may
// use them freely.
template <class Work, class Apply> void DuplicatesModel::launch(const char* name, Work work, Apply apply) {
    const Task task = nextTask_++;
    tasks_.emplace(task, startThread(name, [this, task, work = std::move(work),
                                            apply = std::move(apply)](std::stop_token stop) mutable {
                       auto value = work();
                       // Once a stop is asked for, the value is dropped and apply never runs, so a
                       // caller's done callback does not run either.
                       if (stop.stop_requested())
                           return;
                       // Posting is the thread's last act, so the join in the queued call is
                       // short. The entry is erased before apply runs, which lets apply launch the
                       // next task, as the steps of addNext() do.
                       QMetaObject::invokeMethod(
                           this,
                           [this, task, value = std::move(value), apply = std::move(apply)]() mutable {
                               if (auto done = tasks_.find(task); done != tasks_.end()) {
                                   done->second.join();
                                   tasks_.erase(done);
                               }
                               apply(std::move(value));
                           },
                           Qt::QueuedConnection);
                   }));
}

// While hidden, revisions start no walk and moved copies are not followed. Showing the model
// catches up on both: it reads the moved paths at once and then asks for a refresh, which ends
// early if the revision is the one already shown.
void DuplicatesModel::setRunning(bool running) {
    if (running == running_)
        return;
    running_ = running;
    Q_EMIT runningChanged();
    // While shown, the copies the Review tray moved leave the groups without a new find.
    disconnect(movedConnection_);
    if (running_) {
        setMovedPaths(review_.movedPaths());
        movedConnection_ = connect(&review_, &ReviewStore::movedPathsChanged, this,
                                   [this] { setMovedPaths(review_.movedPaths()); });
        requestRefresh();
    }
}

// Serial: a revision that arrives during a walk gives one more refresh after it.
void DuplicatesModel::requestRefresh() {
    // running_ is tested first, so a request made while hidden does not take the refresh slot.
    if (running_ && refreshes_.begin())
        refresh();
}

// Each way out of refresh() must come through here once, the early return as well as the applied
// walk. Without it the slot would stay taken and no later revision would be read.
void DuplicatesModel::finishRefresh() {
    if (refreshes_.end())
        requestRefresh();
}

// Drops what came from the earlier tree and walks the new one for candidates on a thread. With the
// same revision, or no scan result yet, it leaves everything as it is.
void DuplicatesModel::refresh() {
    const int revision = session_.revision();
    if (revision == shownRevision_ || !session_.result()) {
        finishRefresh();
        return;
    }
    shownRevision_ = revision;
    // The running find compares files of the earlier tree. It is told to stop, and since
    // shownRevision_ has moved on, startFind() will drop its report.
    stop_->stopped.store(true, std::memory_order_relaxed);
    // Cleared before the walk, so that no group or candidate of the earlier tree is offered
    // meanwhile. checked_ is kept: picks() counts a checked path only if it is an extra copy of a
    // current group.
    setReport(std::nullopt);
    setKeepers({});
    setMovedPaths({});
    setCandidates(std::nullopt);
    const auto scope = DuplicateScope::make(home_);
    IgnoredFolders ignored = deps_.ignored ? deps_.ignored() : IgnoredFolders{};
    walking_ = true;
    using Walk = std::pair<std::vector<std::vector<DuplicateFile>>, std::vector<std::string>>;
    // The tree, the search scope and the ignored folders are captured by value, so the thread does
    // not read the session.
    launch(
        "Duplicates.candidates",
        [tree = session_.result()->tree, scope, ignored = std::move(ignored)] {
            return Walk{DuplicateFinder::candidates(tree, scope.roots, scope.skipped, ignored),
                        DuplicateFinder::linkedRoots(scope.roots)};
        },
        [this, revision](Walk found) {
            // Must be reset before anything below: find() leaves the start to this walk as long as
            // walking_ is true.
            walking_ = false;
            if (revision == shownRevision_) {
                // Set before the candidates because no signal of its own goes out for it;
                // folderRows() reads both when candidatesChanged arrives.
                linkedFolders_ = std::set<std::string>(found.second.begin(), found.second.end());
                setCandidates(std::move(found.first));
                // The flag is taken and cleared in one step, so a find that waited for this walk
                // starts once. The candidates must be in place by then, or startFind() would give
                // up.
                if (std::exchange(findAfterRefresh_, false))
                    startFind();
            }
            finishRefresh();
        });
}

// The order is a precedence. A scan under way or failed hides an earlier report, and a find under
// way hides it too, since startFind() leaves report_ in place. foundNothing looks at the report's
// own groups, so moving the last copies away leaves the stage at found.
DuplicatesModel::Stage DuplicatesModel::stage() const {
    switch (session_.phase()) {
    case ScanSession::Phase::scanning:
        return Stage::scanning;
    case ScanSession::Phase::failed:
        return Stage::failed;
    default:
        break;
    }
    if (progress_)
        return Stage::finding;
    if (report_)
        return report_->groups.empty() ? Stage::foundNothing : Stage::found;
    if (candidates_)
        return Stage::ready;
    return Stage::waitingForMap;
}

// Finishing a scan wins over any stage. foundNothing shares the find gate with ready, from where
// the find can be run again. The switch has no default, so a compiler can warn about a stage that
// was added and not handled.
DuplicatesModel::Face DuplicatesModel::face(Stage stage, bool isFinishingScan) {
    if (isFinishingScan)
        return Face::FinishingGate;
    switch (stage) {
    case Stage::scanning:
    case Stage::waitingForMap:
        return Face::ScanGate;
    case Stage::failed:
        return Face::LockedGate;
    case Stage::found:
        return Face::Results;
    case Stage::finding:
    case Stage::foundNothing:
    case Stage::ready:
        return Face::FindGate;
    }
    return Face::ScanGate;
}

// Counts files, not groups: candidate groups of three and two files give 5.
qint64 DuplicatesModel::candidateCount() const {
    qint64 count = 0;
    if (candidates_) {
        for (const auto& group : *candidates_)
            count += static_cast<qint64>(group.size());
    }
    return count;
}

// Adds the full size of each file: three of 10 MB and two of 4 MB give 38 MB.
qint64 DuplicatesModel::candidateBytes() const {
    qint64 bytes = 0;
    if (candidates_) {
        for (const auto& group : *candidates_) {
            for (const auto& file : group)
                bytes += file.size;
        }
    }
    return bytes;
}

// Gives the report's group as it stands now, leaving the report untouched. With A, B and C and A
// as keeper, moving A leaves B and C with a new default keeper; moving B as well leaves a single
// copy, which is no duplicate, so the group is gone.
std::optional<DuplicateGroup> DuplicatesModel::currentGroup(const DuplicateGroup& group) const {
    DuplicateGroup current{.id = group.id, .size = group.size, .members = {}, .keeper = {}};
    for (const auto& member : group.members) {
        if (!movedPaths_.contains(member.path))
            current.members.push_back(member);
    }
    if (current.members.size() < 2)
        return std::nullopt;
    const auto chosen = keepers_.find(group.id);
    // The person's choice goes before the report's keeper. Either may have been moved since, so
    // the result is checked against the members that are left.
    current.keeper = chosen != keepers_.end() ? chosen->second : group.keeper;
    const bool present = std::any_of(current.members.begin(), current.members.end(),
                                     [&](const DuplicateMember& m) { return m.path == current.keeper; });
    if (!present)
        current.keeper = DuplicateGroup::defaultKeeper(current.members, home_);
    return current;
}

// Builds fresh copies on each call, so callers may move the groups out. Fetch the list once where
// several steps have to agree on it.
std::vector<DuplicateGroup> DuplicatesModel::currentGroups() const {
    std::vector<DuplicateGroup> groups;
    if (!report_)
        return groups;
    for (const auto& group : report_->groups) {
        if (auto current = currentGroup(group))
            groups.push_back(std::move(*current));
    }
    return groups;
}

// Falls back to the first group in the report's order when nothing is selected or the selected
// group is gone. The kind filter plays no part, so the selected group can be one the filtered list
// does not show.
std::optional<DuplicateGroup> DuplicatesModel::selectedGroup() const {
    auto groups = currentGroups();
    if (groups.empty())
        return std::nullopt;
    if (selection_) {
        for (auto& group : groups) {
            if (group.id == *selection_)
                return std::move(group);
        }
    }
    return std::move(groups.front());
}

QString DuplicatesModel::selectedGroupID() const {
    const auto group = selectedGroup();
    return group ? QString::fromStdString(group->id) : QString();
}

void DuplicatesModel::setSelection(std::optional<std::string> selection) {
    if (selection == selection_)
        return;
    selection_ = std::move(selection);
    Q_EMIT selectionChanged();
    // No group has changed, but selectedGroup() now gives another one, so whatever follows the
    // groups has to read it again.
    Q_EMIT groupsChanged();
}

// Empty text clears the selection, and selectedGroup() then falls back to the first group.
void DuplicatesModel::setSelectionText(const QString& text) {
    setSelection(text.isEmpty() ? std::nullopt : std::optional(text.toStdString()));
}

void DuplicatesModel::setKind(std::optional<LargeFileKind> kind) {
    if (kind == kind_)
        return;
    kind_ = kind;
    Q_EMIT kindChanged();
}

void DuplicatesModel::setChecked(std::set<std::string> checked) {
    if (checked == checked_)
        return;
    checked_ = std::move(checked);
    Q_EMIT checkedChanged();
    // A changed set of checks clears the earlier refusals. Code that wants to show refusals must
    // therefore set them after calling setChecked(), as addNext() does.
    setLastRejected(0);
}

void DuplicatesModel::setMovedPaths(std::set<std::string> paths) {
    if (paths == movedPaths_)
        return;
    movedPaths_ = std::move(paths);
    Q_EMIT movedPathsChanged();
    // The groups are filtered by these paths, so they change with them although the report stays
    // the same.
    Q_EMIT groupsChanged();
}

void DuplicatesModel::setCandidates(std::optional<std::vector<std::vector<DuplicateFile>>> candidates) {
    if (candidates == candidates_)
        return;
    candidates_ = std::move(candidates);
    Q_EMIT candidatesChanged();
    Q_EMIT stageChanged();
}

void DuplicatesModel::setReport(std::optional<DuplicateReport> report) {
    if (report == report_)
        return;
    report_ = std::move(report);
    Q_EMIT reportChanged();
    Q_EMIT groupsChanged();
    Q_EMIT stageChanged();
    // The fraction and the status text depend on the stage as well: an empty report turns the
    // fraction from 0 to 1 without any progress value.
    Q_EMIT progressChanged();
}

void DuplicatesModel::setProgress(std::optional<Progress> progress) {
    if (progress == progress_)
        return;
    // Compared before the assignment below. Only the start and the end of a find change the stage;
    // the many steps between them send progressChanged alone.
    const bool findingChanged = progress.has_value() != progress_.has_value();
    progress_ = progress;
    Q_EMIT progressChanged();
    if (findingChanged)
        Q_EMIT stageChanged();
}

void DuplicatesModel::setKeepers(std::map<std::string, std::string> keepers) {
    if (keepers == keepers_)
        return;
    keepers_ = std::move(keepers);
    Q_EMIT keepersChanged();
    Q_EMIT groupsChanged();
}

void DuplicatesModel::setLastRejected(int count) {
    if (count == lastRejected_)
        return;
    lastRejected_ = count;
    Q_EMIT lastRejectedChanged();
}

void DuplicatesModel::setAdding(bool adding) {
    if (adding == isAdding_)
        return;
    isAdding_ = adding;
    Q_EMIT addingChanged();
}

// Brings the tree up to date, then compares. Without watches the find starts at once. With them, a
// thread reads what they heard: if nothing changed the find starts on the present candidates,
// otherwise the session takes the changes in and the walk for its new revision starts the find.
void DuplicatesModel::find() {
    if (!candidates_ || progress_)
        return;
    if (!deps_.watches) {
        startFind();
        return;
    }
    // What the watches hear reaches no tree by itself: what changed below the search folders
    // since the last find (all of a folder they cannot tell about) is read again first, and the
    // find reads the candidates that follow.
    setProgress(Progress{Progress::Step::sampling, 0, 0});
    findAfterRefresh_ = true;
    // The reading holds for the scan it began with. If another scan has come by the time it ends,
    // its mark is not recorded.
    const int scans = session_.scanCount();
    // A number for this request; stop() raises it too, so a reading that ends later sees that it
    // is no longer wanted.
    const std::uint64_t run = ++heardRun_;
    launch(
        "Duplicates.heard",
        [watches = deps_.watches, roots = DuplicateScope::make(home_).roots, since = heard_.since(session_)] {
            return HeardChanges::read(watches, roots, since);
        },
        [this, scans, run](HeardChanges::Reading reading) {
            // The second test covers a walk that ended during the reading and already started the
            // find.
            if (run != heardRun_ || !findAfterRefresh_)
                return;
            if (reading.changes.isEmpty()) {
                if (scans == session_.scanCount())
                    heard_.readThrough(session_, reading.mark);
                if (walking_)
                    return; // the candidates being read start the find
                findAfterRefresh_ = false;
                startFind();
                return;
            }
            // The session may answer after this model is gone, so the callback holds a QPointer
            // and tests it before use.
            session_.update(
                reading.changes, ScanSession::UpdateKind::change, {},
                [self = QPointer(this), scans, mark = reading.mark](std::optional<ScanUpdate> applied) {
                    if (!self)
                        return;
                    // Only an update that was applied counts as read; otherwise the next find has
                    // to hear the same changes again.
                    if (applied && scans == self->session_.scanCount())
                        self->heard_.readThrough(self->session_, mark);
                    // A walk under way starts the find itself. If the model is shown and the
                    // revision is new, neither branch below applies and the flag stays set for the
                    // coming refresh.
                    if (!self->findAfterRefresh_ || self->walking_)
                        return;
                    // The update did not apply: the find reads what is shown. A new
                    // tree the hidden section does not walk ends the wait.
                    if (self->session_.revision() == self->shownRevision_) {
                        self->findAfterRefresh_ = false;
                        self->startFind();
                    } else if (!self->running_) {
                        self->findAfterRefresh_ = false;
                        self->setProgress(std::nullopt);
                    }
                });
        });
}

// Compares the present candidates on a thread and follows its progress. It is reached from find(),
// from its callbacks and from the walk in refresh().
void DuplicatesModel::startFind() {
    // The wait that find() showed as progress has to end here, or the stage would stay at finding.
    if (!candidates_)
        return setProgress(std::nullopt);
    // The revision the candidates belong to. If refresh() moves on meanwhile, the report describes
    // files of an earlier tree and is dropped at the end.
    const int remembered = shownRevision_;
    // Each find has its own flag. The earlier one stays set for its own thread, so starting anew
    // cannot revive a find that was told to stop.
    auto flag = std::make_shared<StopFlag>();
    stop_ = flag;
    // A slot of its own per find, so a late update of an earlier find changes nothing.
    auto slot = std::make_shared<ProgressSlot>();
    progressSlot_ = slot;
    setProgress(Progress{Progress::Step::sampling, 0, 0});
    setMovedPaths({});
    launch(
        "Duplicates.find",
        [this, candidates = *candidates_, home = home_, reader = deps_.reader, flag, slot] {
            return DuplicateFinder::run(
                candidates, home, reader, [flag] { return !flag->stopped.load(std::memory_order_relaxed); },
                [this, slot](const Progress& progress) {
                    {
                        // Guards the value against applyProgress(), which reads it on the model's
                        // thread. The inner block frees the lock before the call is posted.
                        const std::lock_guard guard(slot->lock);
                        slot->value = progress;
                    }
                    // One update waits at a time; it reads the newest value when it runs.
                    if (!slot->pending.exchange(true)) {
                        QMetaObject::invokeMethod(
                            this, [this, slot] { applyProgress(slot); }, Qt::QueuedConnection);
                    }
                });
        },
        [this, remembered, slot](DuplicateReport report) {
            {
                // An update may still be queued; with the value gone it finds nothing to show.
                const std::lock_guard guard(slot->lock);
                slot->value.reset();
            }
            // Progress ends before the report is set, because stage() would otherwise still say
            // finding when the report's signals go out.
            setProgress(std::nullopt);
            // A find ended by stop() keeps its revision, so what it found is still shown, and
            // headerWarning() tells of a partial report.
            if (remembered == shownRevision_)
                setReport(std::move(report));
        });
}

void DuplicatesModel::applyProgress(const std::shared_ptr<ProgressSlot>& slot) {
    // Cleared before the value is read. The other way round, a value written between the two steps
    // would find an update still pending and not be shown until the next one.
    slot->pending.store(false);
    std::optional<Progress> newest;
    {
        const std::lock_guard guard(slot->lock);
        newest = slot->value;
    }
    // Drops updates of an earlier find, of a find that has delivered its report and of one whose
    // progress was already taken down.
    if (slot != progressSlot_ || !newest || !progress_)
        return;
    ++progressUpdates_;
    setProgress(newest);
}

// Covers each phase of a find. The flag stops a comparison, the raised number voids a reading, and
// clearing findAfterRefresh_ cancels a find that waits for a walk. In the last two cases progress
// ends here; a comparison under way ends its own when its thread returns.
void DuplicatesModel::stop() {
    stop_->stopped.store(true, std::memory_order_relaxed);
    ++heardRun_;
    if (std::exchange(findAfterRefresh_, false))
        setProgress(std::nullopt);
}

void DuplicatesModel::keepCopy(const QString& groupID, int member) {
    if (const auto path = copyPath(groupID, member))
        keep(*path, groupID.toStdString());
}

// Unchecks the copy that is now to stay. The path is not tested against the group; currentGroup()
// replaces a keeper that is not among the members.
void DuplicatesModel::keep(const std::string& path, const std::string& groupID) {
    auto keepers = keepers_;
    keepers[groupID] = path;
    setKeepers(std::move(keepers));
    auto checked = checked_;
    checked.erase(path);
    setChecked(std::move(checked));
}

void DuplicatesModel::add(std::set<std::string> picked, DuplicateGroup group, std::function<void(int)> done) {
    const CleanupRule* found = session_.rules().duplicatesExtraCopy();
    // done still has to be called, with no refusals: addNext() waits for it, and the adding state
    // would otherwise never end.
    if (found == nullptr) {
        if (done)
            done(0);
        return;
    }
    const CleanupRule rule = *found;
    // The plan is given the time of the scan that saw the files, or the present time if there is
    // no last scan.
    const double scannedAt =
        session_.lastScan() ? ItemDate::fromTimePoint(*session_.lastScan()) : deps_.now();
    // Collected here because the Review list belongs to the model's thread; the plan gets a copy
    // as it was at the start.
    std::set<std::string> inReview;
    for (const auto& item : review_.list().items)
        inReview.insert(item.url.comparablePath());
    const std::string groupID = group.id;
    launch(
        "Duplicates.plan",
        [picked = std::move(picked), group = std::move(group), rule, scannedAt,
         inReview = std::move(inReview)] {
            return DuplicatePlan::make(picked, group, rule, scannedAt, inReview);
        },
        [this, rule, groupID, done = std::move(done)](DuplicatePlan::Result result) {
            // A copy chosen to stay while the plan ran never goes to Review; it is no refusal (the
            // bar would say it changed), the person kept it.
            if (const auto chosen = keepers_.find(groupID); chosen != keepers_.end())
                std::erase_if(result.items,
                              [&](const ReviewItem& item) { return item.path() == chosen->second; });
            review_.add(result.items, {rule});
            // Holds this one group's refusals. When several groups are added, addNext() puts the
            // sum in its place at the end.
            setLastRejected(result.rejected);
            if (done)
                done(result.rejected);
        });
}

// Takes the picks once and adds them group by group. Checks changed meanwhile do not alter this
// round, and with nothing picked the adding state is not entered.
void DuplicatesModel::addPicksToReview() {
    auto picks = std::make_shared<std::vector<Pick>>(this->picks());
    if (picks->empty())
        return;
    setAdding(true);
    addNext(std::move(picks), 0, 0);
}

// Handles one group per call and goes on from add()'s callback, so the plans run one after
// another. If three groups refuse 1, 0 and 2 files, the calls after the first get (1, 1), (2, 1)
// and (3, 3), and the last one reports 3.
void DuplicatesModel::addNext(std::shared_ptr<std::vector<Pick>> picks, std::size_t index, int rejected) {
    if (index == picks->size()) {
        // Starts from the checks as they are now, so those made during the round stay. Refused
        // paths are unchecked with the rest, since bar() shows refusals only when nothing is
        // picked.
        auto checked = checked_;
        for (const auto& pick : *picks) {
            for (const auto& path : pick.paths)
                checked.erase(path);
        }
        setChecked(std::move(checked));
        // Every group's refusals, not only the last one's, so none vanish without a word.
        setLastRejected(rejected);
        setAdding(false);
        return;
    }
    const Pick& pick = (*picks)[index];
    add(pick.paths, pick.group,
        [this, picks, index, rejected](int refused) { addNext(picks, index + 1, rejected + refused); });
}

// The first member's file name decides for the whole group, even if other copies have another
// extension.
LargeFileKind DuplicatesModel::kindOf(const DuplicateGroup& group) const {
    const std::string_view name =
        group.members.empty() ? std::string_view() : lastComponent(group.members.front().path);
    return largeFileKindForPath(name, *deps_.types);
}

// Sorts by freed bytes, largest first, as listBarScale() and stripLayout() need. Equal sizes go by
// id, so rows do not swap places between rebuilds. The bytes are worked out once per group and
// kept beside it as the sort key.
std::vector<DuplicateGroup> DuplicatesModel::visibleGroups() const {
    std::vector<std::pair<std::int64_t, DuplicateGroup>> sorted;
    for (auto& group : currentGroups())
        sorted.emplace_back(group.freedBytes(), std::move(group));
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second.id < b.second.id;
    });
    std::vector<DuplicateGroup> groups;
    for (auto& [bytes, group] : sorted) {
        if (!kind_ || kindOf(group) == *kind_)
            groups.push_back(std::move(group));
    }
    return groups;
}

// Follows the order of the enum, not that of the groups, and ignores the chosen kind, so the chips
// of the other kinds stay while a filter is on.
std::vector<LargeFileKind> DuplicatesModel::presentKinds() const {
    std::set<LargeFileKind> present;
    for (const auto& group : currentGroups())
        present.insert(kindOf(group));
    std::vector<LargeFileKind> kinds;
    for (const auto kind : enumCases<LargeFileKind>()) {
        if (present.contains(kind))
            kinds.push_back(kind);
    }
    return kinds;
}

std::vector<std::string> DuplicatesModel::candidatePaths() const {
    std::vector<std::string> paths;
    if (candidates_) {
        for (const auto& group : *candidates_) {
            for (const auto& file : group)
                paths.push_back(file.path);
        }
    }
    return paths;
}

// Narrows the checks to what can be added now: extra copies of current groups that are not yet in
// Review. If A and B are checked and A is in Review already, only B is picked. Groups without a
// pick are left out, which is why an empty result means nothing to add.
std::vector<DuplicatesModel::Pick> DuplicatesModel::picks() const {
    std::vector<Pick> picks;
    for (auto& group : currentGroups()) {
        std::set<std::string> paths;
        for (const auto& copy : group.extraCopies()) {
            if (checked_.contains(copy.path) && !review_.contains(copy.path))
                paths.insert(copy.path);
        }
        if (!paths.empty())
            picks.push_back(Pick{std::move(group), std::move(paths)});
    }
    return picks;
}

std::int64_t DuplicatesModel::pickedBytes() const {
    std::int64_t bytes = 0;
    for (const auto& pick : picks()) {
        // The peers come from the whole group, not only from the picked copies, and serve each
        // copy's sum below.
        const auto peers = pick.group.clonePeers();
        for (const auto& copy : pick.group.extraCopies()) {
            if (pick.paths.contains(copy.path))
                bytes += DuplicateGroup::freedBytes(copy, peers);
        }
    }
    return bytes;
}

// Prefers the kept copy, then the first one that is not in the cloud. None means the whole group
// is in the cloud, which the callers pass on as isCloud.
std::optional<DuplicateMember> DuplicatesModel::previewMember(const DuplicateGroup& group) {
    for (const auto& member : group.members) {
        if (member.path == group.keeper && !member.isCloud)
            return member;
    }
    for (const auto& member : group.members) {
        if (!member.isCloud)
            return member;
    }
    return std::nullopt;
}

// Sampling fills the first 30 percent and the later step the rest: 50 of 100 gives 0.15 while
// sampling and 0.3 + 0.35 = 0.65 after it. A total below 1 is caught first, so nothing is divided
// by zero.
double DuplicatesModel::findFraction(const std::optional<Progress>& progress, Stage stage) {
    if (!progress || progress->total < 1)
        return stage == Stage::foundNothing ? 1.0 : 0.0;
    const double f = static_cast<double>(progress->done) / static_cast<double>(progress->total);
    return progress->step == Progress::Step::sampling ? 0.3 * f : 0.3 + 0.7 * f;
}

QString DuplicatesModel::statusText() const {
    const Stage now = stage();
    if (now == Stage::foundNothing)
        return Texts::text("Done");
    if (progress_) {
        const QLocale locale;
        return Texts::text("Reading ") + locale.toString(qRound(findFraction() * 100)) + locale.percent();
    }
    return Texts::text("Map complete");
}

QString DuplicatesModel::countText() const {
    if (stage() == Stage::foundNothing)
        return Texts::text("No copies in your folders");
    return Texts::counted("%lld files share a size", candidateCount());
}

QString DuplicatesModel::findTitle() const {
    return Texts::text(stage() == Stage::foundNothing ? "Find again" : "Find");
}

// After a find without copies the button stays usable even with no candidates; find() itself only
// needs them to have been read.
bool DuplicatesModel::canFind() const {
    return candidateCount() > 0 || stage() == Stage::foundNothing;
}

QString DuplicatesModel::readsAtMostText() const {
    return AppFormat::bytes(candidateBytes());
}

std::vector<DuplicatesModel::FolderRow> DuplicatesModel::folderRows(const std::vector<std::string>& paths,
                                                                    const DuplicateHome& home,
                                                                    const std::set<std::string>& linked) {
    // One row per home folder in the same order, so the same position can be used for both lists
    // below.
    std::vector<FolderRow> rows;
    for (const auto& [folder, index] : home.folders)
        rows.push_back(FolderRow{std::string(lastComponent(folder)), 0, 0, linked.contains(folder)});
    for (const auto& path : paths) {
        const auto index = home.folderIndex(path);
        if (!index)
            continue;
        // The whole list is gone through because several folders can have the same index, and each
        // of their rows then counts the file.
        for (std::size_t row = 0; row < home.folders.size(); ++row)
            if (home.folders[row].second == *index)
                ++rows[row].count;
    }
    // The fullest folder sets the scale: counts of 40, 10 and 0 give shares of 1, 0.25 and 0. If
    // all are empty, the division by 1 leaves them at 0.
    std::int64_t largest = 0;
    for (const auto& row : rows)
        largest = std::max(largest, row.count);
    for (auto& row : rows)
        row.share = static_cast<double>(row.count) / static_cast<double>(std::max<std::int64_t>(largest, 1));
    return rows;
}

QVariantList DuplicatesModel::folderRows() const {
    QVariantList list;
    for (const auto& row : folderRows(candidatePaths(), home_, linkedFolders_)) {
        const QString name = modelText(row.name);
        // Stays an invalid QVariant for a searched folder without candidates, so such a row has no
        // value instead of "0". A linked folder shows its note whatever its count.
        QVariant value;
        if (row.isLink)
            value = Texts::text("Link, not searched");
        else if (row.count > 0)
            value = QString::number(row.count);
        list.append(QVariantMap{
            {QStringLiteral("id"), name},
            {QStringLiteral("title"), name},
            {QStringLiteral("value"), value},
            {QStringLiteral("share"), row.share},
        });
    }
    return list;
}

// Gives the same folders as folderRows() but needs no candidates, so it can be read before the
// first walk.
QVariantList DuplicatesModel::folderNames() const {
    QVariantList list;
    for (const auto& [folder, index] : home_.folders) {
        const QString text = modelText(lastComponent(folder));
        list.append(QVariantMap{
            {QStringLiteral("id"), text}, {QStringLiteral("title"), text}, {QStringLiteral("share"), 0.0}});
    }
    return list;
}

// Rebuilds the whole list. The bars are measured against the first visible group, so with 400 and
// 100 freed bytes they are 1 and 0.25, and choosing a kind rescales them to that kind's largest
// group.
void DuplicatesModel::refreshRows() {
    const auto groups = visibleGroups();
    const double scale = listBarScale(groups);
    const auto selected = selectedGroupID().toStdString();
    std::vector<RowListModel::Row> rows;
    rows.reserve(groups.size());
    for (const auto& group : groups) {
        const auto preview = previewMember(group);
        const auto kind = kindOf(group);
        const auto copies = static_cast<qint64>(group.members.size());
        // The kept copy's last change; none when no copy is the keeper.
        QVariant modified;
        for (const auto& member : group.members) {
            if (member.path == group.keeper) {
                modified = QDateTime::fromSecsSinceEpoch(member.modified.time_since_epoch().count());
                break;
            }
        }
        // The values carry no role names and count by position. Adding or moving one has to go
        // together with DuplicateGroupRole.
        rows.push_back(RowListModel::Row{
            .key = modelText(group.id),
            .values = {modelText(group.id), modelText(lastComponent(group.keeper)),
                       parentFolderLabel(group.keeper, home_.path),
                       QStringLiteral("\u00d7") + QString::number(copies),
                       Texts::counted("%lld copies with the same content", copies),
                       modelText(largeFileKindSymbol(kind)), tintName(kind),
                       static_cast<double>(group.freedBytes()) / scale, modified,
                       AppFormat::bytes(group.freedBytes()), group.mayFreeLess(),
                       modelText(preview ? preview->path : group.keeper),
                       pathKey(preview ? preview->path : group.keeper), modelText(name(kind)),
                       !preview.has_value(), group.id == selected},
        });
    }
    // The rows are in place before resultsChanged goes out, so its listeners find the new list.
    groupRows_->setRows(std::move(rows));
    Q_EMIT resultsChanged();
}

// The part that the card and the strip's segments share. With only cloud copies the preview path
// falls back to the keeper, and isCloud tells the two cases apart.
QVariantMap DuplicatesModel::groupLook(const DuplicateGroup& group) const {
    const auto preview = previewMember(group);
    const auto kind = kindOf(group);
    return {{QStringLiteral("id"), modelText(group.id)},
            {QStringLiteral("name"), modelText(lastComponent(group.keeper))},
            {QStringLiteral("keeper"), modelText(group.keeper)},
            {QStringLiteral("copies"), QStringLiteral("\u00d7") + QString::number(group.members.size())},
            {QStringLiteral("freed"), AppFormat::bytes(group.freedBytes())},
            {QStringLiteral("previewPath"), modelText(preview ? preview->path : group.keeper)},
            {QStringLiteral("previewKey"), pathKey(preview ? preview->path : group.keeper)},
            {QStringLiteral("kind"), modelText(name(kind))},
            {QStringLiteral("isCloud"), !preview.has_value()},
            {QStringLiteral("symbol"), modelText(largeFileKindSymbol(kind))},
            {QStringLiteral("tint"), tintName(kind)}};
}

QVariantMap DuplicatesModel::card() const {
    const auto group = selectedGroup();
    if (!group)
        return {};
    QVariantMap card = groupLook(*group);
    card.insert(QStringLiteral("folder"), parentFolderLabel(group->keeper, home_.path));
    card.insert(QStringLiteral("each"), AppFormat::bytes(group->size));
    card.insert(QStringLiteral("count"), QString::number(group->members.size()));
    card.insert(QStringLiteral("freesTitle"), Texts::text(group->mayFreeLess() ? "May free" : "Frees"));
    QVariantList rows;
    // The rows keep the order of the members. A row's position is the number that keepCopy(),
    // setCopyChecked() and revealCopy() expect, so sorting or filtering here would make them act
    // on the wrong copy.
    for (const auto& member : group->members) {
        const auto row = copyRowCase(member, group->keeper, review_.contains(member.path));
        const auto badge = copyBadge(member);
        rows.append(QVariantMap{
            {QStringLiteral("path"), modelText(FileSystemEnvironment::inNamedHome(member.path))},
            {QStringLiteral("pictureKey"), pathKey(member.path)},
            {QStringLiteral("name"), modelText(lastComponent(member.path))},
            {QStringLiteral("folder"), parentFolderLabel(member.path, home_.path)},
            {QStringLiteral("isCloud"), member.isCloud},
            {QStringLiteral("isKept"), row.isKept},
            {QStringLiteral("canCheck"), row.canCheck},
            {QStringLiteral("checked"), checked_.contains(member.path)},
            {QStringLiteral("trailing"), modelText(name(row.trailing))},
            {QStringLiteral("badgeSymbol"), badge ? badge->symbol : QString()},
            {QStringLiteral("badgeLabel"), badge ? badge->label : QString()},
            {QStringLiteral("badgeHelp"), badge ? badge->help : QString()},
            {QStringLiteral("accessibleName"), copyAccessibilityLabel(member, home_.path)},
        });
    }
    card.insert(QStringLiteral("rows"), rows);
    return card;
}

QVariantMap DuplicatesModel::header() const {
    // The total and the chip counts cover all current groups, whatever kind is chosen; only the
    // list and the strip are filtered.
    const auto groups = currentGroups();
    std::int64_t total = 0;
    std::map<LargeFileKind, qint64> counts;
    for (const auto& group : groups) {
        total += group.freedBytes();
        ++counts[kindOf(group)];
    }
    const auto parts = totalParts(AppFormat::bytes(total));
    QVariantList chips;
    for (const auto kind : presentKinds()) {
        chips.append(QVariantMap{{QStringLiteral("kind"), modelText(name(kind))},
                                 {QStringLiteral("title"), duplicatesTitle(kind)},
                                 {QStringLiteral("count"), QString::number(counts[kind])},
                                 {QStringLiteral("symbol"), modelText(largeFileKindSymbol(kind))},
                                 {QStringLiteral("tint"), tintName(kind)},
                                 {QStringLiteral("isOn"), kind_ == kind}});
    }
    return {{QStringLiteral("number"), parts.number},
            {QStringLiteral("unit"), parts.unit},
            {QStringLiteral("warning"), headerWarning(report_)},
            {QStringLiteral("allOn"), !kind_.has_value()},
            {QStringLiteral("chips"), chips}};
}

QDateTime DuplicatesModel::nowDate() const {
    return QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              ItemDate::toTimePoint(deps_.now()).time_since_epoch())
                                              .count());
}

QVariantMap DuplicatesModel::bar() const {
    qint64 count = 0;
    // Counts picks and not checked_, which can still hold paths that are in Review or no longer in
    // a group.
    for (const auto& pick : picks())
        count += static_cast<qint64>(pick.paths.size());
    QVariantMap bar{{QStringLiteral("count"), count},
                    {QStringLiteral("countText"), Texts::counted("%lld copies", count)},
                    {QStringLiteral("freed"), AppFormat::bytes(pickedBytes())}};
    // Refusals show while nothing is checked; the next check clears them. Nothing is synced on Linux:
    // a copy stays out because it changed or could not be read.
    if (count == 0 && lastRejected_ > 0)
        bar.insert(
            QStringLiteral("refused"),
            lastRejected_ == 1
                ? Texts::text("1 file changed or could not be read, so it stayed out. Scan again to see it "
                              "as it is.")
                : SizeTexts::fileCountText(lastRejected_) +
                      Texts::text(" changed or could not be read, so they stayed out. Scan again to see "
                                  "them as they are."));
    return bar;
}

QVariantMap DuplicatesModel::strip(double width) const {
    const auto groups = visibleGroups();
    const auto layout = stripLayout(groups, width);
    const auto selected = selectedGroupID();
    QVariantList segments;
    // The layout has at most eight widths and never more than there are groups, and both come from
    // the same sorted list, so the index fits both.
    for (std::size_t i = 0; i < layout.widths.size(); ++i) {
        QVariantMap segment = groupLook(groups[i]);
        segment.insert(QStringLiteral("width"), layout.widths[i]);
        segment.insert(QStringLiteral("showsName"), layout.widths[i] > StripLayout::nameWidth);
        segment.insert(QStringLiteral("selected"),
                       segment.value(QStringLiteral("id")).toString() == selected);
        segments.append(segment);
    }
    QVariantMap strip{{QStringLiteral("segments"), segments}};
    // The "more" entries are missing altogether when no group is left over, so a reader tests for
    // them.
    if (layout.moreCount > 0) {
        strip.insert(QStringLiteral("moreWidth"), layout.moreWidth);
        strip.insert(QStringLiteral("moreBytes"), AppFormat::bytes(layout.moreBytes));
        strip.insert(QStringLiteral("moreText"), Texts::counted("%lld more", layout.moreCount));
    }
    return strip;
}

QRectF DuplicatesModel::coverPlacement(double width, double height, double imageWidth,
                                       double imageHeight) const {
    // The namespace is needed: inside the class the bare name means this method, not the free
    // function.
    const CoverPlacement place = kelvarin::coverPlacement(width, height, imageWidth, imageHeight);
    return {place.x, place.y, place.width, place.height};
}

// Turns a card position into a path. Screens pass the number and not the text because fromUtf8
// replaces invalid bytes, so a shown path cannot always be turned back into the real one. The
// number refers to the members without the moved ones, and an unknown group or a position out of
// range gives none.
std::optional<std::string> DuplicatesModel::copyPath(const QString& groupID, int member) const {
    if (member < 0)
        return std::nullopt;
    const std::string id = groupID.toStdString();
    for (const auto& group : currentGroups()) {
        if (group.id == id)
            return std::size_t(member) < group.members.size()
                       ? std::optional(group.members[std::size_t(member)].path)
                       : std::nullopt;
    }
    return std::nullopt;
}

// Whether the copy may be checked is not tested here; picks() later leaves out what cannot be
// added.
void DuplicatesModel::setCopyChecked(const QString& groupID, int member, bool checked) {
    const auto path = copyPath(groupID, member);
    if (!path)
        return;
    auto paths = checked_;
    if (checked)
        paths.insert(*path);
    else
        paths.erase(*path);
    setChecked(std::move(paths));
}

void DuplicatesModel::chooseKind(const QString& kind) {
    const auto parsed = parse<LargeFileKind>(kind.toStdString());
    // Choosing the kind that is already on turns the filter off: "video" twice shows everything
    // again. A name that is no kind clears the filter as well.
    setKind(parsed && parsed != kind_ ? parsed : std::nullopt);
}

void DuplicatesModel::revealCopy(const QString& groupID, int member) {
    if (const auto path = copyPath(groupID, member); path && deps_.reveal)
        deps_.reveal(*path);
}

} // namespace kelvarin

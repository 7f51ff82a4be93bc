/*
 * Keeps the state behind the system cleanup view and turns a session's scan result into a report
 * of groups. While running, the model follows the session's revision: a new one starts a build as
 * a task, whose result replaces the report only if the session has not moved on. A changed
 * selection, set of moved paths or report ends in changedShown(), whose signal refreshes the facts
 * and makes present() hand the groups to the list and the card. The review store supplies the
 * moved paths and the rows' review state, which is cached until its list or adding state changes.
 */
#include "Features/SystemCleanup/SystemCleanupModel.h"

#include "Cleanup/ItemDate.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Review/ReviewReveal.h"
#include "Features/Review/ReviewStore.h"
#include "Features/SystemCleanup/SystemCleanupTexts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>

#include <algorithm>
#include <unordered_set>

namespace kelvarin {

namespace {

SystemCleanup::Phase phaseOf(ScanSession::Phase phase) {
    switch (phase) {
    case ScanSession::Phase::idle:
        return SystemCleanup::Phase::idle;
    case ScanSession::Phase::scanning:
        return SystemCleanup::Phase::scanning;
    case ScanSession::Phase::done:
        return SystemCleanup::Phase::done;
    case ScanSession::Phase::stopped:
        return SystemCleanup::Phase::stopped;
    case ScanSession::Phase::failed:
        return SystemCleanup::Phase::failed;
    case ScanSession::Phase::updating:
        return SystemCleanup::Phase::updating;
    }
    return SystemCleanup::Phase::idle;
}

} // namespace

SystemCleanupModel::SystemCleanupModel(ScanSession& session, SnapshotReader readSnapshots, std::string caches,
                                       QObject* parent)
    : QObject(parent), session_(session), readSnapshots_(std::move(readSnapshots)),
      caches_(std::move(caches)), groupList_(new DeveloperToolListPresenter(this)),
      groupCard_(new DeveloperCardPresenter(
          {.reviewState = [this](const DeveloperItem& row) { return reviewState(row); },
           .addToReview = [this](const DeveloperItem& row) { addToReview(row); },
           .reveal = [](const std::vector<std::string>& paths) { ReviewReveal::shared().reveal(paths); },
           .now = [this] { return now_(); }},
          this)) {
    // Calls present(), which uses both presenters, so it has to come after the initialisers that
    // create them.
    setApplicationLookup(developerApplicationLookup());
    // Taken before the connections are made, so the first signal is compared with the stage at
    // construction.
    lastStage_ = stage();
    // The stage depends on both the phase and the report, so either signal may move it;
    // stageChanged goes out only when the value differs from the last one.
    const auto stageMayMove = [this] {
        const Stage now = stage();
        if (now == lastStage_)
            return;
        lastStage_ = now;
        Q_EMIT stageChanged();
    };
    connect(this, &SystemCleanupModel::reportChanged, this, stageMayMove);
    connect(&session_, &ScanSession::phaseChanged, this, stageMayMove);
    connect(&session_, &ScanSession::phaseChanged, this, &SystemCleanupModel::gateChanged);
    connect(&session_, &ScanSession::phaseChanged, this, &SystemCleanupModel::factsChanged);
    connect(this, &SystemCleanupModel::shownChanged, this, &SystemCleanupModel::factsChanged);
    connect(this, &SystemCleanupModel::shownChanged, this, &SystemCleanupModel::present);
    connect(&session_, &ScanSession::revisionChanged, this, [this] {
        if (running_)
            follow();
    });
}

SystemCleanupModel::~SystemCleanupModel() {
    // Stopped here, while the members that the tasks' callbacks reach through `this` still exist.
    tasks_.stopAll();
}

void SystemCleanupModel::setApplicationLookup(DeveloperApplicationLookup lookup) {
    // The rows of the browsers and editors show their application's icon, as the Developer
    // section's items do.
    icons_ = std::make_unique<DeveloperApplicationIcons>(*this, std::move(lookup),
                                                         [this](DeveloperApplications found) {
                                                             // The list gets a copy and the card the original, so
                                                             // the call that moves `found` must stay last.
                                                             groupList_->setApplications(found);
                                                             groupCard_->setApplications(std::move(found));
                                                         });
    // The new icons object has not been shown any tools yet; this gives it the current ones.
    present();
}

SystemCleanupModel::Stage SystemCleanupModel::stage() const {
    return SystemCleanup::stageOf(phaseOf(session_.phase()), report_);
}

// The pointer leads into the local report, so the group is copied out before that report goes
// away.
std::optional<DeveloperTool> SystemCleanupModel::selectedGroup() const {
    const DeveloperReport shown = shownReport();
    const DeveloperTool* group = SystemCleanup::selectedGroup(shown, selection_);
    return group ? std::optional<DeveloperTool>(*group) : std::nullopt;
}

QVariantMap SystemCleanupModel::gate() const {
    QVariantList rows;
    const QStringList names = SystemCleanupTexts::groupNames();
    for (const QString& name : names)
        rows.push_back(QVariantMap{{"id", name}, {"title", name}, {"share", 0}});
    return {{"detail", SystemCleanupTexts::gateDetail(phaseOf(session_.phase()))},
            {"logsKeptFor", SystemCleanupTexts::logsKeptFor()},
            {"installersKeptFor", SystemCleanupTexts::installersKeptFor()},
            {"groupNames", names},
            {"groupRows", rows}};
}

// An unknown size gives an empty text, while a known size of zero is still formatted.
QString SystemCleanupModel::unidentifiedCachesText() const {
    return unidentifiedCaches_ ? SizeTexts::formatBytes(*unidentifiedCaches_) : QString();
}

QString SystemCleanupModel::stageName() const {
    // Indexed by the enum's value: the names must stay in the order of Stage's enumerators.
    static constexpr const char* names[] = {"idle", "scanning", "unreadable", "matching", "empty", "ready"};
    return QString::fromLatin1(names[static_cast<int>(stage())]);
}

QVariantMap SystemCleanupModel::facts() const {
    return SystemCleanupTexts::facts(shownReport(), session_.phase() == ScanSession::Phase::stopped);
}

QString SystemCleanupModel::listNote() const {
    return SystemCleanupTexts::listNote();
}

void SystemCleanupModel::changedShown() {
    // Counted before the signal, so a slot that reads the counter already sees the new value.
    ++shownChanges_;
    Q_EMIT shownChanged();
}

void SystemCleanupModel::setSelection(std::string key) {
    if (key == selection_)
        return;
    selection_ = std::move(key);
    Q_EMIT selectionChanged();
    changedShown();
}

void SystemCleanupModel::setArrival(std::string key) {
    if (key == arrival_)
        return;
    arrival_ = std::move(key);
    Q_EMIT arrivalChanged();
}

// Gives the key of the group on display, or an empty one when the detail pane shows something
// else. Callers take it before they change the report or the moved paths and pass it to
// keepShownGroup() afterwards.
std::string SystemCleanupModel::shownGroupKey() const {
    const DeveloperReport shown = shownReport();
    if (SystemCleanup::detailOf(shown, selection_, listsSnapshots()) != SystemCleanup::Detail::group)
        return {};
    const DeveloperTool* group = SystemCleanup::selectedGroup(shown, selection_);
    return group ? group->ecosystem : std::string();
}

// Makes the group that was on display the explicit selection if the changed report still has it,
// so that the change does not switch the pane to another group. It does not call changedShown();
// the callers do so once their change is complete.
void SystemCleanupModel::keepShownGroup(const std::string& before) {
    if (before.empty() || before == selection_)
        return;
    const DeveloperReport shown = shownReport();
    if (std::ranges::find(shown.tools, before, &DeveloperTool::ecosystem) == shown.tools.end())
        return;
    selection_ = before;
    Q_EMIT selectionChanged();
}

void SystemCleanupModel::setMovedPaths(std::set<std::string> paths) {
    if (paths == movedPaths_)
        return;
    // Has to be read before the paths are replaced, since the shown group may differ afterwards.
    const std::string before = shownGroupKey();
    movedPaths_ = std::move(paths);
    keepShownGroup(before);
    changedShown();
}

void SystemCleanupModel::setSnapshots(Snapshots snapshots) {
    if (snapshots == snapshots_)
        return;
    snapshots_ = std::move(snapshots);
    Q_EMIT snapshotsChanged();
}

void SystemCleanupModel::setRunning(bool running) {
    if (running == running_)
        return;
    running_ = running;
    Q_EMIT runningChanged();
    // Catches up with a revision that moved while the model was not running. Switching off does
    // not cancel a build under way; it only keeps the next from starting.
    if (running_)
        follow();
}

// Brings the report up to the session's revision, or does nothing if it is there already. Called
// on each revision while running, when running starts and when a build ends.
void SystemCleanupModel::follow() {
    // One build at a time; a revision that moves meanwhile is taken up when it ends.
    if (building_ || !running_)
        return;
    const int revision = session_.revision();
    if (revision == builtRevision_)
        return;
    // Without a scan result there is nothing to build from: the old report is dropped and the
    // revision marked as done. The signals go out only if there was something to drop.
    if (!session_.result()) {
        const bool had = report_ || unidentifiedCaches_;
        report_.reset();
        unidentifiedCaches_.reset();
        builtRevision_ = revision;
        if (had) {
            Q_EMIT reportChanged();
            changedShown();
        }
        return;
    }
    building_ = true;
    ++buildsStarted_;
    // The work gets its inputs by capture and no `this`, so it does not read the model's members
    // while they change.
    tasks_.launch(
        "SystemCleanup.build",
        [tree = session_.result()->tree, inaccessible = session_.result()->inaccessible,
         rules = session_.rules(), context = session_.matchContext(), caches = caches_](std::stop_token) {
            return SystemCleanup::build(tree, rules, context, inaccessible, caches);
        },
        [this, revision](MainThreadTasks::Task, SystemCleanup::Build built) {
            // Cleared first, or the follow() at the end would return at once.
            building_ = false;
            // If the build was for revision 5 and the session is now at 6, the result is dropped
            // and builtRevision_ stays as it was, so follow() below starts a build for 6.
            if (session_.revision() == revision) {
                const std::string before = shownGroupKey();
                report_ = std::move(built.report);
                unidentifiedCaches_ = built.unidentifiedCaches;
                builtRevision_ = revision;
                keepShownGroup(before);
                Q_EMIT reportChanged();
                changedShown();
            }
            follow();
        });
}

QString SystemCleanupModel::detailName() const {
    // In the order of Detail's enumerators, whose value is the index.
    static constexpr const char* names[] = {"group", "snapshots", "nothing"};
    return QString::fromLatin1(
        names[static_cast<int>(SystemCleanup::detailOf(shownReport(), selection_, listsSnapshots()))]);
}

void SystemCleanupModel::present() {
    const DeveloperReport shown = shownReport();
    const DeveloperTool* group = SystemCleanup::selectedGroup(shown, selection_);
    const bool showsGroup =
        SystemCleanup::detailOf(shown, selection_, listsSnapshots()) == SystemCleanup::Detail::group;
    // The list marks a group only while the detail pane shows one, whereas the card below gets the
    // selected group in either case.
    groupList_->setInputs(shown.tools, {},
                          showsGroup && group ? std::optional(group->ecosystem) : std::nullopt);
    groupCard_->setTool(group ? std::optional(*group) : std::nullopt);
    icons_->show(shown.tools, {});
}

// ---- Review ----

void SystemCleanupModel::setReview(ReviewStore* review, Clock now) {
    // The links to the former store are cut first, so that it can no longer change this model. A
    // link that was never made is harmless to disconnect.
    for (QMetaObject::Connection& link : reviewLinks_)
        disconnect(link);
    review_ = review;
    now_ = std::move(now);
    if (review_) {
        // The signal reports only later changes, so the paths already moved are taken over here.
        setMovedPaths(review_->movedPaths());
        reviewLinks_[0] = connect(review_, &ReviewStore::movedPathsChanged, this,
                                  [this] { setMovedPaths(review_->movedPaths()); });
        reviewLinks_[1] =
            connect(review_, &ReviewStore::listChanged, this, &SystemCleanupModel::reviewChanged);
        reviewLinks_[2] =
            connect(review_, &ReviewStore::addingChanged, this, &SystemCleanupModel::reviewChanged);
    }
    reviewChanged();
}

void SystemCleanupModel::reviewChanged() {
    // Dropped before the refresh, so that rows asking for their state get it from the store's
    // present list.
    facts_.reset();
    groupCard_->refresh();
}

// Row state comes from facts gathered on the first request after a change and reused until
// reviewChanged() drops them. Without a store no row has a review state.
DeveloperReviewState SystemCleanupModel::reviewState(const DeveloperItem& row) const {
    if (!review_)
        return DeveloperReviewState::of(DeveloperReviewState::Kind::none);
    if (!facts_) {
        // Gathered once per change of the list: every row of the card asks.
        auto paths = std::make_shared<std::unordered_set<std::string>>();
        for (const ReviewItem& item : review_->list().items)
            paths->insert(item.path());
        // The lambda shares ownership of the set, which therefore outlives this call and is not
        // duplicated when the facts are copied.
        facts_ = DeveloperReviewFacts{
            [paths](const std::string& path) { return paths->contains(path); }, {}, review_->adding()};
    }
    return DeveloperReview::entryReviewState(row, *facts_, std::nullopt);
}

void SystemCleanupModel::addToReview(const DeveloperItem& row) {
    if (!review_ || !session_.result() || !report_ || !report_->tree)
        return;
    std::vector<RuleMatch> matches;
    // Entries without a rule match are passed over, so a row may add fewer items than it shows.
    for (const DeveloperEntry& entry : row.entries)
        if (entry.match)
            matches.push_back(*entry.match);
    // Falls back to the model's clock when the session has no scan time.
    const double scannedAt = ItemDate::fromTimePoint(session_.lastScan().value_or(now_()));
    // What the store refused is said on the card the row belongs to.
    review_->addMatches(std::move(matches), *report_->tree, scannedAt, ModuleID::systemCleanup, {},
                        [card = QPointer(groupCard_)](const ReviewAddOutcome& outcome) {
                            if (card)
                                card->setRefusal(outcome.refusal());
                        });
}

// ---- Panels ----

QString SystemCleanupModel::snapshotCountText() const {
    return SystemCleanupTexts::snapshotCount(snapshots_);
}

QString SystemCleanupModel::snapshotOldestText() const {
    return SystemCleanupTexts::snapshotOldest(snapshots_, QLocale().name().toUtf8().constData());
}

void SystemCleanupModel::revealCaches() const {
    ReviewReveal::shared().reveal({caches_});
}

void SystemCleanupModel::copySnapshotCommand() const {
    // The command is only put on the clipboard; nothing here runs it.
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(QString::fromLatin1(deleteSnapshotsCommand));
    }
}

void SystemCleanupModel::openDiskUtility() const {
    // No application answers to Disk Utility's identifier here: as where it is not installed,
    // nothing opens.
}

void SystemCleanupModel::readSnapshots() {
    if (!readSnapshots_)
        return;
    // The reader is copied into the task. No value from it means the snapshots are unknown, which
    // is kept apart from an empty list, meaning that the reading gave none.
    tasks_.launch(
        "SystemCleanup.snapshots", [read = readSnapshots_](std::stop_token) { return read(); },
        [this](MainThreadTasks::Task, std::optional<std::vector<std::optional<Snapshots::Date>>> dates) {
            setSnapshots(dates ? Snapshots::of(std::move(*dates)) : Snapshots::unknown());
        });
}

} // namespace kelvarin

/*
 * Keeps the leftovers report in step with the scan session and turns checked apps into review
 * items. While running, a new session revision goes through requestFollow() to refresh(), which
 * copies its inputs, launches a task on the copies and stores the report in the finish callback;
 * didMove() takes the same way after data has moved. The setters compare before they store and
 * emit, so listeners hear of real changes only. The callers' done functions run on the early
 * returns too, so a caller can rely on them to go on.
 */
#include "Features/Leftovers/LeftoversModel.h"

#include "Cleanup/ItemDate.h"

#include <algorithm>
#include <memory>

namespace kelvarin {

LeftoversModel::LeftoversModel(ScanSession& session, LeftoversReview* review, Dependencies dependencies,
                               QObject* parent)
    : QObject(parent), session_(session), review_(review), deps_(std::move(dependencies)) {
    // Fills in the optional dependencies once, so later code can call now and ignored without a
    // test. running may stay empty and is tested where it is used.
    if (!deps_.now)
        deps_.now = [] { return ItemDate::fromTimePoint(std::chrono::system_clock::now()); };
    if (!deps_.ignored)
        deps_.ignored = [] { return IgnoredFolders{}; };
    connect(&session_, &ScanSession::phaseChanged, this, &LeftoversModel::stageChanged);
    // The stage is computed from the session's phase and the report, so a change of either
    // announces it, even when the resulting stage is the same.
    connect(this, &LeftoversModel::reportChanged, this, &LeftoversModel::stageChanged);
}

LeftoversModel::~LeftoversModel() = default;

LeftoversModel::Stage LeftoversModel::stage() const {
    using Phase = ScanSession::Phase;
    const Phase phase = session_.phase();
    // Scanning and failed come before the report, so a report from an earlier scan does not show
    // as ready during a new one. Waiting means the session has left idle but no report exists yet.
    if (phase == Phase::scanning)
        return Stage::scanning;
    if (phase == Phase::failed)
        return Stage::failed;
    if (report_)
        return report_->isEmpty() ? Stage::empty : Stage::ready;
    return phase != Phase::idle ? Stage::waiting : Stage::idle;
}

LeftoverReport LeftoversModel::shownReport() const {
    return report_ ? report_->removing(movedPaths_) : LeftoverReport{};
}

void LeftoversModel::setRunning(bool running) {
    if (running == running_)
        return;
    running_ = running;
    Q_EMIT runningChanged();
    // Dropping the old connection first keeps revisions from being followed twice. Stopping does
    // not cancel a refresh already launched; its report is still stored if it is current.
    disconnect(revisionConnection_);
    if (running_) {
        revisionConnection_ =
            connect(&session_, &ScanSession::revisionChanged, this, &LeftoversModel::requestFollow);
        requestFollow();
    }
}

// One follow step at a time: a revision that comes during a run gives one more step after it.
void LeftoversModel::requestFollow() {
    // running_ is tested first, so a stopped model does not begin a step. Each step that begins
    // must reach finish, the early return below included, or the next revision would find the step
    // still open.
    if (!running_ || !follows_.begin())
        return;
    const auto finish = [this] {
        if (follows_.end())
            requestFollow();
    };
    const int revision = session_.revision();
    if (revision == shownRevision_) {
        finish();
        return;
    }
    // Moved paths and the outcome belong to the earlier revision. They are cleared before
    // refresh(), which copies movedPaths_ into its input.
    setMovedPaths({});
    setOutcome(std::nullopt);
    refresh(revision, finish);
}

void LeftoversModel::refresh(int revision, std::function<void()> done) {
    const auto& result = session_.result();
    if (!result) {
        // A session without a result clears the report and still marks the revision as shown, so
        // it is not followed again.
        setReport(std::nullopt);
        shownRevision_ = revision;
        if (done)
            done();
        return;
    }
    // Tells apart two refreshes of the same revision, as when didMove() comes during a follow
    // step: if the first took 4 and the second 5, the first finds 4 != 5 at its end and its report
    // is dropped.
    const int generation = ++generation_;
    // Values copied here; the run reads nothing else. The running apps are read by the run: on
    // Linux that walks /proc.
    struct Input {
        ScanResult result;
        RuleSet rules;
        MatchContext context;
        std::vector<std::string> denied;
        std::function<std::vector<std::string>()> running;
        IgnoredFolders ignored;
        std::set<std::string> moved;
        LeftoverSources sources;
    };
    // ignored is called here, before the launch, while running is copied uncalled and runs inside
    // the task.
    auto input = std::make_shared<Input>(Input{*result,
                                               session_.rules(),
                                               session_.matchContext(),
                                               {},
                                               deps_.running,
                                               deps_.ignored(),
                                               movedPaths_,
                                               deps_.sources});
    for (const auto& item : result->inaccessible)
        input->denied.push_back(item.path);
    tasks_.launch(
        "Leftovers.refresh",
        [input](std::stop_token) {
            const auto running = input->running ? input->running() : std::vector<std::string>{};
            return LeftoverFinder::refresh(input->sources, {.tree = input->result.tree,
                                                            .rules = input->rules,
                                                            .context = input->context,
                                                            .denied = input->denied,
                                                            .running = running,
                                                            .moved = input->moved,
                                                            .ignored = input->ignored});
        },
        [this, generation, revision, done = std::move(done)](MainThreadTasks::Task, LeftoverReport report) {
            // A later refresh, or a newer revision, wins.
            if (generation == generation_ && session_.revision() == revision) {
                setReport(std::move(report));
                shownRevision_ = revision;
            }
            // Called even when the report was dropped, since a follow step ends through it.
            if (done)
                done();
        });
}

void LeftoversModel::didMove(const std::set<std::string>& paths, std::function<void()> done) {
    if (!report_) {
        if (done)
            done();
        return;
    }
    std::optional<LeftoverApp> first;
    // An outcome names one app: if the paths touch several, the first in report order is taken. It
    // is copied because the refresh below replaces the report it comes from.
    for (const auto& app : report_->apps)
        if (std::ranges::any_of(app.items,
                                [&](const FootprintItem& item) { return paths.contains(item.path); })) {
            first = app;
            break;
        }
    if (!first) {
        if (done)
            done();
        return;
    }
    std::set<std::string> moved = movedPaths_;
    moved.insert(paths.begin(), paths.end());
    // Set before the refresh, so shownReport() hides the moved items at once and the refresh gets
    // the paths in its input.
    setMovedPaths(std::move(moved));
    refresh(session_.revision(), [this, first = *first, paths, done = std::move(done)] {
        Outcome outcome{.identifier = first.identifier, .movedBytes = 0, .remaining = {}};
        // Sizes come from the copy taken before the refresh. An unknown size adds nothing: moved
        // items of 300, 200 and unknown give 500.
        for (const auto& item : first.items)
            if (paths.contains(item.path))
                outcome.movedBytes += item.bytes.value_or(0);
        // What remains is read from the report held after the refresh; an app no longer listed
        // there leaves the list empty.
        if (report_)
            for (const auto& app : report_->apps)
                if (app.id() == first.id()) {
                    std::ranges::copy_if(
                        app.items, std::back_inserter(outcome.remaining),
                        [&](const FootprintItem& item) { return !paths.contains(item.path); });
                    break;
                }
        setOutcome(std::move(outcome));
        if (done)
            done();
    });
}

std::vector<LeftoverApp> LeftoversModel::appsToAdd() const {
    const auto inReview = review_ ? review_->itemPaths() : std::unordered_set<std::string>{};
    std::vector<LeftoverApp> apps;
    for (auto& app : shownReport().gone()) {
        if (!checked_.contains(app.id()))
            continue;
        // One offerable item not yet in the review is enough to return the whole app; addChecked()
        // drops the items already there.
        if (std::ranges::any_of(app.items, [&](const FootprintItem& item) {
                return isOfferable(item) && !inReview.contains(item.path);
            }))
            apps.push_back(std::move(app));
    }
    return apps;
}

void LeftoversModel::addChecked(std::function<void()> done) {
    auto apps = appsToAdd();
    if (apps.empty() || !review_) {
        if (done)
            done();
        return;
    }
    setAdding(true);
    const auto lastScan = session_.lastScan();
    // Items carry the time of the last scan, or the present time when the session has none.
    const double scannedAt = lastScan ? ItemDate::fromTimePoint(*lastScan) : deps_.now();
    tasks_.launch(
        "Leftovers.add",
        [apps, scannedAt](std::stop_token) {
            std::vector<ReviewItem> items;
            for (const auto& app : apps)
                for (auto& item : app.reviewItems(scannedAt))
                    items.push_back(std::move(item));
            return items;
        },
        [this, apps, done = std::move(done)](MainThreadTasks::Task, std::vector<ReviewItem> items) {
            // The review is read again because it may have changed while the task ran; without
            // this an item could be added twice.
            const auto inReview = review_->itemPaths();
            std::erase_if(items, [&](const ReviewItem& item) { return inReview.contains(item.path()); });
            if (!items.empty())
                review_->add(items, {});
            // Starts from the checks as they are now, so apps checked during the run stay checked
            // and only the added ones are cleared.
            std::set<std::string> checked = checked_;
            for (const auto& app : apps)
                checked.erase(app.id());
            setChecked(std::move(checked));
            setAdding(false);
            if (done)
                done();
        });
}

void LeftoversModel::setSelection(std::optional<std::string> selection) {
    if (selection == selection_)
        return;
    selection_ = std::move(selection);
    Q_EMIT selectionChanged();
}

QString LeftoversModel::selectionText() const {
    return selection_ ? QString::fromStdString(*selection_) : QString();
}

void LeftoversModel::setSelectionText(const QString& text) {
    // Empty text means no selection. IDs are lower-cased here as in setCheckedList() and
    // setAppChecked(), so "Org.App" and "org.app" select the same entry.
    setSelection(text.isEmpty() ? std::nullopt : std::optional(text.toLower().toStdString()));
}

void LeftoversModel::setFilter(Filter filter) {
    if (filter == filter_)
        return;
    filter_ = filter;
    Q_EMIT filterChanged();
}

void LeftoversModel::setChecked(std::set<std::string> checked) {
    if (checked == checked_)
        return;
    checked_ = std::move(checked);
    Q_EMIT checkedChanged();
}

QStringList LeftoversModel::checkedList() const {
    QStringList list;
    for (const auto& id : checked_)
        list.append(QString::fromStdString(id));
    return list;
}

void LeftoversModel::setCheckedList(const QStringList& list) {
    std::set<std::string> checked;
    for (const auto& id : list)
        checked.insert(id.toLower().toStdString());
    setChecked(std::move(checked));
}

void LeftoversModel::setAppChecked(const QString& id, bool checked) {
    // Works on a copy and leaves the comparison to setChecked(), so checking an app twice emits
    // one signal.
    std::set<std::string> ids = checked_;
    if (checked)
        ids.insert(id.toLower().toStdString());
    else
        ids.erase(id.toLower().toStdString());
    setChecked(std::move(ids));
}

void LeftoversModel::setReport(std::optional<LeftoverReport> report) {
    // A refresh that finds the same leftovers emits nothing, and the stage, which follows
    // reportChanged, is not announced either.
    if (report == report_)
        return;
    report_ = std::move(report);
    Q_EMIT reportChanged();
}

void LeftoversModel::setOutcome(std::optional<Outcome> outcome) {
    if (outcome == outcome_)
        return;
    outcome_ = std::move(outcome);
    Q_EMIT outcomeChanged();
}

void LeftoversModel::setMovedPaths(std::set<std::string> paths) {
    if (paths == movedPaths_)
        return;
    movedPaths_ = std::move(paths);
    Q_EMIT movedPathsChanged();
}

void LeftoversModel::setAdding(bool adding) {
    if (adding == isAdding_)
        return;
    isAdding_ = adding;
    Q_EMIT addingChanged();
}

} // namespace kelvarin

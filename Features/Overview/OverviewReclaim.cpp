/*
 * Keeps the report of reclaimable places current and hands its matches to the Review store.
 * `reclaim_` holds the report as built and `movedPaths_` the paths to leave out; `shownReclaim`
 * joins the two for display, the lens and the send. Changes to either end in `refreshReclaimLens`,
 * which redraws the lens or turns it off when no group is left. Builds are numbered, so a late
 * answer cannot replace newer state. Adding to Review runs as up to two sends, the second started
 * by the first one's answer.
 */
#include "Features/Overview/OverviewModel.h"

#include "Cleanup/ItemDate.h"
#include "Features/Review/ReviewStore.h"

#include <utility>

namespace kelvarin {

namespace {

// The window's Review store as "Add to Review" sees it.
class StoreTarget final : public OverviewReviewTarget {
public:
    explicit StoreTarget(ReviewStore& store) : store_(&store) {}
    // Once the store is gone this answers false, and the two methods below do nothing.
    bool contains(const std::string& path) const override { return store_ && store_->contains(path); }
    void addMatches(std::vector<RuleMatch> matches, ScanTree tree, double scannedAt, ModuleID source,
                    std::function<void(const ReviewAddOutcome&)> done) override {
        if (!store_)
            return;
        store_->addMatches(std::move(matches), std::move(tree), scannedAt, std::move(source), {},
                           std::move(done));
    }
    void openTray() override {
        if (store_)
            store_->setTrayOpen(true);
    }

private:
    // Does not own the store: a QPointer turns null when its object is destroyed, which is what
    // the checks above rely on.
    QPointer<ReviewStore> store_;
};

} // namespace

// Shared ownership lets the callbacks of a running add keep this adapter alive; it does not keep
// the store alive.
std::shared_ptr<OverviewReviewTarget> OverviewReviewTarget::of(ReviewStore& store) {
    return std::make_shared<StoreTarget>(store);
}

// Filters on every call and leaves `reclaim_` whole, so an entry can show again once its path
// leaves the moved set. During a scan of the selected session the result is empty, whatever
// `reclaim_` holds.
ReclaimReport OverviewModel::shownReclaim() const {
    if (sessions_.selected()->phase() == ScanSession::Phase::scanning)
        return ReclaimReport::empty();
    return reclaim_.removingMoved(movedPaths_);
}

// Takes a new number before launching, and only the answer with the latest number counts. With
// builds 5 and 6 under way, the answer of 5 finds the counter at 6 and is dropped, whichever
// finishes first.
void OverviewModel::refreshReclaim(std::function<ReclaimReport()> build) {
    const std::uint64_t generation = ++reclaimGeneration_;
    launch(std::move(build), [this, generation](ReclaimReport report) {
        if (generation != reclaimGeneration_)
            return;
        // Must be compared before the move below overwrites the old report.
        const bool changed = !(report == reclaim_);
        // An equal report still brings its own tree, the one its nodes belong to.
        reclaim_ = std::move(report);
        if (changed) {
            setReclaimNote({}); // said of the places shown before
            Q_EMIT reclaimChanged();
        }
        // Runs for an equal report too, so an active lens takes its marks from the report just
        // stored.
        refreshReclaimLens();
    });
}

void OverviewModel::clearReclaim() {
    // Raised even when the early return follows, so a build still running cannot bring a report
    // back after the clear.
    ++reclaimGeneration_;
    if (!reclaim_.hasGroups() && lens_ != OverviewLens::reclaim)
        return;
    const bool changed = !(reclaim_ == ReclaimReport::empty());
    reclaim_ = ReclaimReport::empty();
    setReclaimNote({});
    if (changed)
        Q_EMIT reclaimChanged();
    refreshReclaimLens();
}

void OverviewModel::setReclaimNote(const QString& note) {
    if (reclaimNote_ == note)
        return;
    reclaimNote_ = note;
    Q_EMIT reclaimNoteChanged();
}

// Expects the new state to be stored already, since it decides by `shownReclaim`. It does nothing
// while another lens, or none, is on.
void OverviewModel::refreshReclaimLens() {
    if (lens_ != OverviewLens::reclaim)
        return;
    if (shownReclaim().hasGroups())
        applyLens();
    else
        setLens(std::nullopt);
}

// Turning the lens off works at any time; turning it on needs at least one shown group.
void OverviewModel::toggleReclaimLens() {
    if (lens_ == OverviewLens::reclaim)
        setLens(std::nullopt);
    else if (shownReclaim().hasGroups())
        setLens(OverviewLens::reclaim);
}

void OverviewModel::setMovedPaths(std::set<std::string> paths) {
    if (paths == movedPaths_)
        return;
    movedPaths_ = std::move(paths);
    Q_EMIT movedPathsChanged();
    // `reclaim_` itself is unchanged, but what `shownReclaim` returns depends on the moved paths,
    // so its readers must ask again.
    Q_EMIT reclaimChanged();
    refreshReclaimLens();
}

void OverviewModel::followReviewStore(ReviewStore* store) {
    // Drops the previous store first, so only one store at a time feeds the moved paths.
    disconnect(reviewConnection_);
    if (!store) {
        setMovedPaths({});
        return;
    }
    // Qt ends the connection when either the store or this model is destroyed, so the captured raw
    // pointers are not used after that.
    reviewConnection_ = connect(store, &ReviewStore::movedPathsChanged, this,
                                [this, store] { setMovedPaths(store->movedPaths()); });
    // The signal reports later changes only, so the present set is read once here.
    setMovedPaths(store->movedPaths());
}

void OverviewModel::addReclaimToReview(ReviewStore* store) {
    if (store)
        addReclaimToReview(OverviewReviewTarget::of(*store));
}

// Splits the shown entries by rule module and sends the developer matches first, then the others.
// With 3 developer and 2 other matches, the first send carries 3, its answer starts the second
// with 2, and that answer runs `finish`. An empty half is skipped.
void OverviewModel::addReclaimToReview(std::shared_ptr<OverviewReviewTarget> target) {
    if (lens_ == OverviewLens::reclaim)
        setLens(std::nullopt);
    const std::shared_ptr<ScanSession> s = sessions_.selected();
    // Only the startup session with a finished result can be sent, but the lens has been turned
    // off by then in any case.
    if (s != sessions_.startup() || !s->result())
        return;
    const ReclaimReport shown = shownReclaim();
    std::vector<RuleMatch> developer, system;
    for (const ReclaimReport::Group& group : shown.groups)
        for (const ReclaimReport::Entry& entry : group.entries)
            if (!target->contains(entry.path))
                (entry.match.rule->module == RuleModule::developer ? developer : system)
                    .push_back(entry.match);
    const double scannedAt = ItemDate::fromTimePoint(s->lastScan().value_or(deps_.now()));
    // The report's own tree: the one its nodes name, even after a newer result replaced it.
    const ScanTree tree = shown.tree ? *shown.tree : s->result()->tree;

    // The two sends' answers together: an add that took nothing shows why beside the button
    // instead of opening a tray that has nothing new to show.
    auto outcome = std::make_shared<ReviewAddOutcome>();
    // The answers may come after the model is gone. The tray can still open then; only the note is
    // skipped.
    QPointer<OverviewModel> self(this);
    auto finish = [self, target, outcome] {
        const QString note = outcome->refusal();
        if (note.isEmpty())
            target->openTray();
        if (self)
            self->setReclaimNote(note);
    };
    // Mutable because it moves `system` out of its own capture, so it may run only once.
    auto sendSystem = [target, system = std::move(system), tree, scannedAt, outcome, finish]() mutable {
        if (system.empty()) {
            finish();
            return;
        }
        target->addMatches(std::move(system), tree, scannedAt, ModuleID::systemCleanup,
                           [outcome, finish](const ReviewAddOutcome& answer) {
                               outcome->join(answer);
                               finish();
                           });
    };
    if (developer.empty())
        sendSystem();
    else
        target->addMatches(
            std::move(developer), tree, scannedAt, ModuleID::developer,
            [outcome, sendSystem = std::move(sendSystem)](const ReviewAddOutcome& answer) mutable {
                outcome->join(answer);
                sendSystem();
            });
}

} // namespace kelvarin

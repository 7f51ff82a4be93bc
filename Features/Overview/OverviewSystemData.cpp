/*
 * Builds, shows and clears the System Data report, and applies whichever lens is on to the city
 * scene. A refresh measures and builds in a launched job and stores the answer only if no later
 * refresh or clear has happened. `systemDataDidChange` then reapplies the lens or turns it off
 * when no part is left. The report belongs to the startup session, so it is hidden while another
 * one is selected.
 */
#include "Features/Overview/OutsideMeasure.h"
#include "Features/Overview/OverviewModel.h"

#include <utility>

namespace kelvarin {

// The returned function owns its copy of `joined`, so it can run long after the caller's list is
// gone.
OverviewModel::MeasureOutside OverviewModel::defaultMeasureOutside(std::vector<std::string> joined) {
    return [joined = std::move(joined)](std::int64_t used, const std::string& rootPath) {
        return measureOutside(used, rootPath, joined);
    };
}

// Returns a reference to either the stored or the empty report; `systemData_` stays stored while
// it is hidden.
const SystemDataReport& OverviewModel::shownSystemData() const {
    const auto& selected = sessions_.selected();
    if (selected->phase() == ScanSession::Phase::scanning || selected != sessions_.startup())
        return SystemDataReport::empty();
    return systemData_;
}

void OverviewModel::refreshSystemData(const ScanTree& tree, const std::vector<InaccessibleItem>& inaccessible,
                                      std::int64_t used) {
    const std::shared_ptr<ScanSession> s = sessions_.selected();
    if (s != sessions_.startup()) {
        clearSystemData();
        return;
    }
    const std::uint64_t generation = ++systemDataGeneration_;
    // Captures the session's values now, so the build does not reach back into the session or the
    // model. A stopped scan marks the report as a lower bound.
    launch(
        [measure = deps_.measureOutside, build = deps_.buildSystemData, tree, inaccessible, used,
         rules = s->rules(), root = s->rootPath(), lower = s->phase() == ScanSession::Phase::stopped] {
            return build(tree, rules, inaccessible, measure(used, root), lower);
        },
        [this, generation](SystemDataReport report) {
            // A later refresh or clear has raised the counter, so this answer is out of date.
            if (generation != systemDataGeneration_)
                return;
            // An equal report sends no change signal, but an active lens is still applied again.
            if (report == systemData_)
                return systemDataDidChange();
            systemData_ = std::move(report);
            Q_EMIT systemDataChanged();
            systemDataDidChange();
        });
}

void OverviewModel::clearSystemData() {
    // Comes before the early return so that a running build is discarded even when there is
    // nothing to clear.
    ++systemDataGeneration_;
    if (!systemData_.hasParts() && lens_ != OverviewLens::systemData)
        return;
    if (!(systemData_ == SystemDataReport::empty())) {
        systemData_ = SystemDataReport::empty();
        Q_EMIT systemDataChanged();
    }
    systemDataDidChange();
}

void OverviewModel::systemDataDidChange() {
    if (lens_ != OverviewLens::systemData)
        return;
    if (shownSystemData().hasParts())
        applyLens();
    else
        setLens(std::nullopt);
}

void OverviewModel::toggleSystemDataLens() {
    if (lens_ == OverviewLens::systemData)
        setLens(std::nullopt);
    else if (shownSystemData().hasParts())
        setLens(OverviewLens::systemData);
}

// Stores the kind without checking that the report has such a part; the readers look it up.
void OverviewModel::setSystemDataCard(std::optional<SystemDataReport::Kind> kind) {
    if (kind == systemDataCard_)
        return;
    systemDataCard_ = kind;
    Q_EMIT systemDataCardChanged();
}

// Marks first, so the tint and the marking never show the previous lens's places.
void OverviewModel::applyLens() {
    if (lens_ == OverviewLens::reclaim) {
        const ReclaimReport shown = shownReclaim();
        scene_->setMarks(shown.marks(), shown.markTags());
    } else if (lens_ == OverviewLens::systemData) {
        const SystemDataReport& shown = shownSystemData();
        scene_->setMarks(shown.marks, shown.markTags());
    }
    // White serves the reclaim lens and also the case of no lens, where the marks stay as they
    // were and only the marking is switched off below.
    scene_->setMarkTint(lens_ == OverviewLens::systemData ? CityMarkTint::of(PaletteCategory::system)
                                                          : CityMarkTint::white());
    scene_->setMarking(lens_.has_value());
    // The card belongs to the System Data lens, so it closes when any other state is applied.
    if (lens_ != OverviewLens::systemData)
        setSystemDataCard(std::nullopt);
}

} // namespace kelvarin

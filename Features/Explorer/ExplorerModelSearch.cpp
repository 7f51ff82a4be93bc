/*
 * Turns filter, text and order changes into a delayed search of the shown tree. Each run cancels
 * the one before, shows a running state that keeps the previous result, and starts the task when
 * the timer fires. A generation number and the shown key keep late results out.
 */
#include "Features/Explorer/ExplorerModel.h"

#include "Features/HUD/InterfaceClock.h"

namespace kelvarin {

namespace {

bool sameScanAndRoot(const std::optional<ScanKey>& a, const std::optional<ScanKey>& b) {
    return a == b;
}

} // namespace

void ExplorerModel::applyFilter(ExplorerFilter filter) {
    if (filter == filter_)
        return;
    filter_ = std::move(filter);
    Q_EMIT filterChanged();
    runSearch();
}

void ExplorerModel::setSearchText(std::string text) {
    if (text != searchText_) {
        searchText_ = std::move(text);
        Q_EMIT searchTextChanged();
    }
    ExplorerFilter changed = filter_;
    // The text is kept as typed while the filter gets the trimmed query, so adding a trailing
    // space starts no new search.
    changed.query = ExplorerFilter::trimmed(searchText_);
    applyFilter(std::move(changed));
}

void ExplorerModel::runSearch() {
    cancelSearch();
    if (filter_.isActive() && tree_) {
        const std::uint64_t generation = ++searchGeneration_;
        const bool wasShown = search_.has_value();
        setSearch(ExplorerSearchState{search_ ? search_->result : ExplorerSearch::Result{}, true});
        // The lines switch from outline to search just once; later runs keep the earlier result
        // until the new one lands.
        if (!wasShown)
            rebuildLines();
        InterfaceClock& clock = deps_.clock ? *deps_.clock : InterfaceClock::current();
        searchTimer_ = clock.after(deps_.searchDelay, [this, generation] { startSearch(generation); });
        return;
    }
    if (search_) {
        setSearch(std::nullopt);
        rebuildLines();
    }
}

void ExplorerModel::startSearch(std::uint64_t generation) {
    searchTimer_.reset();
    if (!tree_ || generation != searchGeneration_)
        return;
    searchTask_ = tasks_.launch(
        "Explorer.search",
        [tree = tree_->tree, root = tree_->root, filter = filter_, order = order_, now = deps_.now(),
         types = deps_.types](std::stop_token stop) {
            return ExplorerSearch::run(
                tree, root, filter, order, now, [&stop] { return stop.stop_requested(); }, *types);
        },
        [this, generation, kept = shown_](MainThreadTasks::Task task, ExplorerSearch::Result result) {
            // A newer search may already own this field, so it is cleared only by its own task.
            if (searchTask_ == task)
                searchTask_.reset();
            if (generation != searchGeneration_ || !sameScanAndRoot(kept, shown_) || !search_)
                return;
            setSearch(ExplorerSearchState{std::move(result), false});
            rebuildLines();
        });
}

void ExplorerModel::cancelSearch() {
    searchTimer_.reset();
    if (searchTask_)
        tasks_.stop(*searchTask_);
    searchTask_.reset();
}

} // namespace kelvarin

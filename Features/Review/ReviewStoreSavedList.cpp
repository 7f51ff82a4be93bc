/*
 * Loads the saved Review rows and joins them to the live list. restore hands the reading to a
 * spawned task, which posts its result back to the store's own thread, where mergeRestored changes
 * the members. restoreStarted_ lets the load begin once, isRestored_ marks the list as in place,
 * and callers wait in restoreWaiters until the load has ended. keeperOver builds the callbacks
 * that reach the rows through the history.
 */
#include "Features/Review/ReviewStore.h"

#include "Features/Review/ReviewStorePrivate.h"

#include "Cleanup/ReviewPruner.h"
#include "Features/Resources/Texts.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/RestoredReview.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <set>
#include <span>
#include <utility>

// The Review store's saved list: kept in the history, read back and merged in once per launch,
// written out before quitting.
namespace kelvarin {

using namespace ReviewStoreHelpers;

ReviewKeeper ReviewStore::keeperOver(const std::shared_ptr<HistoryProvider>& history) {
    // A weak pointer, so the callbacks do not keep the history alive; each call locks it anew and
    // returns an error once it is gone.
    std::weak_ptr<HistoryProvider> provider = history;
    const auto open = [provider]() -> std::expected<std::shared_ptr<HistoryStore>, std::string> {
        auto history = provider.lock();
        if (!history)
            return std::unexpected(std::string("The history is closed."));
        return history->store();
    };
    // Matched by position: read the rows, save a list, apply removals and placed rows. An open
    // error passes on unchanged, while a failed store call gets a fixed text.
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

void ReviewStore::restore() {
    restore({});
}

void ReviewStore::restore(std::function<void()> done) {
    // Queued before the started check, so a caller that comes while the load runs is answered with
    // the earlier ones.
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
        // The exchange empties the member first, so a waiter that queues another does not change
        // the vector being walked.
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
        // A failed load leaves paths empty; otherwise they cover just the items whose catalog rule
        // has a selection.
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
        // With the flag already on, the signal is sent by hand, because the problem text may
        // differ though the flag does not.
        if (!isNotSaved_)
            setNotSaved(true);
        else
            emit isNotSavedChanged();
    } else {
        // One shared copy per rule, however many items name it.
        std::set<std::string> named;
        std::vector<SharedRule> rules;
        // Items naming rules a, b, a give two entries, since insert reports a new id once; an id
        // the catalog lacks gives none.
        for (const ReviewItem& item : loaded->items)
            if (item.ruleID && named.insert(*item.ruleID).second)
                if (const auto rule = d_->catalog.cleanup.find(*item.ruleID);
                    rule != d_->catalog.cleanup.end())
                    rules.emplace_back(rule->second);
        keepRules(rules);
        takeLooks(looks);
        for (const auto& [id, date] : loaded->addedAt)
            addedAt_.insert_or_assign(id, date);
        // Items put in Review while the load ran are already in list_, so they are added after the
        // saved ones instead of being overwritten by them.
        ReviewList merged;
        merged.add(itemsOutsideIgnored(loaded->items));
        merged.add(list_.items);
        std::optional<double> earliest;
        // Looks at saved items only: dates 300, 120 and 200 give 120, and with no dates at all the
        // value stays empty.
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
        // Flag and list are both set before listDidChange, so whatever it runs sees the finished
        // restore.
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

} // namespace kelvarin

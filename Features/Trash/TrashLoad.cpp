/*
 * Carries out one read of the Trash on the calling thread. It opens the history store, resolves
 * interrupted runs and checks availability, and only then lists the items in the Trash, so the
 * reader is given them as those two steps left them. A failing store step ends the load with its
 * error text, before anything is read from the Trash.
 */
#include "Features/Trash/TrashLoad.h"

#include "Cleanup/AvailabilityChecker.h"
#include "Cleanup/HistoryErrorText.h"
#include "Cleanup/ItemDate.h"
#include "Cleanup/PendingResolver.h"
#include "Features/Review/HistoryProvider.h"

#include <chrono>

namespace kelvarin {

std::expected<TrashLoaded, std::string> loadTrash(HistoryProvider& history, const TrashReadFunction& read,
                                                  std::shared_ptr<const TrashSnapshot> previous,
                                                  std::stop_token stop) {
    const auto now = [] { return ItemDate::fromTimePoint(std::chrono::system_clock::now()); };
    auto store = history.store();
    if (!store)
        return std::unexpected(store.error());
    const TrashLocator locator;
    const FileIdentityReader identities;
    if (auto resolved = PendingResolver{**store, identities, locator}.resolve(now()); !resolved)
        return std::unexpected(describe(resolved.error()));
    if (auto checked = AvailabilityChecker{**store, identities, locator}.check(now()); !checked)
        return std::unexpected(describe(checked.error()));
    auto items = (*store)->itemsInTrash();
    if (!items)
        return std::unexpected(describe(items.error()));
    auto snapshot = std::make_shared<const TrashSnapshot>(read(*items, std::move(stop)));
    // The lists and sums the page shows are made here, once per read.
    auto figures = std::make_shared<const TrashFigures>(TrashFigures::of(snapshot));
    // Compared by value here, so that the main thread can settle the usual case by comparing two
    // pointers. A null `previous` counts as changed. This has to come before the moves below,
    // which empty both pointers.
    const bool changed = previous == nullptr || *snapshot != *previous;
    return TrashLoaded{std::move(snapshot), std::move(figures), std::move(previous), changed,
                       (*store)->unreadableItemCount()};
}

} // namespace kelvarin

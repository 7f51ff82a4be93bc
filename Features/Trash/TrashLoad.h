#pragma once

#include "Cleanup/TrashReader.h"
#include "Features/Trash/TrashSource.h"

#include <expected>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace kelvarin {

class HistoryProvider;

// What one load of the Trash page works out away from the main thread.
struct TrashLoaded {
    std::shared_ptr<const TrashSnapshot> snapshot;
    std::shared_ptr<const TrashFigures> figures;
    // Whether it differs from `previous`, compared off the main thread.
    std::shared_ptr<const TrashSnapshot> previous;
    bool changed = true;
    std::size_t unreadableRecords = 0; // history rows left out of the load
};

using TrashReadFunction = std::function<TrashSnapshot(const std::vector<HistoryItem>&, std::stop_token)>;

// The history's interrupted runs settled and its items in the Trash checked again, then the Trash
// read with those items and the page's lists and sums made from it. Any thread but the main one.
std::expected<TrashLoaded, std::string> loadTrash(HistoryProvider& history, const TrashReadFunction& read,
                                                  std::shared_ptr<const TrashSnapshot> previous,
                                                  std::stop_token stop);

} // namespace kelvarin

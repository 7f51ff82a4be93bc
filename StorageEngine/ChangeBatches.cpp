/*
 * Turns raw event batches from a channel into folder changes. Each batch is translated, then every
 * stream reported lost adds the changes the plan prescribes for it, based on a fresh listing of
 * that stream's root.
 */
#include "StorageEngine/ChangeBatches.h"

#include "StorageEngine/FolderListing.h"

#include <algorithm>

namespace kelvarin {

std::optional<FolderChanges> ChangeBatches::Iterator::next(std::stop_token stop) {
    const WatchPlan& plan = translator_.plan;
    for (;;) {
        auto batch = batches_->next(stop);
        if (!batch)
            return std::nullopt;
        EventTranslator::Output output = translator_.translate(*batch);
        FolderChanges changes = std::move(output.changes);
        changes.safeEventID = output.mark;
        for (const auto number : output.lostStreams) {
            const bool deliveryLoss =
                std::ranges::find(output.deliveryLosses, number) != output.deliveryLosses.end();
            // A number the plan does not know is treated as a loss at the scan root.
            const std::string& root = plan.hasStream(number)
                                          ? plan.streams[static_cast<std::size_t>(number)].root
                                          : plan.scope.scanRoot;
            changes.merge(plan.lostStreamChanges(number, deliveryLoss, subfolderNames(root)));
        }
        // Batches that yield nothing are skipped, but one that carries just a safe event ID is
        // still delivered.
        if (changes.folders.empty() && !changes.fullRescan && !changes.safeEventID)
            continue;
        return changes;
    }
}

// An empty list means a folder without such subfolders; none means the listing failed.
std::optional<std::vector<std::string>> ChangeBatches::subfolderNames(const std::string& path) {
    const auto entries = FolderListing::list(path);
    if (!entries)
        return std::nullopt;
    std::vector<std::string> names;
    for (const auto& entry : *entries)
        if (entry.kind == NodeKind::directory && !entry.flags.intersects(NodeFlags::mountPoint))
            names.push_back(entry.name);
    return names;
}

} // namespace kelvarin

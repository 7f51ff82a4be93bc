/*
 * Reads the saved rows through the keeper, decodes each against the rule catalog, and has the
 * pruner split the items into kept and gone.
 */
#include "Features/Review/RestoredReview.h"

namespace kelvarin {

std::expected<RestoredReview, std::string> RestoredReview::load(const ReviewKeeper& keeper,
                                                                const ReviewRuleCatalog& catalog,
                                                                const ReviewPruner& pruner) {
    if (!keeper.load)
        return std::unexpected(std::string("The saved Review list has no place."));
    auto rows = keeper.load();
    if (!rows)
        return std::unexpected(rows.error());
    RestoredReview restored;
    std::vector<ReviewItem> decoded;
    decoded.reserve(rows->size());
    for (const SavedReviewItem& row : *rows) {
        auto item = ReviewItemCodec::decode(row, catalog);
        if (!item)
            continue;
        // Comes before the item is moved from, as its id is the key; a repeated id keeps the last
        // row's date.
        restored.addedAt[item->id] = row.addedAt;
        decoded.push_back(std::move(*item));
    }
    ReviewPruner::Result split = pruner.prune(decoded);
    restored.items = std::move(split.kept);
    restored.goneCount = static_cast<std::int64_t>(split.gone.size());
    return restored;
}

} // namespace kelvarin

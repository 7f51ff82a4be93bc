/*
 * Picks at most one note for a group by returning at the first source that applies. One check of
 * the group's own items is enough to shut out the later sources, even when that check gives no
 * reason. canReviewAgain answers from the chosen note alone.
 */
#include "Features/Review/ReviewNote.h"

#include <algorithm>

namespace kelvarin {

std::optional<ReviewNote> ReviewNote::forGroup(const ReviewGroup& group, const std::vector<ItemCheck>& checks,
                                               const std::vector<RunningApplication>& running,
                                               const std::unordered_set<Uuid>& cannotMove) {
    std::vector<const ItemCheck*> own;
    for (const ItemCheck& check : checks)
        if (std::ranges::find(group.itemIDs, check.item.id) != group.itemIDs.end())
            own.push_back(&check);
    for (const ItemCheck* check : own)
        if (check->result.kind == Revalidation::Kind::appRunning && check->result.app)
            return ReviewNote{Close{check->result.app->name}};
    if (!own.empty()) {
        // A changed project returns at once wherever it stands among the checks; otherwise the
        // first reason in their order is kept, and changedSize stands in when none gives one.
        std::optional<CleanupReason::Code> first;
        for (const ItemCheck* check : own) {
            const auto reason = check->result.reason();
            if (!reason)
                continue;
            if (reason->code == CleanupReason::Code::projectChanged)
                return ReviewNote{Changed{CleanupReason::Code::projectChanged}};
            if (!first)
                first = reason->code;
        }
        return ReviewNote{Changed{first.value_or(CleanupReason::Code::changedSize)}};
    }
    if (!cannotMove.empty() &&
        std::ranges::any_of(group.itemIDs, [&](const Uuid& id) { return cannotMove.contains(id); }))
        return ReviewNote{CannotMove{}};
    // The name shown is that of the first match in the order of `running`, not of the group's
    // list.
    for (const RunningApplication& app : running)
        if (std::ranges::find(group.requiresNotRunning, app.bundleID) != group.requiresNotRunning.end())
            return ReviewNote{Close{app.name}};
    return std::nullopt;
}

bool ReviewNote::canReviewAgain() const {
    const auto* changed = as<Changed>();
    return changed && changed->code != CleanupReason::Code::projectChanged &&
           changed->code != CleanupReason::Code::appInstalled;
}

} // namespace kelvarin

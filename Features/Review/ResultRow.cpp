/*
 * Turns a finished run's results into the rows of its summary. Each result is joined to its item
 * from the last run by id, then folded under a text key made of the item's group id and its
 * outcome. The folded entries become rows in order of first appearance, and a last step sorts
 * those rows by outcome.
 */
#include "Features/Review/ResultRow.h"

#include "Features/Review/ReviewGroup.h"
#include "Features/Review/ToolCommandBridge.h"
#include "FileSystemPrimitives/SystemTrash.h"

#include <unordered_map>

namespace kelvarin {

// An item still being deleted counts as moved, like one already gone. With no default label, a
// compiler's switch warning can name a status the cases leave out.
ResultRow::Outcome ResultRow::outcomeOf(ItemStatus status) {
    switch (status) {
    case ItemStatus::trashed:
    case ItemStatus::restored:
    case ItemStatus::deleting:
    case ItemStatus::deleted:
        return Outcome::moved;
    case ItemStatus::cleanedByTool:
        return Outcome::freed;
    case ItemStatus::needsReview:
        return Outcome::changed;
    case ItemStatus::failed:
        return Outcome::failed;
    case ItemStatus::skipped:
        return Outcome::skipped;
    case ItemStatus::pending:
    case ItemStatus::unavailable:
    case ItemStatus::unknown:
        return Outcome::unknown;
    }
    // Reached only by a value outside the listed statuses.
    return Outcome::unknown;
}

std::vector<ResultRow> ResultRow::rows(const CleanupReport& report, const std::vector<ReviewItem>& lastRun,
                                       const RulesByID& rules, const LabelFacts& facts) {
    // Holds pointers into lastRun, which must stay unchanged until the rows are made. If an id
    // occurs twice, the first item wins.
    std::unordered_map<Uuid, const ReviewItem*> byID;
    for (const ReviewItem& item : lastRun)
        byID.try_emplace(item.id, &item);

    struct Key {
        Outcome outcome;
        std::vector<const ReviewItem*> items;
        std::optional<CleanupReason::Code> reason;
        std::optional<std::int64_t> freed;
        std::optional<std::string> stayedAt;
        std::optional<std::string> folderStayed;
    };
    std::vector<std::string> order;
    std::unordered_map<std::string, Key> keys;
    for (const ItemResult& result : report.results) {
        const auto found = byID.find(result.reviewItemID);
        // A result whose item is not in the last run has nothing to be labelled by and gets no
        // row.
        if (found == byID.end())
            continue;
        const ReviewItem& item = *found->second;
        const Outcome out = outcomeOf(result.status);
        // Three items of one group, two moved and one failed, give the keys "<group>|moved" and
        // "<group>|failed", so two rows.
        std::string key = ReviewGroup::groupID(item, rules) + "|" + std::string(name(out));
        // An item left in the Trash with a disk inside says where it lies, on a row of its own.
        std::optional<std::string> stayedAt;
        if (result.status == ItemStatus::unknown && result.trashPath && result.reason &&
            result.reason->code == CleanupReason::Code::mountedInside) {
            stayedAt = result.trashPath;
            key += "|" + *stayedAt;
        }
        std::optional<std::string> folderStayed;
        if (result.reason && result.reason->code == CleanupReason::Code::trashFailed &&
            result.reason->detail == SystemTrash::folderNeedsExclusiveRename) {
            folderStayed = result.reason->detail;
            key += "|folderStayed";
        }
        // The key is passed as an lvalue and copied into the map, so it is still whole when it is
        // moved into the order below.
        auto [slot, inserted] =
            keys.try_emplace(key, Key{out, {}, std::nullopt, std::nullopt, stayedAt, folderStayed});
        if (inserted)
            order.push_back(std::move(key));
        Key& k = slot->second;
        k.items.push_back(&item);
        // The row shows the first reason met among its results; later, different ones are not
        // kept.
        if (!k.reason && result.reason)
            k.reason = result.reason->code;
        // Stays absent until a result reports freed bytes, so a reported 0 differs from no report.
        if (result.freedBytes)
            k.freed = k.freed.value_or(0) + *result.freedBytes;
    }

    std::vector<ResultRow> made;
    made.reserve(order.size());
    for (const std::string& id : order) {
        const Key& k = keys.at(id);
        const ReviewItem& first = *k.items.front();
        ResultRow row{id, ItemLabel::of(first, rules, facts), k.outcome, 0, {}, k.reason};
        row.stayedAt = k.stayedAt;
        row.folderStayed = k.folderStayed;
        if (first.toolObject)
            row.holdingTool = ToolCommandBridge::holdingTool(first.ruleID, name(first.toolObject->kind),
                                                             first.toolObject->context);
        std::int64_t sizes = 0;
        for (const ReviewItem* item : k.items) {
            row.reviewItemIDs.push_back(item->id);
            sizes += item->bytes();
        }
        // Reported bytes replace the sum of sizes: items of 100 and 50 with one report of 30 give
        // 30, and with no report 150.
        row.bytes = k.freed.value_or(sizes);
        made.push_back(std::move(row));
    }
    std::vector<ResultRow> out;
    out.reserve(made.size());
    // One pass per leading outcome keeps the order within it: failed, freed, moved comes out as
    // moved, freed, failed.
    for (const Outcome part : {Outcome::moved, Outcome::freed})
        for (const ResultRow& row : made)
            if (row.outcome == part)
                out.push_back(row);
    for (const ResultRow& row : made)
        if (row.outcome != Outcome::moved && row.outcome != Outcome::freed)
            out.push_back(row);
    return out;
}

} // namespace kelvarin

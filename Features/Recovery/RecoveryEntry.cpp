/*
 * Turns the stored history of cleaning sessions into entries, and items into rows that gather
 * those alike in rule, state and tool object. Loading an entry hides companion items and narrows
 * the untold and changed ids to the items it shows; its totals, outcome and node are then worked
 * out from those lists on each call. Both untold and changed items override the stored status with
 * a state to check, but only untold ones are also kept out of a row's restorable ids. Byte sums
 * saturate instead of overflowing.
 */
#include "Features/Recovery/RecoveryEntry.h"

#include "Features/Resources/PutBackRule.h"
#include "Features/Review/ToolCommandBridge.h"

#include "StorageEngine/SaturatingAdd.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace kelvarin {

// The switch has no default, so a compiler can warn when a new status has no case here.
RecoveryRow::State RecoveryRow::stateOf(const HistoryItem& item) {
    switch (item.status) {
    case ItemStatus::trashed:
        return State::inTrash;
    case ItemStatus::deleting:
        return State::checkTrash;
    case ItemStatus::restored:
        return State::putBack;
    case ItemStatus::unavailable:
        return State::trashEmptied;
    case ItemStatus::deleted:
        return State::deleted;
    case ItemStatus::cleanedByTool:
        return State::burned;
    case ItemStatus::failed:
    case ItemStatus::skipped:
    case ItemStatus::needsReview:
        return State::notMoved;
    // Neither status tells how the item ended, so the action decides where to look: the folder
    // after a tool command, otherwise the Trash.
    case ItemStatus::pending:
    case ItemStatus::unknown:
        break;
    }
    return item.action == "toolCommand" ? State::checkFolder : State::checkTrash;
}

std::vector<RecoveryRow> RecoveryRow::rows(const std::vector<HistoryItem>& items, const RulesByID& rules,
                                           const LabelFacts& facts, const std::vector<Uuid>& untold,
                                           const std::vector<Uuid>& changedInTrash) {
    const std::unordered_set<Uuid> untoldIDs(untold.begin(), untold.end());
    const std::unordered_set<Uuid> changedIDs(changedInTrash.begin(), changedInTrash.end());
    std::vector<RecoveryRow> rows;
    std::unordered_map<std::string, std::size_t> byKey;
    for (const HistoryItem& item : items) {
        const bool isUntold = untoldIDs.contains(item.id);
        const State state = isUntold || changedIDs.contains(item.id) ? State::checkTrash : stateOf(item);
        // Items of one rule share a row only while their state is the same, so one in the Trash
        // and one put back make two rows. An item without a rule is keyed by its own path.
        std::string key = item.ruleID.value_or(item.originalPath);
        key += '|';
        key += name(state);
        // Apart from rows left to check for another reason, which may still go back.
        if (isUntold)
            key += "|untold";
        if (item.object) {
            key += '|';
            key += item.object->kind;
            key += ':';
            key += item.object->id;
            // Docker's engines each hold their own "web_db"; an old row without one was Desktop's.
            if (item.object->context || item.object->kind.starts_with("docker")) {
                key += '@';
                key += item.object->context.value_or("desktop-linux");
            }
        }
        // The map holds positions, not pointers, because growing the vector moves its rows. The
        // current size is the position the new row takes when it is pushed below.
        auto [found, inserted] = byKey.try_emplace(key, rows.size());
        if (inserted) {
            RecoveryRow row;
            // The map made its own copy of the key, so this one can be moved from.
            row.id = std::move(key);
            std::optional<std::string> objectName;
            if (item.object)
                objectName = item.object->name;
            row.label =
                ItemLabel::make(item.ruleID, rules, item.originalPath, std::nullopt, objectName, facts);
            if (item.object && item.object->kind.starts_with("docker"))
                row.label.engine = item.object->context.value_or("desktop-linux");
            row.state = state;
            row.untold = isUntold;
            row.objectName = std::move(objectName);
            if (item.object)
                row.holdingTool =
                    ToolCommandBridge::holdingTool(item.ruleID, item.object->kind, item.object->context);
            rows.push_back(std::move(row));
        }
        // Taken only after the push, which could have left an earlier reference dangling.
        RecoveryRow& row = rows[found->second];
        row.bytes = saturatingAdd(row.bytes, RecoveryEntry::freedSize(item));
        row.itemIDs.push_back(item.id);
        // A changed item still counts here if its status and Trash path allow it, although its row
        // says to check the Trash.
        if (RecoveryEntry::isRestorable(item) && !isUntold)
            row.restorableIDs.push_back(item.id);
        // A put back into a chosen folder is shown where it went.
        row.paths.push_back(item.status == ItemStatus::restored && item.restoredPath ? *item.restoredPath
                                                                                     : item.originalPath);
        // The first reason that can be parsed wins; unreadable text leaves the place open for a
        // later item.
        if (!row.reason && item.reason)
            if (const auto reason = CleanupReason::parse(*item.reason))
                row.reason = reason->code;
    }
    return rows;
}

// The status alone is not enough: without a recorded Trash path there is nothing to move back
// from.
bool RecoveryEntry::isRestorable(const HistoryItem& item) {
    return kelvarin::isRestorable(item.status) && item.trashPath.has_value();
}

bool RecoveryEntry::canPutBack(const HistoryItem& item) const {
    return PutBackRule::canPutBack(item, std::ranges::find(untold, item.id) != untold.end());
}

// An unknown status counts as moved, a pending one does not. Items cleaned by a tool are left out
// too and are counted by toolItems and toolBytes.
bool RecoveryEntry::wasMoved(const HistoryItem& item) {
    switch (item.status) {
    case ItemStatus::trashed:
    case ItemStatus::unknown:
    case ItemStatus::restored:
    case ItemStatus::unavailable:
    case ItemStatus::deleting:
    case ItemStatus::deleted:
        return true;
    default:
        return false;
    }
}

// The measured freed bytes win over the item's own size, which stands in only when none were
// recorded.
std::int64_t RecoveryEntry::freedSize(const HistoryItem& item) {
    return item.freedBytes.value_or(item.bytes());
}

namespace {

template <class Keep> std::vector<HistoryItem> itemsWhere(const std::vector<HistoryItem>& items, Keep keep) {
    std::vector<HistoryItem> kept;
    std::ranges::copy_if(items, std::back_inserter(kept), keep);
    return kept;
}

template <class Keep, class Size>
std::int64_t sumWhere(const std::vector<HistoryItem>& items, Keep keep, Size size) {
    std::int64_t sum = 0;
    for (const HistoryItem& item : items)
        if (keep(item))
            sum = saturatingAdd(sum, size(item));
    return sum;
}

bool isToolItem(const HistoryItem& item) {
    return item.status == ItemStatus::cleanedByTool;
}

} // namespace

std::vector<HistoryItem> RecoveryEntry::restorableItems() const {
    return itemsWhere(items, [this](const HistoryItem& item) { return canPutBack(item); });
}

std::vector<HistoryItem> RecoveryEntry::movedItems() const {
    return itemsWhere(items, wasMoved);
}

// Adds the items' own sizes, unlike toolBytes, which prefers the freed bytes.
std::int64_t RecoveryEntry::movedBytes() const {
    return sumWhere(items, wasMoved, [](const HistoryItem& item) { return item.bytes(); });
}

std::vector<HistoryItem> RecoveryEntry::toolItems() const {
    return itemsWhere(items, isToolItem);
}

std::int64_t RecoveryEntry::toolBytes() const {
    return sumWhere(items, isToolItem, freedSize);
}

std::int64_t RecoveryEntry::restorableBytes() const {
    return sumWhere(
        items, [this](const HistoryItem& item) { return canPutBack(item); }, PutBackRule::size);
}

std::size_t RecoveryEntry::restoredCount() const {
    return static_cast<std::size_t>(std::ranges::count_if(
        items, [](const HistoryItem& item) { return item.status == ItemStatus::restored; }));
}

RecoveryEntry::Outcome RecoveryEntry::outcome() const {
    auto any = [this](ItemStatus status) {
        return std::ranges::any_of(items,
                                   [status](const HistoryItem& item) { return item.status == status; });
    };
    // Left to look at in the Trash: it may be there still, whatever else became of the session.
    if (std::ranges::any_of(items, [this](const HistoryItem& item) {
            // The stored status knows nothing of the untold and changed lists, so both are
            // searched as well.
            return RecoveryRow::stateOf(item) == RecoveryRow::State::checkTrash ||
                   std::ranges::find(untold, item.id) != untold.end() ||
                   std::ranges::find(changedInTrash, item.id) != changedInTrash.end();
        }))
        return Outcome::checkTrash;
    // From here the order decides for mixed sessions: one deleted and four restored items give
    // deleted, and putBack is reached only when nothing was deleted, emptied from the Trash or
    // cleaned by a tool.
    if (any(ItemStatus::deleted))
        return Outcome::deleted;
    if (any(ItemStatus::unavailable))
        return Outcome::trashEmptied;
    if (any(ItemStatus::cleanedByTool))
        return Outcome::cleanedByTool;
    if (restoredCount() > 0)
        return Outcome::putBack;
    return Outcome::nothingMoved;
}

// Gives at most three different names in order of first appearance. Moved items are asked first,
// and tool items only fill the places left.
std::vector<std::string> RecoveryEntry::ecosystems(const RulesByID& rules, const LabelFacts& facts) const {
    std::vector<std::string> found;
    auto add = [&](const HistoryItem& item) {
        const ItemLabel label =
            ItemLabel::make(item.ruleID, rules, item.originalPath, std::nullopt, std::nullopt, facts);
        if (label.ecosystem && !label.ecosystem->empty() &&
            std::ranges::find(found, *label.ecosystem) == found.end())
            found.push_back(*label.ecosystem);
    };
    for (const HistoryItem& item : items)
        if (found.size() < 3 && wasMoved(item))
            add(item);
    for (const HistoryItem& item : items)
        if (found.size() < 3 && isToolItem(item))
            add(item);
    return found;
}

// Compares what can go back with what was moved: 3 of 5 gives partly, 5 of 5 inTrash, and 0 done,
// even when nothing was moved at all.
RecoveryEntry::Node RecoveryEntry::node() const {
    const auto restorable =
        std::ranges::count_if(items, [this](const HistoryItem& item) { return canPutBack(item); });
    if (restorable == 0)
        return Node::done;
    if (restorable < std::ranges::count_if(items, wasMoved))
        return Node::partly;
    return Node::inTrash;
}

// A companion is hidden behind its main item. It shows by itself when the main item is not in the
// list, or when the main item was restored while the companion can still go back, which would
// otherwise leave it out of reach.
std::vector<HistoryItem> RecoveryEntry::visibleItems(const std::vector<HistoryItem>& items) {
    std::unordered_map<Uuid, ItemStatus> statuses;
    for (const HistoryItem& item : items)
        statuses.emplace(item.id, item.status);
    return itemsWhere(items, [&](const HistoryItem& item) {
        if (!item.companionOf || statuses.empty())
            return true;
        const auto main = statuses.find(*item.companionOf);
        if (main == statuses.end())
            return true;
        return main->second == ItemStatus::restored && isRestorable(item);
    });
}

// Keeps the order of the sessions. The first store error ends the call and drops the entries
// already built, so a caller gets the whole list or the error.
HistoryResult<std::vector<RecoveryEntry>> RecoveryEntry::entries(const std::vector<HistorySession>& sessions,
                                                                 HistoryStore& store,
                                                                 const std::vector<Uuid>& untold,
                                                                 const std::vector<Uuid>& changedInTrash) {
    const std::unordered_set<Uuid> untoldIDs(untold.begin(), untold.end());
    const std::unordered_set<Uuid> changedIDs(changedInTrash.begin(), changedInTrash.end());
    std::vector<RecoveryEntry> entries;
    for (const HistorySession& session : sessions) {
        auto items = store.items(session.id);
        if (!items)
            return std::unexpected(items.error());
        std::vector<HistoryItem> visible = visibleItems(*items);
        // A session with no visible items makes no entry.
        if (visible.empty())
            continue;
        std::vector<Uuid> held;
        std::vector<Uuid> changed;
        // Each entry gets only the ids of items it shows, so its own searches stay short and
        // hidden companions can't affect its outcome. This must run before visible is moved into
        // the entry.
        for (const HistoryItem& item : visible) {
            if (untoldIDs.contains(item.id))
                held.push_back(item.id);
            if (changedIDs.contains(item.id))
                changed.push_back(item.id);
        }
        entries.push_back({session, std::move(visible), std::move(held), std::move(changed)});
    }
    return entries;
}

} // namespace kelvarin

/*
 * Sorts review items into groups and sums up each group for display. Every item gets a text id
 * that decides its group, groups are numbered by first appearance, and a summary is made from each
 * group's members. After a change to a few items, regrouping walks the old and new lists side by
 * side, takes over the groups no changed item touched and makes the others again. When the lists
 * do not line up it gives no result, and the caller has to group the whole list.
 */
#include "Features/Review/ReviewGroup.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace kelvarin {

// The first match decides: tool object, owner, project, shared rule, then the item's own path.
// Since ids are compared as text, any change to their form changes which items fall together.
std::string ReviewGroup::groupID(const ReviewItem& item, const RulesByID& rules) {
    const std::string rule = item.ruleID.value_or("");
    if (item.toolObject) {
        // One engine's object is never grouped with another engine's of the same id.
        const auto engine = item.toolObject->engine();
        // Gives "rule|kind:id", with "@engine" added when the object has an engine.
        return rule + "|" + std::string(name(item.toolObject->kind)) + ":" + item.toolObject->id +
               (engine ? "@" + *engine : "");
    }
    // Items of one owner share a group per rule; without a rule each is told apart by its own
    // path.
    if (item.owner)
        return item.owner->path + "|" + (item.ruleID ? *item.ruleID : item.path());
    if (!item.project) {
        if (item.ruleID) {
            const auto found = rules.find(*item.ruleID);
            // Only a known rule with no selection, outside the two exceptions, folds its items
            // into one group. Otherwise each path is a group of its own.
            if (found != rules.end() && !found->second->selection &&
                found->second->ecosystem != "installers" && found->second->id != "logs.app-logs")
                return *item.ruleID;
        }
        return item.path();
    }
    return rule + "|" + item.project->path;
}

namespace {

// A cleanup rule that is found settles the answer, also when it says no. Footprint rules, the
// caller's if given, are asked only for ids no cleanup rule has; an item without a rule id never
// regenerates.
bool regenerates(const ReviewItem& item, const RulesByID& rules, const LabelFacts& facts) {
    if (!item.ruleID)
        return false;
    if (const auto found = rules.find(*item.ruleID); found != rules.end())
        return found->second->regenerable;
    const auto& footprints = facts.footprintRules ? *facts.footprintRules : ItemLabel::footprintRules();
    const auto found = footprints.find(*item.ruleID);
    return found != footprints.end() && found->second.regenerable;
}

} // namespace

// Label and running requirement come from the first item, while sizes, selection, safety and
// return are worked out over all of them. An empty span gives no group.
std::optional<ReviewGroup> ReviewGroup::make(std::string key, std::span<const ReviewItem* const> items,
                                             const RulesByID& rules, const LabelFacts& facts) {
    if (items.empty())
        return std::nullopt;
    const ReviewItem& first = *items.front();
    ReviewGroup group{std::move(key),          ItemLabel::of(first, rules, facts), {}, 0, 0, 0, Safety::safe,
                      first.requiresNotRunning};
    group.itemIDs.reserve(items.size());
    for (const ReviewItem* item : items) {
        group.itemIDs.push_back(item->id);
        group.bytes += item->bytes();
        if (item->isSelected) {
            ++group.selectedCount;
            group.selectedBytes += item->bytes();
        }
        // A mixed group takes its most cautious class, never only its first item's.
        if (const Safety s = safetyOf(*item); caution(s) > caution(group.safety))
            group.safety = s;
        // One item that does not regenerate makes the answer false for the whole group.
        group.comesBack = group.comesBack && regenerates(*item, rules, facts);
    }
    return group;
}

namespace {

// Each group's members in list order, in one array: a long list costs one slot per item, not
// one list per group.
struct Members {
    std::vector<const ReviewItem*> items;
    std::vector<std::size_t> start;

    // A counting sort. For groupOf {0, 1, 0} the counts become the starts {0, 2, 3}, and the items
    // are laid out as 0, 2, 1. The pointers lead into the list, which must outlive this object
    // unchanged.
    Members(const std::vector<ReviewItem>& list, const std::vector<std::uint32_t>& groupOf, std::size_t count)
        : items(list.size()), start(count + 1, 0) {
        for (std::uint32_t group : groupOf)
            ++start[group + 1];
        for (std::size_t i = 1; i < start.size(); ++i)
            start[i] += start[i - 1];
        // A moving copy of the starts, so the originals remain as the bounds that `of` reads.
        std::vector<std::size_t> filled(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < list.size(); ++i)
            items[filled[groupOf[i]]++] = &list[i];
    }
    std::span<const ReviewItem* const> of(std::size_t group) const {
        return {items.data() + start[group], start[group + 1] - start[group]};
    }
};

} // namespace

ReviewGroup::Grouping ReviewGroup::grouping(const std::vector<ReviewItem>& items, const RulesByID& rules,
                                            const LabelFacts& facts) {
    Grouping out;
    std::vector<std::string> order;
    std::unordered_map<std::string, std::uint32_t> number;
    number.reserve(items.size());
    out.groupOf.reserve(items.size());
    out.itemIDs.reserve(items.size());
    for (const ReviewItem& item : items) {
        // The next free number is the count of ids so far, so numbers follow first appearance and
        // match positions in `order`.
        const auto [slot, inserted] =
            number.try_emplace(groupID(item, rules), static_cast<std::uint32_t>(order.size()));
        if (inserted)
            order.push_back(slot->first);
        out.groupOf.push_back(slot->second);
        out.itemIDs.push_back(item.id);
    }
    const Members members(items, out.groupOf, order.size());
    out.groups.reserve(order.size());
    // Each number was handed out for an item, so no member span is empty and make's result can be
    // dereferenced.
    for (std::size_t group = 0; group < order.size(); ++group)
        out.groups.push_back(*make(std::move(order[group]), members.of(group), rules, facts));
    out.from.assign(out.groups.size(), std::nullopt);
    out.kept.assign(out.groups.size(), false);
    return out;
}

// `touched` must name every item that was added, removed, moved or altered. An added, missing or
// reordered item left out of it ends the walk with no result, but an altered one goes unnoticed
// and its group is kept with old sums. Kept groups also retain labels made from the earlier rules
// and facts.
std::optional<ReviewGroup::Grouping>
ReviewGroup::regroup(const Grouping& before, const std::vector<ReviewItem>& items,
                     const std::unordered_set<Uuid>& touched, const RulesByID& rules, const LabelFacts& facts,
                     const std::unordered_map<std::string, std::size_t>* beforeIndex) {
    // Walk both lists together. An untouched item keeps its group and its place among the other
    // untouched items; a touched one is grouped by its id again. Every group a touched item left
    // or joined is made again.
    constexpr std::uint32_t none = UINT32_MAX;
    const std::size_t oldCount = before.groups.size();
    std::vector<bool> remade(oldCount, false);
    // Each item's old group, or `none` with its new group's id in `keys`.
    std::vector<std::uint32_t> slot(items.size(), none);
    std::vector<std::string> keys;
    std::unordered_map<std::string_view, std::uint32_t> oldNumber; // made only when needed
    // The caller's index, when given, must map ids to positions in before.groups. Otherwise a map
    // is built on the first lookup, with views into the ids of `before`.
    const auto oldGroupNamed = [&](const std::string& id) -> std::uint32_t {
        if (beforeIndex) {
            const auto found = beforeIndex->find(id);
            return found == beforeIndex->end() ? none : static_cast<std::uint32_t>(found->second);
        }
        if (oldNumber.empty())
            for (std::size_t g = 0; g < oldCount; ++g)
                oldNumber.emplace(before.groups[g].id, static_cast<std::uint32_t>(g));
        const auto found = oldNumber.find(id);
        return found == oldNumber.end() ? none : found->second;
    };
    std::size_t i = 0;
    const std::size_t oldItems = before.itemIDs.size();
    for (std::size_t j = 0; j < items.size(); ++j) {
        const ReviewItem& item = items[j];
        if (touched.contains(item.id)) {
            // The cursor moves on only if the touched item still stands here in the old list. If
            // it moved elsewhere, its old entry is passed over later, and that marks the group it
            // left.
            if (i < oldItems && before.itemIDs[i] == item.id)
                remade[before.groupOf[i++]] = true;
            std::string id = groupID(item, rules);
            const std::uint32_t old = oldGroupNamed(id);
            if (old != none) {
                slot[j] = old;
                remade[old] = true;
            } else {
                keys.push_back(std::move(id));
            }
            continue;
        }
        // Old entries before this item must be touched ones that left or moved. From A, B, C to A,
        // C with B touched, the cursor skips B, marks its group and meets C; an untouched B would
        // mean the lists disagree.
        while (i < oldItems && before.itemIDs[i] != item.id) {
            if (!touched.contains(before.itemIDs[i]))
                return std::nullopt;
            remade[before.groupOf[i++]] = true;
        }
        if (i == oldItems)
            return std::nullopt;
        slot[j] = before.groupOf[i++];
    }
    // Items dropped from the end are checked the same way; without this their groups would keep
    // the old sums.
    for (; i < oldItems; ++i) {
        if (!touched.contains(before.itemIDs[i]))
            return std::nullopt;
        remade[before.groupOf[i]] = true;
    }

    // Number the groups in order of first appearance.
    Grouping out;
    out.groupOf.resize(items.size());
    out.itemIDs.reserve(items.size());
    // An old group gets its new number when its first item turns up. One with no items left never
    // gets a number and so disappears.
    std::vector<std::uint32_t> fromOld(oldCount, none);
    std::unordered_map<std::string, std::uint32_t> fromKey;
    std::vector<std::optional<std::uint32_t>> oldOf; // per new group: the old group it goes on from
    std::vector<std::string> newIDs;                 // per new group: its id when it is new
    std::size_t nextKey = 0;
    for (std::size_t j = 0; j < items.size(); ++j) {
        out.itemIDs.push_back(items[j].id);
        const auto count = static_cast<std::uint32_t>(oldOf.size());
        if (slot[j] != none) {
            std::uint32_t& number = fromOld[slot[j]];
            if (number == none) {
                number = count;
                oldOf.push_back(slot[j]);
                newIDs.emplace_back();
            }
            out.groupOf[j] = number;
        } else {
            // The keys were stored in item order, so taking them one after another gives each item
            // its own. Several touched items may share a new id; only the first opens a group.
            const auto [at, inserted] = fromKey.try_emplace(std::move(keys[nextKey++]), count);
            if (inserted) {
                oldOf.push_back(std::nullopt);
                newIDs.push_back(at->first);
            }
            out.groupOf[j] = at->second;
        }
    }
    const Members members(items, out.groupOf, oldOf.size());
    out.groups.reserve(oldOf.size());
    out.from = oldOf;
    out.kept.reserve(oldOf.size());
    for (std::size_t group = 0; group < oldOf.size(); ++group) {
        // Kept only when it continues an old group that no touched item left or joined.
        const bool kept = oldOf[group] && !remade[*oldOf[group]];
        out.kept.push_back(kept);
        if (kept) {
            out.groups.push_back(before.groups.shared(*oldOf[group]));
            continue;
        }
        // The id of an old group is copied, because `before` still needs it; a new one can be
        // moved out.
        std::string id = oldOf[group] ? before.groups[*oldOf[group]].id : std::move(newIDs[group]);
        out.groups.push_back(*make(std::move(id), members.of(group), rules, facts));
    }
    return out;
}

std::vector<ReviewGroup> ReviewGroup::groups(const std::vector<ReviewItem>& items, const RulesByID& rules,
                                             const LabelFacts& facts) {
    return grouping(items, rules, facts).groups.values();
}

SharedGroups::SharedGroups(const std::vector<ReviewGroup>& groups) {
    groups_.reserve(groups.size());
    for (const ReviewGroup& group : groups)
        push_back(group);
}

std::vector<ReviewGroup> SharedGroups::values() const {
    return {begin(), end()};
}

bool operator==(const SharedGroups& a, const SharedGroups& b) {
    // Groups taken over by regroup are the same object, so the pointer check settles them without
    // comparing their contents.
    return std::ranges::equal(a.groups_, b.groups_,
                              [](const auto& x, const auto& y) { return x == y || *x == *y; });
}

} // namespace kelvarin

#include "Features/Review/ReviewGroup.h"

#include <unordered_map>

namespace kelvarin {

std::string ReviewGroup::groupID(const ReviewItem& item, const RulesByID& rules) {
    const std::string rule = item.ruleID.value_or("");
    if (item.toolObject)
        return rule + "|" + std::string(name(item.toolObject->kind)) + ":" + item.toolObject->id;
    if (item.owner)
        return item.owner->path + "|" + (item.ruleID ? *item.ruleID : item.path());
    if (!item.project) {
        if (item.ruleID) {
            const auto found = rules.find(*item.ruleID);
            if (found != rules.end() && !found->second.selection && found->second.ecosystem != "installers" &&
                found->second.id != "logs.app-logs")
                return *item.ruleID;
        }
        return item.path();
    }
    return rule + "|" + item.project->path;
}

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
    }
    return group;
}

std::vector<ReviewGroup> ReviewGroup::groups(const std::vector<ReviewItem>& items, const RulesByID& rules,
                                             const LabelFacts& facts) {
    // Each item's group number, in order of first appearance; then the members of every group in one
    // array, so a long list costs one id per item and one lookup, not one list per group.
    std::vector<std::string> order;
    std::unordered_map<std::string, std::size_t> number;
    number.reserve(items.size());
    std::vector<std::size_t> groupOf;
    groupOf.reserve(items.size());
    for (const ReviewItem& item : items) {
        std::string id = groupID(item, rules);
        const auto [slot, inserted] = number.try_emplace(std::move(id), order.size());
        if (inserted)
            order.push_back(slot->first);
        groupOf.push_back(slot->second);
    }
    std::vector<std::size_t> start(order.size() + 1, 0);
    for (std::size_t group : groupOf)
        ++start[group + 1];
    for (std::size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    std::vector<const ReviewItem*> members(items.size());
    std::vector<std::size_t> filled(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < items.size(); ++i)
        members[filled[groupOf[i]]++] = &items[i];
    std::vector<ReviewGroup> out;
    out.reserve(order.size());
    for (std::size_t group = 0; group < order.size(); ++group) {
        const std::span<const ReviewItem* const> of(members.data() + start[group],
                                                    start[group + 1] - start[group]);
        if (auto made = make(std::move(order[group]), of, rules, facts))
            out.push_back(std::move(*made));
    }
    return out;
}

} // namespace kelvarin

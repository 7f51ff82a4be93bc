#include "Features/Review/ReviewGroup.h"

#include <unordered_map>

namespace kelvarin {

std::string ReviewGroup::groupID(const ReviewItem& item, const RulesByID& rules) {
    const std::string rule = item.ruleID.value_or("");
    if (item.toolObject)
        return rule + "|" + std::string(rawText(item.toolObject->kind)) + ":" + item.toolObject->id;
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

std::optional<ReviewGroup> ReviewGroup::make(std::string key, const std::vector<const ReviewItem*>& items,
                                             const RulesByID& rules, const LabelFacts& facts) {
    if (items.empty())
        return std::nullopt;
    const ReviewItem& first = *items.front();
    ReviewGroup group{std::move(key), ItemLabel::of(first, rules, facts), {}, 0, 0, 0, Safety::safe,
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
    std::vector<std::string> order;
    std::unordered_map<std::string, std::vector<const ReviewItem*>> byID;
    for (const ReviewItem& item : items) {
        std::string id = groupID(item, rules);
        auto [slot, inserted] = byID.try_emplace(id);
        if (inserted)
            order.push_back(std::move(id));
        slot->second.push_back(&item);
    }
    std::vector<ReviewGroup> out;
    out.reserve(order.size());
    for (std::string& id : order) {
        const auto& members = byID.at(id);
        if (auto group = make(std::move(id), members, rules, facts))
            out.push_back(std::move(*group));
    }
    return out;
}

} // namespace kelvarin

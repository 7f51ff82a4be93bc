#include "Features/Review/ReviewTrayEntry.h"

namespace kelvarin {

std::string ReviewTrayEntry::id() const {
    if (const auto* owner = as<Owner>())
        return "owner:" + owner->owner.path;
    if (const auto* heading = as<SafetyHeading>())
        return "safety:" + std::string(name(heading->safety)) + ":" + (heading->owner ? heading->owner->path : "");
    return "row:" + as<Row>()->group.id;
}

std::vector<ReviewTrayEntry> ReviewTrayEntry::entries(const std::vector<ReviewGroup>& groups) {
    std::vector<std::optional<ItemOwner>> owners;
    std::vector<std::vector<const ReviewGroup*>> byOwner;
    for (const ReviewGroup& group : groups) {
        std::size_t i = 0;
        while (i < owners.size() && owners[i] != group.label.owner)
            ++i;
        if (i == owners.size()) {
            owners.push_back(group.label.owner);
            byOwner.emplace_back();
        }
        byOwner[i].push_back(&group);
    }
    std::vector<ReviewTrayEntry> out;
    for (std::size_t i = 0; i < owners.size(); ++i) {
        if (owners[i]) {
            Owner header{*owners[i], {}};
            for (const ReviewGroup* group : byOwner[i])
                header.groups.push_back(*group);
            out.push_back({std::move(header)});
        }
        for (Safety safety : allSafetyCases) {
            bool headed = false;
            for (const ReviewGroup* group : byOwner[i]) {
                if (group->safety != safety)
                    continue;
                if (!headed) {
                    out.push_back({SafetyHeading{safety, owners[i]}});
                    headed = true;
                }
                out.push_back({Row{*group}});
            }
        }
    }
    return out;
}

} // namespace kelvarin

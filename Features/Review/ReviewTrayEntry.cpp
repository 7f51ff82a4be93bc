#include "Features/Review/ReviewTrayEntry.h"

#include <unordered_map>

namespace kelvarin {

std::string ReviewTrayEntry::id() const {
    if (const auto* owner = as<Owner>())
        return "owner:" + owner->owner.path;
    if (const auto* heading = as<SafetyHeading>())
        return "safety:" + std::string(name(heading->safety)) + ":" +
               (heading->owner ? heading->owner->path : "");
    return "row:" + as<Row>()->group.id;
}

std::vector<ReviewTrayEntry> ReviewTrayEntry::entries(const std::vector<ReviewGroup>& groups,
                                                      std::vector<std::size_t>* rowGroups) {
    std::vector<std::optional<ItemOwner>> owners;
    std::vector<std::vector<const ReviewGroup*>> byOwner;
    // Owners by their place in `owners`; the absent owner has its own slot.
    std::unordered_map<ItemOwner, std::size_t> ownerIndex;
    std::optional<std::size_t> noOwnerIndex;
    for (const ReviewGroup& group : groups) {
        const std::optional<ItemOwner>& owner = group.label.owner;
        std::size_t i = owners.size();
        if (owner)
            i = ownerIndex.try_emplace(*owner, owners.size()).first->second;
        else
            i = noOwnerIndex ? *noOwnerIndex : *(noOwnerIndex = owners.size());
        if (i == owners.size()) {
            owners.push_back(owner);
            byOwner.emplace_back();
        }
        byOwner[i].push_back(&group);
    }
    std::vector<ReviewTrayEntry> out;
    out.reserve(groups.size() + 4 * owners.size());
    if (rowGroups) {
        rowGroups->clear();
        rowGroups->reserve(out.capacity());
    }
    const auto heading = [&] {
        if (rowGroups)
            rowGroups->push_back(groups.size());
    };
    for (std::size_t i = 0; i < owners.size(); ++i) {
        if (owners[i]) {
            Owner header{*owners[i], {}};
            for (const ReviewGroup* group : byOwner[i])
                header.groups.push_back(*group);
            out.push_back({std::move(header)});
            heading();
        }
        for (Safety safety : enumCases<Safety>()) {
            bool headed = false;
            for (const ReviewGroup* group : byOwner[i]) {
                if (group->safety != safety)
                    continue;
                if (!headed) {
                    out.push_back({SafetyHeading{safety, owners[i]}});
                    heading();
                    headed = true;
                }
                out.push_back({Row{*group}});
                if (rowGroups)
                    rowGroups->push_back(static_cast<std::size_t>(group - groups.data()));
            }
        }
    }
    return out;
}

} // namespace kelvarin

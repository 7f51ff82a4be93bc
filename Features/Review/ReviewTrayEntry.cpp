/*
 * Flattens the groups into the lines of the tray. entries first collects group positions per
 * owner, then walks owners and safety classes, emitting a header, the headings that are needed and
 * the rows. The optional rowGroups grows in step with the result, so both share one index.
 */
#include "Features/Review/ReviewTrayEntry.h"

#include <algorithm>
#include <unordered_map>

namespace kelvarin {

std::string ReviewTrayEntry::id() const {
    if (const auto* owner = as<Owner>())
        return "owner:" + owner->owner.path;
    // The prefixes keep the three kinds of id apart. A heading without an owner ends in a bare
    // colon, as in "safety:safe:".
    if (const auto* heading = as<SafetyHeading>())
        return "safety:" + std::string(name(heading->safety)) + ":" +
               (heading->owner ? heading->owner->path : "");
    return "row:" + as<Row>()->group->id;
}

std::vector<ReviewTrayEntry> ReviewTrayEntry::entries(const SharedGroups& groups,
                                                      std::vector<std::size_t>* rowGroups) {
    std::vector<std::optional<ItemOwner>> owners;
    // Per owner, the places of its groups in `groups`.
    std::vector<std::vector<std::size_t>> byOwner;
    // Owners by their place in `owners`; the absent owner has its own slot.
    std::unordered_map<ItemOwner, std::size_t> ownerIndex;
    std::optional<std::size_t> noOwnerIndex;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::optional<ItemOwner>& owner = groups[g].label.owner;
        std::size_t i = owners.size();
        if (owner)
            i = ownerIndex.try_emplace(*owner, owners.size()).first->second;
        else
            i = noOwnerIndex ? *noOwnerIndex : *(noOwnerIndex = owners.size());
        // An index equal to the size means a new owner. Groups owned by X, nobody, X give two
        // owners with positions {0, 2} and {1}.
        if (i == owners.size()) {
            owners.push_back(owner);
            byOwner.emplace_back();
        }
        byOwner[i].push_back(g);
    }
    std::vector<ReviewTrayEntry> out;
    // An upper bound: one row per group, and per owner one header plus up to three safety
    // headings.
    out.reserve(groups.size() + 4 * owners.size());
    if (rowGroups) {
        rowGroups->clear();
        rowGroups->reserve(out.capacity());
    }
    // Must follow each header or heading pushed to out, or the later positions in rowGroups would
    // shift.
    const auto heading = [&] {
        if (rowGroups)
            rowGroups->push_back(groups.size());
    };
    for (std::size_t i = 0; i < owners.size(); ++i) {
        if (owners[i]) {
            Owner header{*owners[i], {}};
            header.groups.reserve(byOwner[i].size());
            for (std::size_t g : byOwner[i])
                header.groups.push_back(groups.shared(g));
            out.push_back({std::move(header)});
            heading();
        }
        for (Safety safety : enumCases<Safety>()) {
            bool headed = false;
            // Groups of other classes pass the test, so only those of this class can make it
            // false.
            const bool comesBack = std::ranges::all_of(
                byOwner[i], [&](std::size_t g) { return groups[g].safety != safety || groups[g].comesBack; });
            for (std::size_t g : byOwner[i]) {
                if (groups[g].safety != safety)
                    continue;
                // The heading waits for the first matching group, so a class without groups leaves
                // no line.
                if (!headed) {
                    out.push_back({SafetyHeading{safety, owners[i], comesBack}});
                    heading();
                    headed = true;
                }
                out.push_back({Row{groups.shared(g)}});
                if (rowGroups)
                    rowGroups->push_back(g);
            }
        }
    }
    return out;
}

} // namespace kelvarin

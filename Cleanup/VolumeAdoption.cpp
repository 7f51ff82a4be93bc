#include "Cleanup/VolumeAdoption.h"

#include "Cleanup/TrashCopyTie.h"
#include "Cleanup/VolumeIdentity.h"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin {

HistoryResult<std::size_t> VolumeAdoption::adopt() {
    auto volumes = store.volumesStillActedOn();
    if (!volumes)
        return std::unexpected(volumes.error());
    const VolumeIdentity::Scope readings;
    // The items are read only when a volume not connected may be named in an earlier form.
    std::set<std::string> earlier;
    for (const std::string& volume : *volumes) {
        if (VolumeIdentity::mayBeEarlierForm(volume) && !locator.isMounted(volume))
            earlier.insert(volume);
    }
    if (earlier.empty())
        return 0;
    static constexpr std::array statuses{ItemStatus::pending, ItemStatus::trashed, ItemStatus::unknown,
                                         ItemStatus::deleting};
    auto items = store.itemsWithStatus(statuses);
    if (!items)
        return std::unexpected(items.error());
    auto missing = store.itemsMissingFromTrash();
    if (!missing)
        return std::unexpected(missing.error());
    items->insert(items->end(), std::make_move_iterator(missing->begin()),
                  std::make_move_iterator(missing->end()));

    // The items of each recorded identity, by the identity the disk at their place has now.
    std::map<std::pair<std::string, std::string>, std::vector<const HistoryItem*>> adoptions;
    for (const HistoryItem& item : *items) {
        if (!earlier.contains(item.identity.volumeUUID))
            continue;
        if (auto now = VolumeIdentity::adoptedIdentity(item.identity.volumeUUID, item.originalPath))
            adoptions[{item.identity.volumeUUID, std::move(*now)}].push_back(&item);
    }
    std::vector<VolumeUpdate> updates;
    for (const auto& [identities, adopting] : adoptions) {
        std::size_t tried = 0;
        bool proven = false;
        for (const HistoryItem* item : adopting) {
            if (!item->trashPath || !locator.isInTrash(*item->trashPath))
                continue;
            if (++tried > proofsTried)
                break;
            if (TrashCopyTie::holds(*item, locator.environment)) {
                proven = true;
                break;
            }
        }
        if (!proven)
            continue;
        for (const HistoryItem* item : adopting)
            updates.push_back({item->id, identities.second});
    }
    if (auto recorded = store.recordVolumes(updates); !recorded)
        return std::unexpected(recorded.error());
    return updates.size();
}

} // namespace kelvarin

#include "Cleanup/VolumeAdoption.h"

#include "Cleanup/VolumeIdentity.h"

#include <array>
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
    // The items are read only when a volume not connected may be named in the earlier form.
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
    std::vector<VolumeUpdate> updates;
    for (const HistoryItem& item : *items) {
        if (!earlier.contains(item.identity.volumeUUID))
            continue;
        if (auto now = VolumeIdentity::adoptedIdentity(item.identity.volumeUUID, item.originalPath))
            updates.push_back({item.id, std::move(*now)});
    }
    if (auto recorded = store.recordVolumes(updates); !recorded)
        return std::unexpected(recorded.error());
    return updates.size();
}

} // namespace kelvarin

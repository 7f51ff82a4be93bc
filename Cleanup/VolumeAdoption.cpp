#include "Cleanup/VolumeAdoption.h"

#include "Cleanup/VolumeIdentity.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin {

HistoryResult<std::size_t> VolumeAdoption::adopt() {
    static constexpr std::array statuses{ItemStatus::pending, ItemStatus::trashed, ItemStatus::unknown,
                                         ItemStatus::deleting};
    auto items = store.itemsWithStatus(statuses);
    if (!items)
        return std::unexpected(items.error());
    const VolumeIdentity::Scope readings;
    std::vector<VolumeUpdate> updates;
    std::map<std::string, bool> mounted;
    for (const HistoryItem& item : *items) {
        const std::string& volume = item.identity.volumeUUID;
        auto known = mounted.find(volume);
        if (known == mounted.end())
            known = mounted.emplace(volume, locator.isMounted(volume)).first;
        if (known->second)
            continue;
        if (auto now = VolumeIdentity::adoptedIdentity(volume, item.originalPath))
            updates.push_back({item.id, std::move(*now)});
    }
    if (auto recorded = store.recordVolumes(updates); !recorded)
        return std::unexpected(recorded.error());
    return updates.size();
}

} // namespace kelvarin

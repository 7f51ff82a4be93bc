/*
 * Lets one claim per file succeed: the id's low four bits pick the shard (id 35 gives shard 3), so
 * rival claims meet at one lock.
 */
#include "StorageEngine/HardLinkRegistry.h"

namespace kelvarin {

bool HardLinkRegistry::claim(std::uint64_t device, std::uint64_t fileID) {
    Shard& shard = shards_[fileID & 0xF];
    std::lock_guard guard(shard.lock);
    return shard.fileIDs.insert(Key{device, fileID}).second;
}

} // namespace kelvarin

#pragma once

#include "Cleanup/TrashLocator.h"
#include "Persistence/HistoryStore.h"

#include <cstddef>

namespace kelvarin {

// Items recorded on a volume under the identity it had in an earlier form, one a later mount
// renumbered (a home on NFS or FUSE, a btrfs subvolume), take the identity that volume has now, so
// that what was cleaned there before is connected again and found in its Trash.
struct VolumeAdoption {
    HistoryStore& store;
    TrashLocator locator;

    // How many items took their volume's identity now.
    HistoryResult<std::size_t> adopt();
};

} // namespace kelvarin

#pragma once

#include "Cleanup/TrashLocator.h"
#include "Persistence/HistoryStore.h"

#include <cstddef>

namespace kelvarin {

// Items recorded on a volume under an identity it no longer has, in a form an earlier version
// gave it (made of a device number a later mount changed, or of a served disk's source text, which
// another disk may share), take the identity the disk now at their place has, so that what was
// cleaned there is connected again and found in its Trash. Only where that disk's Trash still holds
// the trash info the program wrote for one of them: no other fact proves it the disk they were
// cleaned on.
struct VolumeAdoption {
    HistoryStore& store;
    TrashLocator locator;

    // The rows of one recorded identity whose infos are read, at most, before that identity is left
    // as it is for this time: each costs a file read on the disk.
    static constexpr std::size_t proofsTried = 64;

    // How many items took their volume's identity now.
    HistoryResult<std::size_t> adopt();
};

} // namespace kelvarin

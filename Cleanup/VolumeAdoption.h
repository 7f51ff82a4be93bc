#pragma once

#include "Cleanup/TrashLocator.h"
#include "Persistence/HistoryStore.h"

#include <cstddef>

namespace kelvarin {

// Items recorded on a volume under an identity it no longer has take the identity the disk now at
// their place has, so that what was cleaned there is connected again and found in its Trash: an
// identity in a form an earlier version gave it (made of a device number a later mount changed, or
// of a served disk's source text, which another disk may share), or the mark of a served home that
// no disk bears now (removed from its Trash, which then got a new one). Each item on its own, only
// where that disk's Trash holds the trash info the program wrote for that item, dated within the
// item's own move (from its row's creation to the record of that move, its session's end bounding
// it for a row taken for gone since): no other fact proves it the disk the item was cleaned on, and
// an item of another disk that shared the name stays as it is, not connected, until its own disk
// proves it. An info that a row recorded on the disk now there names, or that two rows' proofs
// hold for, is taken by none of them. For a mark, the info must also be the very file the program
// wrote, its change time its modification time, written before the mark the disk bears now, both
// as the disk's own clock shows them: not a copy made since, which another disk may hold. A served
// home's disk not marked yet is marked before its items are recorded under it: its Trash holds what
// the program moved there.
struct VolumeAdoption {
    HistoryStore& store;
    TrashLocator locator;

    // The items whose infos are read, at most, in one pass: each costs a file read on the disk.
    // Each pass goes on after the item the last one tried last, so an item left for now is tried
    // by a later pass (the next Recovery load or start); until then it stays as it is.
    static constexpr std::size_t proofsTried = 64;

    // How many items took their volume's identity now.
    HistoryResult<std::size_t> adopt();
};

} // namespace kelvarin

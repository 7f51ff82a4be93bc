#pragma once

#include "FileSystemPrimitives/TrashEnvironment.h"
#include "Persistence/FileIdentity.h"
#include "Persistence/HistoryItem.h"

namespace kelvarin {

// Where a disk numbers each name on its own (TrashLocator::numbersEachName), no file number tells
// which file lies in the Trash, and a copy made with its times kept (`cp -p`, `rsync -a`, a restored
// backup) has the item's volume, size and date too. There a file in the Trash is taken for a moved
// item only where what the program wrote ties it to the item: the trash info its mover wrote under
// the item's recorded name. Elsewhere the volume and file number are the proof, as ever.
namespace TrashCopyTie {

// Why a put back or a deletion for good leaves a copy alone that may be the item's.
inline constexpr const char* untold =
    "A file in the Trash looks like the item, but nothing shows that it is the one moved there.";

// Whether the trash info under the item's recorded name in the Trash is the one the program wrote
// when it moved the item there: byte for byte what the mover writes for the item's original path in
// that Trash, dated within the row's recorded life, neither before the row was made (the whole
// second the coarse clock may still show then counts) nor after its last change (a row still
// pending has its info written after its last change). The date is read in
// the zone the row records it was written in, so a change of the computer's zone since changes
// nothing; a row recorded before that was kept reads it in the zone as it is now. A copy the user
// trashed at a name the item's copy freed has another path or a later date.
bool holds(const HistoryItem& item, const TrashEnvironment& environment);

// What the file measured as `found` at the item's recorded Trash path is.
enum class Verdict {
    item,   // the item's copy
    other,  // another file, or the copy changed since
    untold, // alike in volume, size and date, but nothing the program wrote ties it to the item
};
Verdict atRecordedPath(const HistoryItem& item, const FileIdentity& found,
                       const TrashEnvironment& environment);

// Removes the trash info left under the item's recorded name with nothing there
// (SystemTrash::removeOrphanInfo). Where the disk numbers each name on its own, only while it is the
// one written for the item: under a name the Trash gave again, it is what ties another row's copy.
bool removeOrphanInfo(const HistoryItem& item, const TrashEnvironment& environment);

// Volume, size and date alike: all that stays true of a copy where each name has its own number.
bool isAlike(const FileIdentity& recorded, const FileIdentity& found);

} // namespace TrashCopyTie

} // namespace kelvarin

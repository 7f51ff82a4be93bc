#pragma once

#include "FileSystemPrimitives/TrashEnvironment.h"

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace kelvarin {

// Whether a folder moves to the Trash without the risk of replacing another, as the disk that
// holds it answers now: `cannotMove` where the move would end in
// SystemTrash::folderNeedsExclusiveRename, `unknown` where asking would take more than the Trash
// as it is (none made yet, or one the mover would not use, or no note of the asking can be kept)
// or the disk answers something the move would report in its own words (mkdirErrorSpeaksForItself:
// a disk that takes no writes or is full, a Trash the user may not write into).
enum class FolderMoveVerdict { moves, cannotMove, unknown };

// Asks the disk of `item` in the Trash its folders would go to: an empty folder of the program's
// own, made there the way a folder's move makes its placeholder (moveFolderWithoutReplacing), then
// removed. Where the disk refuses that folder with an error that does not speak for itself, it is
// asked whether it takes exclusive renames, with an empty file of the program's own renamed to a
// second name of its own and removed; only where it does not is the verdict `cannotMove`. Each
// probe takes names of its own, drawn at random, and notes them in the program's folder of the
// data home (`lookNotesFolder`) before it makes anything there: what a probe stopped halfway left
// (only an empty folder or empty files under those names) goes at the next probe in that Trash,
// found by its note alone, and never stands in a later probe's way. Where no note can be written
// nothing is made, and the verdict is `unknown`. Nothing else in the Trash is touched; everything
// is done through the Trash's files/ folder opened without following a link. One probe at a time
// in a program. Blocks on the disk.
FolderMoveVerdict probeFolderMove(const std::filesystem::path& item, const TrashEnvironment& environment);

// Where probes note their names: the program's own folder of the data home, made private when
// missing, and used only while it is this user's and nobody else may write into it.
std::filesystem::path lookNotesFolder(const TrashEnvironment& environment);

// Whether the disk holding `item` is of a kind whose Linux driver takes exclusive renames (ext2 to
// ext4, XFS, btrfs, tmpfs, F2FS): its folders move without a placeholder, so the program asks
// nothing there and leaves its Trash untouched. False for every other kind, and where it cannot be
// read.
bool takesExclusiveRenamesByKind(const std::filesystem::path& item);

// The verdicts of one program run, one per disk: a disk is asked once until `forget`. Any thread.
class FolderMoveProbe {
public:
    explicit FolderMoveProbe(TrashEnvironment environment) : environment_(std::move(environment)) {}

    // The verdict of the folder at `item`; `moves` for anything else (a file, a link, a name that
    // is gone), as nothing but a folder needs the placeholder.
    FolderMoveVerdict verdict(const std::filesystem::path& item);
    // Every disk is asked again on its next item.
    void forget();

private:
    TrashEnvironment environment_;
    std::mutex lock_;
    std::map<dev_t, FolderMoveVerdict> known_;
};

} // namespace kelvarin

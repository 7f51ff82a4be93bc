#pragma once

#include <sys/stat.h>

#include <expected>
#include <string>
#include <string_view>

namespace kelvarin {

// Gives `from` (relative to the folder `fromFolder`, or AT_FDCWD) the name `to` (relative to
// `toFolder`) and never replaces what already has that name: fails with EEXIST instead. Where the
// file system refuses exclusive renames (NFS, 9p and many FUSE file systems answer EINVAL), the
// fall-back below keeps that promise for anything but a folder, which cannot be linked: one fails
// there with the refusal's EINVAL. The error is an errno.
std::expected<void, int> renameWithoutReplacing(int fromFolder, const char* from, int toFolder,
                                                const char* to);

// The fall-back on its own: a hard link under the new name, then the old name goes, only once it is
// proven to name the file that was linked. Proof is the same device and file number; on a FUSE file
// system, which may number each name of a file on its own, the old name's own number unchanged
// and the same device, type, rights, owner, size and modification time on both names, with the
// link count risen by one on both. Every look asks the file system itself, not the kernel's cache.
// There, a name goes again only while the name kept shows the same facts and the same link count
// of two at least: a copy alike saved over the other name meanwhile proves nothing.
//
// On success the file has the new name only; whatever another program put at the old name
// meanwhile keeps it. On failure the new name is taken away again while the old name is proven to
// hold the same file, else left as the file's last name: EBUSY when what was linked is not proven
// to be the file first seen there (it was replaced, or the file system keeps too little to tell);
// any other errno is the system's, and where a removal itself fails both names may stay. A name is
// removed only after a rename to its `retiringName` (marked with the thread's `RetiringMark`) and a
// check there that it still is a second name of the file kept: a file another program renames onto
// the name meanwhile is not removed but given its name back without replacing anything (or, where
// that was taken again, kept under the retiring name). Only where the retiring name is taken or
// cannot be renamed to is the name looked at once more right before its removal instead, which
// leaves the moment between the two open. A stop (a kill) between the steps leaves the one file
// under at most two names: the old and the new one, or the new one and the old one's `retiringName`.
std::expected<void, int> linkThenUnlink(int fromFolder, const char* from, int toFolder, const char* to);

// The hidden name in the same folder that the name `name` (a path, or a name in a folder) passes
// through right before the fall-back removes it; the same for the same name and `mark` every time.
// The fall-back marks the names it hides with the `RetiringMark` of its thread, so a hidden name
// left by a stop is known as ours only to whoever knows the mark: a file of the user's that happens
// to carry the unmarked name is never taken for one.
std::string retiringName(std::string_view name, std::string_view mark = {});

// While one lives, the fall-back on this thread hides the names it removes under `retiringName`
// with this mark (the history's id of the item being moved, recorded before the move); scopes nest.
class RetiringMark final {
public:
    explicit RetiringMark(std::string mark);
    RetiringMark(const RetiringMark&) = delete;
    RetiringMark& operator=(const RetiringMark&) = delete;
    ~RetiringMark();
    // The mark of the innermost scope of this thread, or empty.
    static std::string_view current();

private:
    std::string mark_;
    const RetiringMark* outer_;
};

// Whether the file system holding `name` in `folder` may give each name of one file a number of its
// own (a FUSE file system, which libfuse numbers by name unless it is told `use_ino`): there, a file
// number tells nothing about which file a name holds, nor whether it is the file seen before.
bool mayNumberEachName(int folder, const char* name);

// The facts of `name` (never followed) as the file system itself answers now, not as the kernel
// cached them: a FUSE or network file system may show a link count from before another name changed.
bool lookAfresh(int folder, const char* name, struct stat& facts);

// Whether two fresh looks show two names of one file (never a folder): the same device and file
// number with a link count of two at least, or, where `eachNameNumbered`, the same device, type,
// rights, owner, size and modification time and one link count of two at least on both.
bool twoNamesOfOneFile(const struct stat& a, const struct stat& b, bool eachNameNumbered);

} // namespace kelvarin

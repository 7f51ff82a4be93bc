#pragma once

namespace kelvarin::test {

// While one lives, every renameat2 with flags in this test program fails with EINVAL, as NFS, 9p and
// many FUSE file systems answer RENAME_NOREPLACE; plain renames still go through.
class RefusedRenameFlags final {
public:
    RefusedRenameFlags();
    RefusedRenameFlags(const RefusedRenameFlags&) = delete;
    RefusedRenameFlags& operator=(const RefusedRenameFlags&) = delete;
    ~RefusedRenameFlags();
    // How many renames it refused so far.
    int refused() const;
};

// Every renameat2 with flags of this program that is not refused goes through `through` (none: the
// kernel), so ChosenLinkFaults sees it too.
using RenameWithFlags = int (*)(int fromFolder, const char* from, int toFolder, const char* to,
                                unsigned int flags);
void routeRenamesWithFlags(RenameWithFlags through);

} // namespace kelvarin::test

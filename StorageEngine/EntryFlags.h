#pragma once

#include "FileSystemPrimitives/DirectoryEntry.h"
#include "StorageEngine/NodeFlags.h"

#include <cstdint>

namespace kelvarin::EntryFlags {

// The node flags a listed entry gives, shared by the full scan and the incremental update so both
// build the same tree from the same listing.

// A mount point the scan enters (ScanConfiguration::firmlinks) is no mount point to it: the entry
// loses that mark and carries the firmlink flag, so it is listed and counted like any folder.
inline DirectoryEntry asFirmlink(DirectoryEntry entry) {
    entry.isMountPoint = false;
    entry.flags |= DirectoryEntry::firmlinkFlag;
    return entry;
}

// What a folder's entry says about the folder itself: mount point, firmlink, dataless.
inline NodeFlags folderNature(const DirectoryEntry& entry) {
    NodeFlags nature;
    if (entry.isMountPoint)
        nature |= NodeFlags::mountPoint;
    if (entry.isFirmlink())
        nature |= NodeFlags::firmlink;
    if (entry.isDataless())
        nature |= NodeFlags::dataless;
    return nature;
}

inline NodeFlags ofFolder(const DirectoryEntry& entry) {
    return NodeFlags::ofKind(NodeKind::directory) | folderNature(entry);
}

inline NodeFlags ofNonFolder(const DirectoryEntry& entry) {
    NodeFlags flags = NodeFlags::ofKind(static_cast<NodeKind>(static_cast<std::uint16_t>(entry.kind)));
    if (entry.mayShareBlocks())
        flags |= NodeFlags::mayShareBlocks;
    if (entry.isDataless())
        flags |= NodeFlags::dataless;
    if (entry.isSparse())
        flags |= NodeFlags::sparse;
    if (entry.isCompressed())
        flags |= NodeFlags::compressed;
    if (entry.isPurgeable())
        flags |= NodeFlags::purgeable;
    return flags;
}

} // namespace kelvarin::EntryFlags

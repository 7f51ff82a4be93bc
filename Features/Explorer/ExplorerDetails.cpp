/*
 * Works out what the place card shows of a focused item from two sources, the scan tree and the
 * live file system. The tree side ranks a folder's children and gives each a kind, a name and a
 * category. The cloud state is settled from the row's flags, the facts and the row's status, and
 * the preview test takes a cloud state as input. The disk side looks at a single path and leaves
 * absent what it cannot learn.
 */
#include "Features/Explorer/ExplorerDetails.h"

#include "FileSystemPrimitives/ItemAccess.h"
#include "Rules/Classification.h"
#include "StorageEngine/Utf8Repair.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace kelvarin {

std::vector<ExplorerDetails::Item> ExplorerDetails::largestItems(NodeID folder, const ScanTree& tree,
                                                                 const Classification& classification) {
    // Stays sorted from largest to smallest, so the back is the smallest held. With 90, 70, 50,
    // 40, 30 and 20 kept, a child of 50 drops the 20 and lands right after the first 50.
    std::vector<NodeID> kept;
    kept.reserve(largestCount);
    for (const NodeID child : tree.children(folder)) {
        const std::int64_t size = tree.allocatedSize(child);
        if (kept.size() == largestCount) {
            if (size <= tree.allocatedSize(kept.back()))
                continue;
            kept.pop_back();
        }
        // Past every kept child strictly smaller; an equal one stays ahead.
        auto at = kept.end();
        while (at != kept.begin() && tree.allocatedSize(*(at - 1)) < size)
            --at;
        kept.insert(at, child);
    }
    const std::optional<DataCategory> folderCategory = classification.category(folder, tree);
    std::vector<Item> items;
    for (const NodeID child : kept) {
        const NodeFlags flags = tree.flags(child);
        Item item{.id = child, .size = tree.allocatedSize(child), .files = tree.itemCount(child)};
        // The order decides: an unreadable folder or a mount point with a count of 0 would read as
        // empty if the directory test came first.
        if (flags.contains(NodeFlags::unreadable))
            item.kind = Item::Kind::unreadable;
        else if (flags.contains(NodeFlags::aggregate))
            item.kind = Item::Kind::smallFiles;
        else if (flags.contains(NodeFlags::mountPoint))
            item.kind = Item::Kind::mountedDisk;
        else if (flags.isDirectory())
            item.kind = item.files == 0 ? Item::Kind::empty : Item::Kind::folder;
        if (item.kind != Item::Kind::smallFiles)
            item.name = repairUtf8(tree.nameBytes(child));
        const auto own = classification.categories.find(child);
        item.category = own != classification.categories.end() ? std::optional(own->second) : folderCategory;
        items.push_back(std::move(item));
    }
    return items;
}

ExplorerDetails::Cloud ExplorerDetails::shownCloud(NodeFlags flags, std::optional<Cloud> factsCloud,
                                                   const ExplorerItemStatus& status) {
    // The flag outranks the facts, so a row marked this way keeps its state after they are read.
    if (flags.contains(NodeFlags::dataless))
        return Cloud::notDownloaded;
    if (factsCloud)
        return *factsCloud;
    return status.kind == ExplorerItemStatus::Case::cloud ? Cloud::synced : Cloud::local;
}

bool ExplorerDetails::canPreview(ExplorerRow::Kind kind, NodeFlags flags, Cloud cloud,
                                 const ExplorerItemStatus& status) {
    using Kind = ExplorerRow::Kind;
    if (kind == Kind::package || kind == Kind::smallFiles || kind == Kind::unreadable)
        return false;
    return cloud == Cloud::local && !flags.contains(NodeFlags::dataless) &&
           status.kind != ExplorerItemStatus::Case::cloud;
}

ExplorerFacts ExplorerFacts::read(const std::string& path) {
    ExplorerFacts facts;
    // First the kernel's own facts, with no sync: a folder has no date to show, and a mount point
    // is not asked of its file system, whose server may never answer (a network or FUSE mount).
    struct statx status {};
    // A failed call ends the condition before the unfilled struct is looked at. A symbolic link is
    // judged as itself, so a link to a folder passes on to the access read.
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC,
                STATX_TYPE, &status) != 0 ||
        S_ISDIR(status.stx_mode) || (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0)
        return facts;
    if (const auto access = ItemAccess::read(path); access && !access->isDirectory)
        facts.lastOpened = access->lastAccess;
    return facts;
}

} // namespace kelvarin

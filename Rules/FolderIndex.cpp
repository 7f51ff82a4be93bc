/*
 * Gathers what the footprint rules need to know about the disk. The constructor resolves each
 * rule's parent folder, expands a "*" piece and lists every resulting folder once, also mapping
 * its children in the scan tree by name. Later queries go through that map first, then the whole
 * tree, then a stat call. Failures are kept apart from absence throughout, so an unreadable folder
 * is not mistaken for an empty one.
 */
#include "Rules/FolderIndex.h"

#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "StorageEngine/ChangeSet.h"
#include "StorageEngine/NodeAtPath.h"
#include "StorageEngine/NodeFlags.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace kelvarin {

namespace {

// Empty entries are skipped, so one in the list cannot mark a folder as unreadable.
bool liesInAny(const std::string& folder, const std::vector<std::string>& folders) {
    for (const auto& unreadable : folders) {
        if (!unreadable.empty() && pathLiesWithin(folder, unreadable))
            return true;
    }
    return false;
}

// Describes a link itself rather than its target and does not trigger an automount. Only type,
// blocks and modification time are requested; a caller that reads another field must add it to the
// mask.
std::optional<struct statx> statWithoutFollowing(const std::string& path) {
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_BLOCKS | STATX_MTIME, &info) != 0)
        return std::nullopt;
    return info;
}

} // namespace

std::optional<std::vector<std::string>> FolderIndex::listFolder(const std::string& folder) {
    UniqueFd descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (descriptor.get() < 0) {
        // Only a missing folder counts as empty. A link as the last component fails with another
        // error because of O_NOFOLLOW and gives none.
        if (errno == ENOENT)
            return std::vector<std::string>{};
        return std::nullopt;
    }
    DIR* listing = ::fdopendir(descriptor.get());
    if (listing == nullptr)
        return std::nullopt;
    // On success the directory stream owns the descriptor and closedir closes it. Releasing it
    // before the null check would leak it when fdopendir fails.
    descriptor.release();
    std::vector<std::string> names;
    errno = 0;
    bool failed = false;
    while (true) {
        // readdir returns null both at the end and on an error, and leaves errno alone at the end,
        // so errno must be zero before each call.
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (entry == nullptr) {
            failed = errno != 0;
            break;
        }
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    // A listing cut off by an error is discarded, since the names read so far would pass for the
    // whole folder.
    if (failed)
        return std::nullopt;
    return names;
}

void FolderIndex::add(const std::string& folder, const std::vector<std::string>& unreadableFolders) {
    if (listings_.contains(folder))
        return;
    Listing listing{folder, std::nullopt};
    if (!liesInAny(folder, unreadableFolders))
        listing.names = listFolder(folder);
    listings_.emplace(folder, std::move(listing));
    // Runs for unreadable folders too, because the tree may still hold their children. If two
    // children share a name, the first one stays.
    if (const auto found = nodeAtPath(*tree_, folder)) {
        auto& byName = children_[folder];
        for (const NodeID child : tree_->children(*found))
            byName.try_emplace(std::string(tree_->nameBytes(child)), child);
    }
}

// Keeps a pointer to the tree, which must outlive the index.
FolderIndex::FolderIndex(const ScanTree& tree, const RuleSet& rules,
                         const std::vector<std::string>& unreadableFolders)
    : tree_(&tree) {
    for (const FootprintRule& rule : rules.footprintRules) {
        if (rule.match == FootprintMatch::bundlePath || rule.kinds.empty())
            continue;
        const std::string parent = rules.resolveParent(rule);
        if (expansions_.contains(parent))
            continue;
        const std::size_t star = parent.find("/*/");
        if (star == std::string::npos) {
            expansions_[parent] = {parent};
            add(parent, unreadableFolders);
            continue;
        }
        // One "*" piece: every real subfolder of the folder before it.
        const std::string base = parent.substr(0, star);
        const std::string rest = parent.substr(star + 2);
        std::vector<std::string> folders;
        // A missing base gives an empty list and so no expansions, whereas an unreadable one takes
        // the else branch.
        if (const auto names = liesInAny(base, unreadableFolders) ? std::nullopt : listFolder(base)) {
            for (const auto& name : *names) {
                const std::string sub = base + "/" + name;
                // Links are not followed here, so a linked subfolder is left out.
                if (isDirectory(sub)) {
                    folders.push_back(sub + rest);
                    add(folders.back(), unreadableFolders);
                }
            }
        } else {
            // The base itself could not be read: one absent listing stands for all.
            folders.push_back(parent);
            listings_.insert_or_assign(parent, Listing{parent, std::nullopt});
        }
        expansions_[parent] = std::move(folders);
    }
}

// The pointers lead into the index's own map and are valid only while the index lives.
std::vector<const FolderIndex::Listing*> FolderIndex::listings(const std::string& resolvedParent) const {
    std::vector<const Listing*> found;
    const auto expansion = expansions_.find(resolvedParent);
    if (expansion == expansions_.end())
        return found;
    for (const auto& folder : expansion->second) {
        if (const auto listing = listings_.find(folder); listing != listings_.end())
            found.push_back(&listing->second);
    }
    return found;
}

std::optional<NodeID> FolderIndex::node(const std::string& path) const {
    const PathSplit split = splitAtLastSlash(path);
    if (split.hasFolder) {
        // The root has an empty folder part after the split but is stored under "/".
        const auto folder =
            children_.find(split.folder.empty() ? std::string("/") : std::string(split.folder));
        if (folder != children_.end()) {
            if (const auto child = folder->second.find(std::string(split.name));
                child != folder->second.end())
                return child->second;
        }
    }
    return nodeAtPath(*tree_, path);
}

FolderIndex::Size FolderIndex::allocatedSize(const std::string& path) const {
    // An aggregate node's size is not used for the path; the disk is asked instead.
    if (const auto found = node(path); found && !tree_->flags(*found).contains(NodeFlags::aggregate)) {
        const NodeFlags flags = tree_->flags(*found);
        return {tree_->allocatedSize(*found),
                flags.intersects(NodeFlags::unreadable) || flags.intersects(NodeFlags::subtreeIncomplete)};
    }
    // The disk answers for a regular file only: a folder is never walked here.
    const auto info = statWithoutFollowing(path);
    if (!info || !S_ISREG(info->stx_mode))
        return {};
    // statx counts blocks in units of 512 bytes whatever the file system's block size: 8 blocks
    // are 4096 bytes.
    return {static_cast<std::int64_t>(info->stx_blocks) * 512, false};
}

std::optional<std::chrono::sys_seconds> FolderIndex::modificationDate(const std::string& path) const {
    if (const auto found = node(path))
        return tree_->modificationDate(*found);
    const auto info = statWithoutFollowing(path);
    if (!info)
        return std::nullopt;
    return std::chrono::sys_seconds(std::chrono::seconds(info->stx_mtime.tv_sec));
}

// The tree's answer wins even if the disk has changed since the scan. A path found in neither is
// no directory.
bool FolderIndex::isDirectory(const std::string& path) const {
    if (const auto found = node(path))
        return tree_->kind(*found) == NodeKind::directory;
    const auto info = statWithoutFollowing(path);
    return info && S_ISDIR(info->stx_mode);
}

} // namespace kelvarin

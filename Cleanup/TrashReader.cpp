#include "Cleanup/TrashReader.h"

#include "Cleanup/VolumeIdentity.h"
#include "FileSystemPrimitives/BulkDirectoryReader.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "StorageEngine/CanonicalText.h"
#include "StorageEngine/MountTable.h"
#include "StorageEngine/Scanner.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

namespace kelvarin {

namespace fs = std::filesystem;

namespace {

// The folder a path names, compared as written: "." and ".." and repeated separators folded, no
// trailing separator, no link resolved.
std::string normalFolder(const std::string& path) {
    std::string folder = fs::path(path).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// What the read keeps of one listed entry: a large Trash lists a hundred thousand of them.
struct Listed {
    std::string name;
    std::string key; // the order of names, when it differs from the name (never for ASCII)
    std::uint64_t fileID = 0;
    std::uint64_t device = 0;
    std::int64_t allocatedSize = 0;
    bool isDirectory = false;

    std::string_view orderKey() const { return key.empty() ? std::string_view(name) : std::string_view(key); }
};

// A locator that answers "is it mounted" from one reading of the mount table for this read: each
// plain answer reads the table and every mount's UUID again.
TrashLocator withMountsReadOnce(TrashLocator locator) {
    if (locator.mountedOverride)
        return locator;
    auto mounted = std::make_shared<const std::set<std::string>>(VolumeIdentity::mountedVolumeUUIDs());
    locator.mountedOverride = [mounted](const std::string& uuid) { return mounted->contains(uuid); };
    return locator;
}

std::string displayName(const fs::path& onVolume) {
    std::string name = MountTable::volumeName(onVolume.string());
    return name.empty() ? std::string("/") : name;
}

} // namespace

std::int64_t measureTrashEntry(const std::string& path, bool isDirectory, std::stop_token stop) {
    if (isDirectory) {
        const ScanConfiguration configuration(path, 1'000'000, 2, ScanConfiguration::Priority::utility);
        const ScanResult result = Scanner().scan(configuration, {}, std::move(stop));
        return result.tree.allocatedSize(result.tree.root);
    }
    struct stat facts {};
    if (::lstat(path.c_str(), &facts) != 0)
        return 0;
    return static_cast<std::int64_t>(facts.st_blocks) * 512;
}

void sortBySize(std::vector<TrashEntry>& entries) {
    std::ranges::stable_sort(entries, std::ranges::greater{}, &TrashEntry::bytes);
}

TrashSnapshot TrashReader::read(const std::vector<HistoryItem>& items, std::stop_token stop) const {
    // Each device's UUID and the mount table are read once for the whole read, not once per
    // measured entry.
    const VolumeIdentity::Scope readings;
    std::vector<const HistoryItem*> candidates;
    for (const HistoryItem& item : items) {
        if (isRestorable(item.status) && item.trashPath)
            candidates.push_back(&item);
    }
    // Only an entry whose volume and file number a candidate has is measured whole. Looked up by
    // file number first: its volume is read only for an entry some candidate could own.
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> byInode;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        byInode[candidates[i]->identity.inode].push_back(i);

    TrashSnapshot snapshot;
    std::vector<bool> matched(candidates.size(), false);
    std::set<std::pair<dev_t, ino_t>> seen;
    std::set<std::string> deniedFolders;
    BulkDirectoryReader lister(BulkDirectoryReader::listingCapacity);
    const auto keepGoing = [&stop] { return !stop.stop_requested(); };
    for (const TrashFolder& folder : volumes()) {
        if (stop.stop_requested())
            break;
        const std::string path = normalFolder(folder.path);
        const fs::path files(path);
        const UniqueFd trash(
            ::open(files.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat facts {};
        const bool found = trash && ::fstatat(trash.get(), "files", &facts, AT_SYMLINK_NOFOLLOW) == 0;
        if (!found && errno == ENOENT)
            continue; // gone since the folders were listed
        // One folder reached twice (a bind mount, a home Trash on a mount point) is read once.
        if (found && !seen.insert({facts.st_dev, facts.st_ino}).second)
            continue;
        TrashVolume volume{folder.name, path, TrashVolume::Access::readable, {}};
        std::vector<Listed> listed;
        bool readable = found && folder.passesChecks;
        if (readable) {
            UniqueFd opened;
            const auto result = lister.readAt(trash.get(), "files", path, &opened, keepGoing,
                                              [&listed](const DirectoryEntry& entry, std::string_view name) {
                                                  // Another system's folder notes, never items.
                                                  if (name == ".DS_Store" || name == ".localized")
                                                      return;
                                                  Listed& item = listed.emplace_back();
                                                  item.name = name;
                                                  if (std::string key = CanonicalText::key(name); key != name)
                                                      item.key = std::move(key);
                                                  item.fileID = entry.fileID;
                                                  item.device = entry.device;
                                                  item.allocatedSize = entry.allocatedSize;
                                                  item.isDirectory =
                                                      entry.kind == DirectoryEntry::Kind::directory;
                                              });
            if (!result && result.error().kind == DirectoryReadError::Kind::notFound)
                continue;
            readable = result.has_value();
        }
        if (!readable) {
            volume.access = TrashVolume::Access::denied;
            deniedFolders.insert(path);
            snapshot.volumes.push_back(std::move(volume));
            continue;
        }
        // In name order, sorted by reference: the listed entries themselves never move.
        std::vector<const Listed*> ordered;
        ordered.reserve(listed.size());
        for (const Listed& item : listed)
            ordered.push_back(&item);
        std::ranges::sort(ordered, [](const Listed* a, const Listed* b) {
            const std::string_view keyA = a->orderKey();
            const std::string_view keyB = b->orderKey();
            return keyA != keyB ? keyA < keyB : a->name < b->name;
        });
        // Entries on the folder's own device share its volume UUID, read once.
        const std::optional<std::string> folderUUID = VolumeIdentity::uuidOfPath(path);
        volume.entries.reserve(listed.size());
        for (const Listed* listedItem : ordered) {
            const Listed& item = *listedItem;
            if (stop.stop_requested())
                break;
            TrashEntry entry;
            entry.path = path + "/" + item.name;
            entry.name = item.name;
            entry.isDirectory = item.isDirectory;
            const auto sameInode = byInode.find(item.fileID);
            std::vector<std::size_t> owners;
            if (sameInode != byInode.end()) {
                const std::optional<std::string> uuid =
                    item.device == facts.st_dev ? folderUUID : VolumeIdentity::uuidOfPath(entry.path);
                for (const std::size_t index : sameInode->second) {
                    if (uuid && candidates[index]->identity.volumeUUID == *uuid)
                        owners.push_back(index);
                }
            }
            if (!owners.empty()) {
                if (const auto measured = reader.measure(entry.path); measured && *measured) {
                    entry.isDirectory = (*measured)->isDirectory;
                    for (const std::size_t index : owners) {
                        if (candidates[index]->identity == (*measured)->identity) {
                            entry.owner = *candidates[index];
                            matched[index] = true;
                            break;
                        }
                    }
                }
            }
            // An entry that cannot be examined stays, with what was counted: the Trash must not read
            // empty while it takes space.
            entry.bytes = entry.isDirectory ? measureTrashEntry(entry.path, true, stop)
                                            : std::max<std::int64_t>(item.allocatedSize, 0);
            volume.entries.push_back(std::move(entry));
        }
        snapshot.volumes.push_back(std::move(volume));
    }

    const TrashLocator mounts = withMountsReadOnce(locator);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const HistoryItem& item = *candidates[i];
        if (deniedFolders.contains(normalFolder(fs::path(*item.trashPath).parent_path().string())))
            snapshot.recorded.push_back(item);
        if (!matched[i] && !mounts.isMounted(item.identity.volumeUUID))
            snapshot.waiting.push_back(item);
    }
    return snapshot;
}

std::vector<TrashFolder> TrashReader::foldersOf(const TrashEnvironment& environment) {
    using Kind = SystemTrash::CheckedTrashFolder::Kind;
    std::vector<TrashFolder> folders;
    auto add = [&folders](const fs::path& onVolume, const SystemTrash::CheckedTrashFolder& checked) {
        folders.push_back({displayName(onVolume), checked.path.string(), checked.passes});
    };
    if (!environment.dataHome.empty()) {
        for (const auto& checked : SystemTrash::checkedTrashFolders(environment.dataHome, environment)) {
            if (checked.kind == Kind::home)
                add(environment.dataHome, checked);
        }
    }
    for (const fs::path& point : environment.mountPoints) {
        for (const auto& checked : SystemTrash::checkedTrashFolders(point, environment)) {
            if (checked.kind != Kind::home)
                add(point, checked);
        }
    }
    return folders;
}

std::vector<TrashFolder> TrashReader::mountedVolumes() {
    TrashEnvironment environment = TrashEnvironment::current();
    environment.mountPoints.clear();
    // Looking into a network or automounted file system may wait on a server.
    for (const MountTable::Mount& mount : MountTable::current().mounts) {
        if (mount.mountPoint.starts_with('/') && !MountTable::isNetwork(mount.fileSystemType) &&
            !MountTable::isAutomount(mount.fileSystemType))
            environment.mountPoints.emplace_back(mount.mountPoint);
    }
    return foldersOf(environment);
}

} // namespace kelvarin

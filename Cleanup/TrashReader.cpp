#include "Cleanup/TrashReader.h"

#include "Cleanup/AllocatedTally.h"
#include "Cleanup/GroupWork.h"
#include "Cleanup/ItemDate.h"
#include "Cleanup/RenamedCopies.h"
#include "Cleanup/TrashCopyTie.h"
#include "Cleanup/VolumeIdentity.h"
#include "FileSystemPrimitives/BulkDirectoryReader.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/RenameWithoutReplacing.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "StorageEngine/CanonicalText.h"
#include "StorageEngine/MountTable.h"
#include "StorageEngine/Scanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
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
    std::int64_t size = -1;   // a regular file's length; -1 for anything else
    std::int64_t seconds = 0; // its modification time, whole seconds since 1970
    unsigned char direntType = DT_UNKNOWN;
    bool isDirectory = false;
    bool gone = false; // removed between the listing and the look

    std::string_view orderKey() const { return key.empty() ? std::string_view(name) : std::string_view(key); }
};

// One Trash folder as the read goes through it.
struct FolderRead {
    TrashVolume volume;
    std::uint64_t device = 0;
    // The disk numbers each name on its own: file numbers read there tell nothing about the items.
    bool byFacts = false;
    std::vector<Listed> listed;
    std::vector<Listed*> ordered; // the listed entries in name order; they themselves never move
};

// An entry some candidate could own, and what its measurement found.
struct Probe {
    FolderRead* folder = nullptr;
    Listed* item = nullptr;
    std::string path;
    // Candidates on its volume that could own it, in order: with its file number, or where the
    // disk numbers each name, at its path or with its length and date.
    std::vector<std::size_t> owners;
    std::optional<ItemMeasurement> measured;
    std::optional<std::int64_t> walkedBytes; // a folder's size, counted on the identity's walk
    std::vector<std::size_t> fitting;        // where the disk numbers each name: the owners it is the item of
    std::optional<std::size_t> owner;
};

// Enough entries to make a helper thread worth its start.
constexpr std::size_t entriesPerSlice = 1024;

// Calls `act(begin, end)` over [0, count) in slices, several at once when there are several.
void inSlices(std::size_t count, const std::function<void(std::size_t, std::size_t)>& act) {
    const std::size_t slices = (count + entriesPerSlice - 1) / entriesPerSlice;
    GroupWork::forEach(slices, slices > 1, [&](std::size_t slice) {
        act(slice * entriesPerSlice, std::min(count, (slice + 1) * entriesPerSlice));
    });
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Lists `files` inside the open Trash folder `trash`, examines every entry and puts them in name
// order. Fails when the folder cannot be listed or an entry cannot be looked at for want of the
// folder's own facts.
std::expected<void, DirectoryReadError> listFolder(int trash, FolderRead& read, const std::stop_token& stop) {
    auto opened = BulkDirectoryReader::openAt(trash, "files");
    if (!opened)
        return std::unexpected(opened.error());
    const int folder = opened->get();
    BulkDirectoryReader lister(BulkDirectoryReader::scanCapacity);
    const auto listed = lister.listNames(
        folder, [&stop] { return !stop.stop_requested(); },
        [&read](std::string_view name, std::uint64_t inode, unsigned char type) {
            // Another system's folder notes, never items.
            if (name == ".DS_Store" || name == ".localized")
                return;
            Listed& item = read.listed.emplace_back();
            item.name = name;
            item.fileID = inode;
            item.direntType = type;
        });
    if (!listed)
        return listed;
    std::mutex failureMutex;
    std::optional<DirectoryReadError> failure;
    inSlices(read.listed.size(), [&](std::size_t begin, std::size_t end) {
        std::optional<std::uint64_t> folderDevice;
        for (std::size_t i = begin; i < end && !stop.stop_requested(); ++i) {
            Listed& item = read.listed[i];
            const auto examined =
                lister.examine(folder, item.name.c_str(), item.fileID, item.direntType, folderDevice);
            if (!examined) {
                const std::lock_guard lock(failureMutex);
                failure = examined.error();
                return;
            }
            if (!*examined) {
                item.gone = true;
                continue;
            }
            const DirectoryEntry& entry = **examined;
            item.fileID = entry.fileID;
            item.device = entry.device;
            item.allocatedSize = entry.allocatedSize;
            item.isDirectory = entry.kind == DirectoryEntry::Kind::directory;
            if (entry.kind == DirectoryEntry::Kind::file) {
                item.size = entry.logicalSize;
                item.seconds = entry.modificationTime;
            }
            if (std::string key = CanonicalText::key(item.name); key != item.name)
                item.key = std::move(key);
        }
    });
    if (failure)
        return std::unexpected(*failure);
    read.ordered.reserve(read.listed.size());
    for (Listed& item : read.listed) {
        if (!item.gone)
            read.ordered.push_back(&item);
    }
    std::ranges::sort(read.ordered, [](const Listed* a, const Listed* b) {
        const std::string_view keyA = a->orderKey();
        const std::string_view keyB = b->orderKey();
        return keyA != keyB ? keyA < keyB : a->name < b->name;
    });
    return {};
}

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
    TrashReadTimes times;
    return read(items, std::move(stop), times);
}

TrashSnapshot TrashReader::read(const std::vector<HistoryItem>& items, std::stop_token stop,
                                TrashReadTimes& times) const {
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
    // An entry is ours only at the path the history gave it: another client's hard link of our
    // item has its volume, number, size and date, but not its path.
    std::vector<std::string> recordedPaths;
    recordedPaths.reserve(candidates.size());
    for (const HistoryItem* item : candidates)
        recordedPaths.push_back(normalFolder(*item->trashPath));
    std::vector<bool> atRecordedPath(candidates.size(), false);
    // A copy renamed inside the Trash is still ours, but an entry elsewhere never is while the
    // recorded path holds one, nor when it shares its file with another name.
    const auto owns = [&](std::size_t index, const Probe& probe) {
        if (candidates[index]->identity != probe.measured->identity)
            return false;
        if (recordedPaths[index] == probe.path)
            return true;
        return !atRecordedPath[index] && !probe.measured->hasHardLinks;
    };
    // Where the disk numbers each name on its own, the copy's number is one the move gave it: there
    // a candidate is looked for at its recorded path, and among the files of its length and date.
    std::unordered_map<std::string_view, std::vector<std::size_t>> byPath;
    std::unordered_map<std::int64_t, std::vector<std::size_t>> bySize;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        byPath[recordedPaths[i]].push_back(i);
        bySize[candidates[i]->identity.size].push_back(i);
    }
    // The listing's whole seconds, near enough to the recorded date to be worth a look.
    const auto nearDate = [](double date, std::int64_t seconds) {
        return std::abs(std::floor(date + ItemDate::referenceOffset) - static_cast<double>(seconds)) <= 1;
    };

    // Listed: every folder's entries, examined and in name order.
    auto start = std::chrono::steady_clock::now();
    std::vector<FolderRead> folders;
    std::set<std::pair<dev_t, ino_t>> seen;
    std::set<std::string> deniedFolders;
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
        FolderRead read{
            TrashVolume{folder.name, path, TrashVolume::Access::readable, {}}, facts.st_dev, {}, {}};
        bool readable = found && folder.passesChecks;
        if (readable) {
            const auto result = listFolder(trash.get(), read, stop);
            if (!result && result.error().kind == DirectoryReadError::Kind::notFound)
                continue;
            readable = result.has_value();
            read.byFacts = readable && mayNumberEachName(trash.get(), "files");
        }
        if (!readable) {
            read.volume.access = TrashVolume::Access::denied;
            read.volume.unsafe = found && !folder.passesChecks;
            read.listed.clear();
            read.ordered.clear();
            deniedFolders.insert(path);
        }
        folders.push_back(std::move(read));
    }
    times.listed = secondsSince(start);

    // Matched: the entries a candidate could own, measured side by side. A folder's walk for its
    // identity also counts its size, so it is not walked again.
    start = std::chrono::steady_clock::now();
    std::vector<Probe> probes;
    for (FolderRead& folder : folders) {
        auto sameVolume = [&folder, folderUUID = std::optional<std::optional<std::string>>()](
                              const Listed& item, const std::string& path) mutable {
            if (item.device != folder.device)
                return VolumeIdentity::uuidOfPath(path);
            // Entries on the folder's own device share its volume UUID, read once.
            if (!folderUUID)
                folderUUID = VolumeIdentity::uuidOfPath(folder.volume.trashPath);
            return *folderUUID;
        };
        const bool byFacts = folder.byFacts;
        for (Listed* item : folder.ordered) {
            std::vector<std::size_t> could;
            if (const auto sameInode = byInode.find(item->fileID); sameInode != byInode.end())
                could = sameInode->second;
            std::string path;
            if (byFacts && item->device == folder.device) {
                path = folder.volume.trashPath + "/" + item->name;
                if (const auto atPath = byPath.find(path); atPath != byPath.end())
                    could.insert(could.end(), atPath->second.begin(), atPath->second.end());
                if (const auto alike = bySize.find(item->size); item->size >= 0 && alike != bySize.end()) {
                    for (const std::size_t index : alike->second) {
                        if (nearDate(candidates[index]->identity.modificationDate, item->seconds))
                            could.push_back(index);
                    }
                }
                std::ranges::sort(could);
                could.erase(std::ranges::unique(could).begin(), could.end());
            }
            if (could.empty())
                continue;
            if (path.empty())
                path = folder.volume.trashPath + "/" + item->name;
            const std::optional<std::string> uuid = sameVolume(*item, path);
            Probe probe{&folder, item, path, {}, std::nullopt, std::nullopt, {}, std::nullopt};
            for (const std::size_t index : could) {
                if (uuid && candidates[index]->identity.volumeUUID == *uuid) {
                    probe.owners.push_back(index);
                    if (!byFacts && recordedPaths[index] == path)
                        atRecordedPath[index] = true;
                }
            }
            if (!probe.owners.empty())
                probes.push_back(std::move(probe));
        }
    }
    GroupWork::forEach(probes.size(), probes.size() > 1, [&](std::size_t index) {
        if (stop.stop_requested())
            return;
        Probe& probe = probes[index];
        // A folder is counted as a scan counts it, on the identity's own walk.
        AllocatedTally tally;
        const auto measured =
            reader.measure(probe.path, [&tally](const DirectoryEntry& entry) { tally.add(entry); });
        if (measured && *measured) {
            probe.measured = std::move(**measured);
            if (probe.measured->isDirectory)
                probe.walkedBytes = tally.bytes();
            // The same volume, length and date as recorded, under whatever number, as a put back
            // tells its copy there.
            if (probe.folder->byFacts) {
                for (const std::size_t owner : probe.owners) {
                    if (TrashLocator::isRecordedItem(candidates[owner]->identity, probe.measured->identity,
                                                     probe.path))
                        probe.fitting.push_back(owner);
                }
            }
        }
    });
    std::unordered_map<const Listed*, const Probe*> probed;
    // Where the disk numbers each name, an entry alike to a candidate fits it, and only what the
    // program wrote ties one to it (TrashCopyTie): the entry at its recorded path while the info
    // there is the one written for it, else the one a put back would take as its copy renamed.
    std::map<std::size_t, std::vector<const Probe*>> fits;
    for (Probe& probe : probes) {
        if (!probe.measured)
            continue;
        probed.emplace(probe.item, &probe);
        if (!probe.folder->byFacts) {
            const auto owner =
                std::ranges::find_if(probe.owners, [&](std::size_t index) { return owns(index, probe); });
            if (owner != probe.owners.end())
                probe.owner = *owner;
            continue;
        }
        for (const std::size_t index : probe.fitting)
            fits[index].push_back(&probe);
    }
    std::map<const Probe*, std::size_t> takenBy; // the first candidate, in order, that takes it
    RenamedCopies renamed(locator, reader);      // lists folders only for a copy not at its place
    const SystemTrash::HeldFolders trashFolders; // each Trash found once for every info read
    for (const auto& [index, fitting] : fits) {
        const HistoryItem& item = *candidates[index];
        const auto atPath = std::ranges::find(fitting, recordedPaths[index], &Probe::path);
        const Probe* taken = nullptr;
        if (atPath != fitting.end()) {
            if (TrashCopyTie::holds(item, locator.environment))
                taken = *atPath;
        } else if (const auto found = renamed.find(item); found.kind == RenamedCopies::Found::Kind::renamed) {
            const auto lying = std::ranges::find(fitting, normalFolder(found.path), &Probe::path);
            if (lying != fitting.end())
                taken = *lying;
        }
        if (taken)
            takenBy.try_emplace(taken, index); // `fits` goes in candidate order
    }
    std::vector<bool> matched(candidates.size(), false);
    for (Probe& probe : probes) {
        if (const auto taken = takenBy.find(&probe); taken != takenBy.end())
            probe.owner = taken->second;
        if (probe.owner)
            matched[*probe.owner] = true;
    }
    times.matched = secondsSince(start);

    // Sized: the folders no walk has counted yet, then every entry handed out in name order.
    start = std::chrono::steady_clock::now();
    std::vector<std::pair<Listed*, std::string>> unsized;
    for (FolderRead& folder : folders) {
        for (Listed* item : folder.ordered) {
            const auto found = probed.find(item);
            const bool isDirectory =
                found != probed.end() ? found->second->measured->isDirectory : item->isDirectory;
            if (isDirectory && (found == probed.end() || !found->second->walkedBytes))
                unsized.emplace_back(item, folder.volume.trashPath + "/" + item->name);
        }
    }
    std::vector<std::int64_t> folderBytes(unsized.size(), 0);
    GroupWork::forEach(unsized.size(), unsized.size() > 1, [&](std::size_t index) {
        folderBytes[index] = measureTrashEntry(unsized[index].second, true, stop);
    });
    std::unordered_map<const Listed*, std::int64_t> scanned;
    for (std::size_t i = 0; i < unsized.size(); ++i)
        scanned.emplace(unsized[i].first, folderBytes[i]);

    TrashSnapshot snapshot;
    for (FolderRead& folder : folders) {
        TrashVolume& volume = folder.volume;
        volume.entries.resize(folder.ordered.size());
        inSlices(folder.ordered.size(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                Listed& item = *folder.ordered[i];
                TrashEntry& entry = volume.entries[i];
                entry.path = volume.trashPath + "/" + item.name;
                entry.isDirectory = item.isDirectory;
                entry.bytes = std::max<std::int64_t>(item.allocatedSize, 0);
                if (const auto found = probed.find(&item); found != probed.end()) {
                    const Probe& probe = *found->second;
                    entry.isDirectory = probe.measured->isDirectory;
                    if (probe.owner)
                        entry.owner = *candidates[*probe.owner];
                    if (probe.walkedBytes)
                        entry.bytes = *probe.walkedBytes;
                }
                // An entry that cannot be examined stays, with what was counted: the Trash must
                // not read empty while it takes space.
                if (const auto found = scanned.find(&item); found != scanned.end())
                    entry.bytes = found->second;
                entry.name = std::move(item.name);
            }
        });
        snapshot.volumes.push_back(std::move(volume));
    }
    times.sized = secondsSince(start);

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
    // Looking into a network, FUSE or automounted file system, or anything mounted inside one, may
    // wait on a server that never answers; the home's own is entered anyway, as the history's
    // checks enter it.
    const MountTable table = MountTable::current();
    const std::string home = FileSystemEnvironment::homeFolderOrRoot();
    for (const MountTable::Mount& mount : table.mounts) {
        if (mount.mountPoint.starts_with('/') && !table.mayWaitUnasked(mount, home))
            environment.mountPoints.emplace_back(mount.mountPoint);
    }
    return foldersOf(environment);
}

} // namespace kelvarin

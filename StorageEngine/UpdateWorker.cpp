/*
 * Reads changed folders from disk into one worker's scratch fragment during an update round. run
 * takes items off the shared queue: a single job goes to list, a sibling group to probe, which
 * checks the members against their parent and hands those still to be read to list. list drives
 * the reader, whose callback visit appends a node or folds a small file into the folder's
 * aggregate, and then records the link that ties the new block of children to its folder.
 * Recursive jobs push their subfolders back to the same queue, so a round grows while it runs.
 * listing_ holds the state of the one folder being read, and once outOfRoom is set this worker
 * drops its remaining items.
 */
#include "StorageEngine/UpdateWorker.h"

#include "FileSystemPrimitives/BulkDirectoryReader.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "StorageEngine/EntryFlags.h"
#include "StorageEngine/SaturatingAdd.h"
#include "StorageEngine/ScanWorker.h"
#include "StorageEngine/Utf8Repair.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace kelvarin {

namespace {

// The entries of the named members of one folder, each looked up on its own (no link followed)
// instead of listing the whole folder: on Linux a listing costs a stat per entry, and a probe
// only needs its members. A member that is gone has no entry. None when the folder cannot be
// opened, like a failed listing.
std::optional<std::vector<std::optional<DirectoryEntry>>> lookUpMembers(std::string_view folderPath,
                                                                        const std::vector<ListJob>& members) {
    auto folder = BulkDirectoryReader::open(folderPath);
    if (!folder)
        return std::nullopt;
    struct stat folderFacts {};
    if (::fstat(folder->get(), &folderFacts) != 0)
        return std::nullopt;
    const auto folderDevice = static_cast<std::uint64_t>(folderFacts.st_dev);
    std::vector<std::optional<DirectoryEntry>> entries(members.size());
    for (std::size_t k = 0; k < members.size(); ++k) {
        // The copy supplies the terminating zero that statx needs. A name that is empty or holds a
        // slash is left without an entry, which makes probe reject the group.
        const std::string name(lastComponent(members[k].path));
        if (name.empty() || name.find('/') != std::string::npos)
            continue;
        struct statx facts {};
        // AT_NO_AUTOMOUNT keeps the lookup from mounting anything, and AT_STATX_DONT_SYNC accepts
        // cached attributes, which can spare a network file system a round trip.
        if (::statx(folder->get(), name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC,
                    STATX_TYPE | STATX_INO | STATX_MTIME, &facts) != 0) {
            if (errno == ENOENT)
                continue;
            // Errors other than a missing name keep an entry with the code set; probe treats both
            // cases as unconfirmed.
            DirectoryEntry failed;
            failed.errorCode = errno;
            failed.device = folderDevice;
            entries[k] = failed;
            continue;
        }
        DirectoryEntry entry;
        switch (facts.stx_mode & S_IFMT) {
        case S_IFDIR:
            entry.kind = DirectoryEntry::Kind::directory;
            break;
        case S_IFREG:
            entry.kind = DirectoryEntry::Kind::file;
            break;
        case S_IFLNK:
            entry.kind = DirectoryEntry::Kind::symbolicLink;
            break;
        default:
            entry.kind = DirectoryEntry::Kind::other;
            break;
        }
        entry.fileID = facts.stx_ino;
        entry.device = makedev(facts.stx_dev_major, facts.stx_dev_minor);
        entry.modificationTime = facts.stx_mtime.tv_sec;
        if (entry.kind == DirectoryEntry::Kind::directory) {
            const auto mountBits = STATX_ATTR_MOUNT_ROOT | STATX_ATTR_AUTOMOUNT;
            // A bind mount within one file system keeps the device number, so only the attribute
            // reveals it. The device comparison covers kernels that do not report the attribute,
            // which the mask filters out.
            entry.isMountPoint = (facts.stx_attributes_mask & facts.stx_attributes & mountBits) != 0 ||
                                 entry.device != folderDevice;
        }
        entries[k] = entry;
    }
    return entries;
}

} // namespace

NodeFlags UpdateWorker::natureOf(const DirectoryEntry& entry) {
    return EntryFlags::folderNature(entry);
}

DirectoryEntry UpdateWorker::asScanned(const DirectoryEntry& entry, std::string_view path) const {
    // visit and probe both go through this rule, so a folder gets the same nature when it is
    // listed as when it is later compared in probe.
    if (entry.isMountPoint && configuration_.entersMountPoint(path))
        return EntryFlags::asFirmlink(entry);
    return entry;
}

UpdateWorker::UpdateWorker(WorkQueue<UpdateWork>& queue, UpdateSignals& signals,
                           const ScanConfiguration& configuration, std::unique_ptr<DirectoryReading> reader,
                           std::uint32_t scratchFragment)
    : queue_(queue), signals_(signals), configuration_(configuration), reader_(std::move(reader)) {
    // Node ids made by this worker carry the scratch fragment's id and are translated when the
    // updater merges the output.
    output_.fragment = TreeFragment(static_cast<std::int32_t>(scratchFragment));
}

void UpdateWorker::run() {
    FileSystemEnvironment::disableDatalessMaterialization();
    while (auto item = queue_.pop()) {
        // A round cut short is never merged, so items popped after the cancel are simply dropped.
        if (!signals_.cancelled() && !output_.outOfRoom) {
            if (const auto* job = std::get_if<ListJob>(&item->value)) {
                list(*job, std::nullopt);
            } else {
                const auto& group = std::get<UpdateWork::Probe>(item->value);
                probe(group.parentPath, group.members);
            }
        }
        // Dropped items are finished too, and list has pushed an item's subfolders before this
        // point, so the queue does not count as drained while children are still to come.
        queue_.finish();
    }
}

// The entry is what probe found for this folder, or none for a job straight from the queue; it is
// only passed on in the report.
void UpdateWorker::list(const ListJob& job, const std::optional<DirectoryEntry>& entry) {
    TreeFragment& fragment = output_.fragment;
    if (!fragment.hasRoomFor(1, 0)) {
        output_.outOfRoom = true;
        return;
    }
    // These three marks delimit what this folder adds. Its children form one unbroken run of nodes
    // from n, which holds because subfolders are queued and not listed from within visit.
    const std::uint32_t n = fragment.nodeCount();
    const std::size_t firstDirectory = output_.directories.size();
    const std::size_t firstSighting = output_.sightings.size();
    listing_ = Listing{};
    listing_.folder = job.node;
    listing_.firstChild = NodeID::make(static_cast<std::uint32_t>(fragment.id), n);
    // Borrowed only for this call; the reset near the end clears it before the job can go away.
    listing_.job = &job;

    // The first callback lets a cancel or a full fragment end a long listing early.
    const auto result = reader_->read(
        job.path, [this] { return !signals_.cancelled() && !output_.outOfRoom; },
        [this](const DirectoryEntry& e, std::string_view name) { visit(e, name); });

    NodeFlags linkFlags;
    // A failed read still gets a link and a report. Entries visited before the error stay, and the
    // unreadable flag marks the folder as incomplete.
    if (!result) {
        output_.inaccessible.push_back(
            InaccessibleItem{repairUtf8(job.path), InaccessibleItem::Reason::fromReadError(result.error())});
        linkFlags = NodeFlags::unreadable;
    }
    // The aggregate goes last in the block, so its id is unknown while entries arrive. Small
    // sightings of this folder hold a provisional id until they are pointed at it here.
    if (listing_.aggregate.exists) {
        const NodeID aggregate = fragment.append(job.node, listing_.aggregate.flags,
                                                 listing_.aggregate.allocated, listing_.aggregate.logical,
                                                 listing_.aggregate.items, listing_.aggregate.modified, {});
        for (std::size_t k = firstSighting; k < output_.sightings.size(); ++k) {
            if (output_.sightings[k].isSmall)
                output_.sightings[k].node = aggregate;
        }
    }
    // With 40 nodes before, three large files and five small ones add three nodes and one
    // aggregate, so c is 4 and the link covers indexes 40 to 43.
    const std::uint32_t c = fragment.nodeCount() - n;
    output_.links.push_back(
        DirectoryLink{job.node, c == 0 ? NodeID::none() : listing_.firstChild, c, linkFlags});
    // Subfolders found by a recursive job carry planned -1 and make no report. The last two values
    // select this folder's slice of output_.directories, which stays empty for a recursive job.
    if (job.planned >= 0) {
        output_.reports.push_back(ListingReport{
            job.planned, ListingReport::Outcome::listed, entry, static_cast<std::int64_t>(firstDirectory),
            static_cast<std::int64_t>(output_.directories.size() - firstDirectory)});
    }
    signals_.nodesAdded.fetch_add(c, std::memory_order_relaxed);
    signals_.foldersListed.fetch_add(1, std::memory_order_relaxed);
    // Moved out before the reset, which would otherwise discard them.
    std::vector<UpdateWork> subfolders = std::move(listing_.subfolders);
    listing_ = Listing{};
    queue_.push(std::move(subfolders));
}

void UpdateWorker::visit(const DirectoryEntry& entry, std::string_view name) {
    Listing& acc = listing_;
    TreeFragment& fragment = output_.fragment;
    // This entry's node and the aggregate, appended after the last entry, must still fit, the
    // aggregate's (empty) name offset included.
    if (output_.outOfRoom || !fragment.hasRoomFor(2, name.size() + 1)) {
        output_.outOfRoom = true;
        return;
    }
    const ListJob& job = *acc.job;
    const bool isFolder = entry.kind == DirectoryEntry::Kind::directory;

    // An entry that could not be examined keeps a named node without size, so it stays visible in
    // the tree. It is not queued or offered as a child directory, and counts as one item only if
    // it is not a folder.
    if (entry.errorCode != 0) {
        const NodeFlags flags =
            NodeFlags::ofKind(isFolder ? NodeKind::directory : NodeKind::other) | NodeFlags::unreadable;
        fragment.append(acc.folder, flags, 0, 0, isFolder ? 0 : 1, 0, name);
        output_.inaccessible.push_back(
            InaccessibleItem{repairUtf8(ScanWorker::joinPath(job.path, name)),
                             InaccessibleItem::Reason::fromErrno(entry.errorCode)});
        return;
    }

    if (isFolder) {
        // asScanned changes nothing but mount points, so the path is built just for those.
        const NodeFlags flags = EntryFlags::ofFolder(
            entry.isMountPoint ? asScanned(entry, ScanWorker::joinPath(job.path, name)) : entry);
        const NodeID node = fragment.append(acc.folder, flags, 0, 0, 0, entry.modificationTime, name);
        // These folders stay leaves: their node is added, but they are neither descended into nor
        // recorded as child directories.
        if (flags.intersects(NodeFlags::mountPoint | NodeFlags::dataless)) {
            if (flags.contains(NodeFlags::mountPoint)) {
                output_.mountPoints.push_back(repairUtf8(ScanWorker::joinPath(job.path, name)));
            }
            return;
        }
        if (job.recursive) {
            acc.subfolders.push_back(
                UpdateWork{ListJob{node, ScanWorker::joinPath(job.path, name), true, -1, NodeFlags()}});
        } else {
            // A folder listed alone does not descend; its children are recorded so the merge can
            // match them with the old ones.
            output_.directories.push_back(ChildDirectory{node, entry.canList()});
        }
        return;
    }

    NodeFlags flags = EntryFlags::ofNonFolder(entry);
    std::int64_t allocated = entry.allocatedSize;
    std::int64_t logical = entry.logicalSize;
    // The larger size decides, and before hard links are zeroed below. With a threshold of 4096, a
    // sparse file with 0 bytes allocated and 10,000 logical gets its own node, as does one of
    // exactly 4096.
    const bool small = std::max(allocated, logical) < configuration_.smallFileThreshold;
    // A folder has a single aggregate, so a full one cannot continue in a second and the round is
    // given up.
    if (small && acc.aggregate.isFull()) {
        output_.outOfRoom = true;
        return;
    }
    if (entry.kind == DirectoryEntry::Kind::file && entry.linkCount >= 2) {
        // Settled after the rounds: every link starts as a duplicate without size.
        output_.sightings.push_back(
            HardLinkSighting{entry.fileID, entry.device, entry.linkCount, small,
                             NodeID::make(static_cast<std::uint32_t>(fragment.id), fragment.nodeCount()),
                             acc.firstChild, allocated, logical, entry.modificationTime});
        // The sighting already holds the real sizes. Its node id is the one the next append will
        // use, which is right for a large file and provisional for a small one.
        flags |= NodeFlags::hardLinkDuplicate;
        allocated = 0;
        logical = 0;
    }
    if (small) {
        acc.aggregate.add(flags, allocated, logical, entry.modificationTime);
        return;
    }
    fragment.append(acc.folder, flags, allocated, logical, 1, entry.modificationTime, name);
}

void UpdateWorker::probe(std::string_view parentPath, const std::vector<ListJob>& members) {
    signals_.foldersProbed.fetch_add(1, std::memory_order_relaxed);
    std::vector<std::optional<DirectoryEntry>> entries(members.size());
    // Direct lookups bypass the reader, so they are used only when it reads the real disk; another
    // reader is asked for the parent's listing, so that its own view of the tree counts.
    if (dynamic_cast<BulkDirectoryReader*>(reader_.get()) != nullptr) {
        if (auto found = lookUpMembers(parentPath, members))
            entries = std::move(*found);
    } else {
        std::unordered_map<std::string_view, std::size_t> byName;
        for (std::size_t k = 0; k < members.size(); ++k)
            byName[lastComponent(members[k].path)] = k;
        const auto result = reader_->read(
            parentPath, [this] { return !signals_.cancelled(); },
            [&](const DirectoryEntry& e, std::string_view name) {
                const auto found = byName.find(name);
                if (found != byName.end())
                    entries[found->second] = e;
            });
        // Entries seen before a failure are discarded, so a partly read parent confirms nobody.
        if (!result)
            std::fill(entries.begin(), entries.end(), std::nullopt);
    }
    for (std::size_t k = 0; k < members.size(); ++k) {
        if (entries[k])
            entries[k] = asScanned(*entries[k], members[k].path);
    }

    // The group stands or falls together: one member that is gone, failed, no longer a folder or
    // of another nature makes all of them report parentChanged, and none is listed.
    bool confirmed = true;
    for (std::size_t k = 0; k < members.size() && confirmed; ++k) {
        const auto& e = entries[k];
        confirmed = e && e->errorCode == 0 && e->kind == DirectoryEntry::Kind::directory &&
                    natureOf(*e) == members[k].nature;
    }
    if (!confirmed) {
        for (const ListJob& member : members) {
            output_.reports.push_back(
                ListingReport{member.planned, ListingReport::Outcome::parentChanged, std::nullopt, 0, 0});
        }
        return;
    }
    // Confirmation proved that each member has an entry, so it is used without a test. Folders
    // whose contents stay unread report only their attributes.
    for (std::size_t k = 0; k < members.size(); ++k) {
        if (entries[k]->isMountPoint || entries[k]->isDataless()) {
            output_.reports.push_back(
                ListingReport{members[k].planned, ListingReport::Outcome::attributesOnly, entries[k], 0, 0});
        } else {
            list(members[k], entries[k]);
        }
    }
}

} // namespace kelvarin

/*
 * Lists folders for one thread of a scan: run() takes jobs from the shared queue until it gives
 * none, and list() turns each into nodes of the worker's own fragment. During the read, visit()
 * handles one entry at a time, appending a node or adding to the folder's aggregate, and collects
 * subfolder jobs. list() then records the folder's link, reports to the preview and pushes those
 * jobs. Nodes, links and hard-link rows stay in output_, while the counters, link claims, preview
 * and queue are shared with the other workers.
 */
#include "StorageEngine/ScanWorker.h"

#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "StorageEngine/EntryFlags.h"
#include "StorageEngine/SaturatingAdd.h"
#include "StorageEngine/Utf8Repair.h"

#include <algorithm>
#include <limits>

namespace kelvarin {

ScanWorker::ScanWorker(ScanShared& shared, std::unique_ptr<DirectoryReading> reader, std::int32_t index)
    : shared_(shared), reader_(std::move(reader)) {
    // Worker 0 fills fragment 1, so no worker writes to fragment 0.
    output_.fragment = TreeFragment(index + 1);
}

std::string ScanWorker::joinPath(std::string_view folder, std::string_view name) {
    return kelvarin::joinPath(folder, name);
}

void ScanWorker::run() {
    FileSystemEnvironment::disableDatalessMaterialization();
    while (auto job = shared_.queue.pop()) {
        // A job taken after a cancel still gets a link, so its folder is marked interrupted
        // instead of looking empty.
        if (shared_.cancelled()) {
            recordNotListed(*job);
        } else {
            list(*job);
        }
        // Comes after list() has pushed the subfolders' jobs, so this job is not reported done
        // before its follow-ups are queued.
        shared_.queue.finish();
    }
}

void ScanWorker::recordNotListed(const DirectoryJob& job) {
    output_.links.push_back(DirectoryLink{job.node, NodeID::none(), 0, NodeFlags::interrupted});
    output_.wasInterrupted = true;
    PreviewUpdate update;
    update.slot = job.slot;
    update.ownsSlot = job.ownsSlot;
    update.outcome = PreviewOutcome::partial;
    shared_.preview.apply(update);
}

void ScanWorker::list(DirectoryJob& job) {
    TreeFragment& fragment = output_.fragment;
    // A fragment without room for this listing refuses it in order: the folder is marked as cut
    // short, like a cancelled one, and the scan result as partial.
    if (!fragment.hasRoomFor(1, 0)) {
        recordNotListed(job);
        return;
    }
    // Subfolders are listed by later jobs, so all nodes appended during this call are direct
    // children and lie side by side. With n at 40, three entries and an aggregate take 40 to 43,
    // and c below is 4.
    const std::uint32_t n = fragment.nodeCount();
    firstChild_ = NodeID::make(static_cast<std::uint32_t>(fragment.id), n);
    reportsFolders_ = job.depth < shared_.preview.maxDepth();
    accumulator_ = Accumulator{};
    accumulator_.folder = job.node;
    newJobs_.clear();
    update_ = PreviewUpdate{};
    update_.slot = job.slot;
    update_.ownsSlot = job.ownsSlot;
    update_.outcome = PreviewOutcome::listed;

    // A job below the root opens its folder by name in its parent's descriptor: a walk of the
    // full path would cost one open per level past PATH_MAX, and the square of the depth in all.
    UniqueFd opened;
    const std::string_view name = lastComponent(job.path);
    const auto result = reader_->readAt(
        job.parent ? job.parent->get() : -1, name, job.path, &opened,
        [this] { return !shared_.cancelled() && !accumulator_.full; },
        [this, &job](const DirectoryEntry& entry, std::string_view name) { visit(job, entry, name); });
    // The last sibling job to let go closes the parent's descriptor and gives its place in the
    // budget back.
    job.parent.reset();

    NodeFlags linkFlags;
    // An error wins over a cancel. Nodes appended before it are kept, as the link below counts
    // them.
    if (!result) {
        output_.inaccessible.push_back(
            InaccessibleItem{repairUtf8(job.path), InaccessibleItem::Reason::fromReadError(result.error())});
        update_.outcome = PreviewOutcome::unreadable;
        linkFlags = NodeFlags::unreadable;
    } else if (shared_.cancelled() || accumulator_.full) {
        output_.wasInterrupted = true;
        update_.outcome = PreviewOutcome::partial;
        linkFlags = NodeFlags::interrupted;
    }

    if (accumulator_.aggregate.exists) {
        // Room for the aggregate is kept back while entries are appended.
        fragment.append(job.node, accumulator_.aggregate.flags, accumulator_.aggregate.allocated,
                        accumulator_.aggregate.logical, accumulator_.aggregate.items,
                        accumulator_.aggregate.modified, std::string_view());
    }
    const std::uint32_t c = fragment.nodeCount() - n;
    // An empty folder gets no first child, because index n will go to the next node appended for
    // another folder.
    output_.links.push_back(DirectoryLink{job.node, c == 0 ? NodeID::none() : firstChild_, c, linkFlags});

    // Hands over the rest that did not fill a batch.
    shareFiles(true);
    shared_.directories.fetch_add(accumulator_.folders, std::memory_order_relaxed);
    shared_.allocatedBytes.fetch_add(accumulator_.allocated, std::memory_order_relaxed);

    update_.allocated = accumulator_.allocated;
    update_.files = accumulator_.files;
    update_.hasUnreadableEntries = accumulator_.hasUnreadableEntries;
    update_.subfolderJobs = static_cast<std::int64_t>(newJobs_.size());
    const std::vector<std::int32_t> slots = shared_.preview.apply(update_);
    if (!slots.empty()) {
        for (std::size_t k = 0; k < newJobs_.size() && k < slots.size(); ++k) {
            // Slots match the new jobs by position. If this job has slot 4 and gets 9 and 4, the
            // first subfolder owns 9 and the second goes on reporting into 4.
            newJobs_[k].slot = slots[k];
            newJobs_[k].ownsSlot = slots[k] != job.slot;
        }
    }

    // Without subfolders the descriptor simply closes on return. When the budget is spent the jobs
    // keep an empty parent and open by path.
    if (opened && !newJobs_.empty()) {
        if (auto folder = shared_.holdFolder(std::move(opened))) {
            for (DirectoryJob& next : newJobs_)
                next.parent = folder;
        }
    }
    // Comes last, since another worker may take a job at once and needs its slot and parent
    // already set.
    shared_.queue.push(std::move(newJobs_));
    newJobs_ = {};
}

void ScanWorker::shareFiles(bool folderDone) {
    constexpr std::int64_t batch = 256;
    Accumulator& acc = accumulator_;
    // Batching keeps workers off the shared counter: 600 files are added as 256, 256 and, at the
    // end, 88.
    if (!folderDone && acc.files - acc.filesShared < batch)
        return;
    shared_.files.fetch_add(acc.files - acc.filesShared, std::memory_order_relaxed);
    acc.filesShared = acc.files;
}

void ScanWorker::visit(const DirectoryJob& job, const DirectoryEntry& entry, std::string_view name) {
    Accumulator& acc = accumulator_;
    TreeFragment& fragment = output_.fragment;
    // One node for this entry and one for the aggregate, appended after the last entry, must
    // still fit, the aggregate's (empty) name offset included.
    if (acc.full || !fragment.hasRoomFor(2, name.size() + 1)) {
        // Stays set for the rest of the folder, which also makes the read's continue check fail
        // and the link interrupted.
        acc.full = true;
        return;
    }
    const bool isFolder = entry.kind == DirectoryEntry::Kind::directory;

    if (entry.errorCode != 0) {
        const NodeFlags flags =
            (isFolder ? NodeFlags::ofKind(NodeKind::directory) : NodeFlags::ofKind(NodeKind::other)) |
            NodeFlags::unreadable;
        // An unreadable entry gets its own node with zero sizes and is not folded into the
        // aggregate, so its name stays visible.
        const NodeID node = fragment.append(acc.folder, flags, 0, 0, isFolder ? 0 : 1, 0, name);
        output_.inaccessible.push_back(InaccessibleItem{
            repairUtf8(joinPath(job.path, name)), InaccessibleItem::Reason::fromErrno(entry.errorCode)});
        acc.hasUnreadableEntries = true;
        if (isFolder) {
            ++acc.folders;
            if (reportsFolders_) {
                update_.folders.push_back(
                    PreviewFolder{std::string(name), node, PreviewFolder::State::unreadable});
            }
        } else {
            ++acc.files;
            shareFiles(false);
        }
        return;
    }

    if (isFolder) {
        const bool entered =
            entry.isMountPoint && shared_.configuration.entersMountPoint(joinPath(job.path, name));
        const NodeFlags flags = EntryFlags::ofFolder(entered ? EntryFlags::asFirmlink(entry) : entry);
        const NodeID node = fragment.append(acc.folder, flags, 0, 0, 0, entry.modificationTime, name);
        ++acc.folders;
        // These folders keep a node but get no job, so nothing below them is listed.
        if (flags.intersects(NodeFlags::mountPoint | NodeFlags::dataless)) {
            if (flags.contains(NodeFlags::mountPoint))
                output_.mountPoints.push_back(repairUtf8(joinPath(job.path, name)));
            if (reportsFolders_) {
                update_.folders.push_back(
                    PreviewFolder{std::string(name), node, PreviewFolder::State::skipped});
            }
            return;
        }
        newJobs_.push_back(DirectoryJob{.node = node,
                                        .path = joinPath(job.path, name),
                                        .depth = job.depth + 1,
                                        .slot = job.slot,
                                        .ownsSlot = false});
        if (reportsFolders_) {
            update_.folders.push_back(PreviewFolder{std::string(name), node, PreviewFolder::State::pending});
        }
        return;
    }

    NodeFlags flags = EntryFlags::ofNonFolder(entry);
    std::int64_t allocated = entry.allocatedSize;
    // The larger size decides: with a threshold of 1,000,000, a sparse file of 4,096 allocated and
    // 5,000,000 logical bytes keeps its own node.
    std::int64_t logical = entry.logicalSize;
    // Judged on the entry's own sizes, before the hard-link rule.
    const bool small = std::max(allocated, logical) < shared_.configuration.smallFileThreshold;
    // An aggregate that cannot count one more file ends the listing before the entry is counted.
    if (small && acc.aggregate.isFull()) {
        acc.full = true;
        return;
    }
    if (entry.kind == DirectoryEntry::Kind::file && entry.linkCount >= 2) {
        const bool isOwner = shared_.hardLinks.claim(entry.device, entry.fileID);
        // The row holds the listing's first node, not the link's own, since a small link is folded
        // and has none.
        output_.hardLinks.push_back(HardLinkRow{entry.fileID, entry.device, firstChild_, isOwner});
        // Only the owner carries the sizes: three names of an 8 MB file count three files but 8
        // MB.
        if (!isOwner) {
            flags |= NodeFlags::hardLinkDuplicate;
            allocated = 0;
            logical = 0;
        }
    }
    ++acc.files;
    shareFiles(false);
    acc.allocated = saturatingAdd(acc.allocated, allocated);
    if (small) {
        acc.aggregate.add(flags, allocated, logical, entry.modificationTime);
        return;
    }
    fragment.append(acc.folder, flags, allocated, logical, 1, entry.modificationTime, name);
}

} // namespace kelvarin

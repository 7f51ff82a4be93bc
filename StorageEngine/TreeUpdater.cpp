/*
 * Applies a set of changed folders to a copy of a finished scan's tree, so that the folders not
 * affected keep their nodes. Work runs in rounds: planned folders are listed by workers into
 * scratch fragments, the scratch nodes are appended to one delta fragment, and fresh child folders
 * are matched by name with the old ones to decide what is kept, relisted or scanned deep. Replaced
 * nodes are not erased but detached, by clearing their parent. After the rounds, hard link owners
 * are settled, which may cause more rounds, and then sizes are summed again from the touched
 * folders up to the root.
 */
#include "StorageEngine/TreeUpdater.h"
#include "FileSystemPrimitives/PathComponents.h"

#include "FileSystemPrimitives/BulkDirectoryReader.h"
#include "StorageEngine/SaturatingAdd.h"
#include "StorageEngine/ScanTree.h"
#include "StorageEngine/ScanWorker.h"
#include "StorageEngine/Scanner.h"
#include "StorageEngine/TreeCompactor.h"
#include "StorageEngine/UpdateWorker.h"
#include "StorageEngine/Utf8Repair.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <thread>
#include <tuple>

namespace kelvarin {

namespace {

// A difference in any of these bits between the old and the fresh node of a folder means its old
// contents are not reused.
constexpr NodeFlags natureBits = NodeFlags::mountPoint | NodeFlags::firmlink | NodeFlags::dataless;
constexpr NodeFlags keptOnRefresh = NodeFlags::ofKind(NodeKind::directory) |
                                    NodeFlags::ofKind(NodeKind::other) |
                                    natureBits; // the two kind bits and the nature
// Copied from the old node when its contents are adopted: these bits describe what was found below
// the folder, which a listing of its parent alone does not show.
constexpr NodeFlags adoptedBits =
    NodeFlags::subtreeIncomplete | NodeFlags::interrupted | NodeFlags::unreadable | NodeFlags::mayShareBlocks;
// Bits a folder takes from its children when sums are rebuilt; together with ownBits they decide
// each flag's source in rollUp.
constexpr NodeFlags spreadBits = NodeFlags::subtreeIncomplete | NodeFlags::mayShareBlocks;
// Everything but the spread bits: both kind bits and every other flag.
constexpr NodeFlags ownBits = NodeFlags::ofKind(NodeKind::other) | NodeFlags::aggregate |
                              NodeFlags::hardLinkDuplicate | NodeFlags::dataless | NodeFlags::sparse |
                              NodeFlags::unreadable | NodeFlags::mountPoint | NodeFlags::firmlink |
                              NodeFlags::interrupted | NodeFlags::compressed | NodeFlags::purgeable;
// Largest fragment number handed out. The scratch fragments sit at the top of the range, so this
// also caps the number of workers.
constexpr std::int64_t highestFragment = 31;

// Times are kept in 32 unsigned bits. A time before 1970, such as -5, becomes 0, and one past the
// range becomes 4294967295 instead of wrapping round.
std::uint32_t storedSeconds(std::int64_t seconds) {
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(seconds, 0, std::numeric_limits<std::uint32_t>::max()));
}

// Returns an owned string, so a caller may assign the result back to the very string it passed in.
std::string parentPathOf(std::string_view path) {
    return std::string(parentOf(path));
}

// The working copy of a large tree is made one fragment per thread: the copy is bound by
// faulting in fresh memory, which threads do side by side.
std::vector<TreeFragment> copyFragments(const std::vector<TreeFragment>& source,
                                        ScanConfiguration::Priority priority) {
    constexpr std::uint64_t nodesWorthAThread = 8'192;
    std::uint64_t nodes = 0;
    for (const TreeFragment& f : source)
        nodes += f.nodeCount();
    // Below 32,768 nodes (4 times 8,192), or with a single fragment, a plain copy on the calling
    // thread is used.
    if (nodes < nodesWorthAThread * 4 || source.size() < 2)
        return source;
    // Sized before the threads start: each one writes its own slot, and growing the vector
    // meanwhile would move the slots away under them.
    std::vector<TreeFragment> copy(source.size());
    std::vector<std::jthread> copiers;
    for (std::size_t k = 0; k < source.size(); ++k) {
        if (source[k].nodeCount() < nodesWorthAThread) {
            copy[k] = source[k];
            continue;
        }
        copiers.push_back(startThread("StorageEngine.update.copy", threadPriority(priority),
                                      [&, k] { copy[k] = source[k]; }));
    }
    // Destroying a jthread joins it, so every slot is filled before the copy is returned.
    copiers.clear();
    return copy;
}

} // namespace

// Lays out the fragment numbers, with c the base scan's concurrency: the base fills 0 to c, c + 1
// is the delta and c + 2 onwards is scratch. For c = 8 the delta is 9 and scratch starts at 10.
// Returns nothing when not even one scratch number fits (c = 30 would need 32) or when the base
// does not have this layout.
std::optional<TreeUpdater> TreeUpdater::make(const ScanResult& base, HardLinkIndex index,
                                             UpdateOptions options, std::shared_ptr<UpdateSignals> signals,
                                             ReaderFactory readers) {
    const std::int64_t c = base.configuration.concurrency();
    const std::int64_t delta = c + 1;
    const std::int64_t firstScratch = c + 2;
    if (firstScratch > highestFragment)
        return std::nullopt;
    const auto fragmentCount = static_cast<std::int64_t>(base.tree.fragments().size());
    // With c + 1 fragments the base has no delta yet and an empty one is added below; with c + 2
    // the existing delta is extended.
    if (fragmentCount != delta && fragmentCount != delta + 1)
        return std::nullopt;

    TreeUpdater updater;
    updater.fragments_ = copyFragments(base.tree.fragments(), options.priority);
    if (fragmentCount == delta)
        updater.fragments_.emplace_back(static_cast<std::int32_t>(delta));
    updater.base_ = base;
    updater.options_ = options;
    updater.signals_ = std::move(signals);
    updater.root_ = base.tree.root;
    updater.delta_ = delta;
    updater.firstScratch_ = firstScratch;
    // Each worker needs a scratch number of its own between delta + 1 and 31, so c = 8 leaves room
    // for 22. The lower bound of 1 covers a requested concurrency of zero or less.
    updater.workers_ =
        std::max<std::int64_t>(1, std::min(highestFragment - delta, options.concurrency.value_or(c)));
    // Nodes before this position were in the delta already and are part of the base's folder
    // count; finish counts new folders from here on.
    updater.deltaStart_ = updater.fragments_[static_cast<std::size_t>(delta)].nodeCount();
    updater.index_ = std::move(index);
    // Whole seconds, rounded down, so a file written in the scan's first second counts as rewritten.
    updater.scannedSince_ =
        std::chrono::floor<std::chrono::seconds>(base.startedAt.time_since_epoch()).count();
    // With both base lists empty there are no entries to filter in finish, so the path bookkeeping
    // is skipped.
    updater.tracksLists_ = !base.inaccessible.empty() || !base.mountPoints.empty();
    updater.readers_ = readers ? std::move(readers) : ReaderFactory([] {
        return std::make_unique<BulkDirectoryReader>(BulkDirectoryReader::scanCapacity, true);
    });
    return updater;
}

// Only records the reason; callers go on until they next look at failure_. The first reason wins,
// so later failures that follow from it do not hide it.
void TreeUpdater::fail(FullRescanReason reason) {
    if (!failure_)
        failure_ = reason;
}

// Collects names from the node up to the root and joins them in reverse. Meant for live nodes: on
// a detached one the walk ends early and the folders above the break are absent from the result.
std::string TreeUpdater::path(NodeID node) const {
    std::vector<std::string_view> names;
    for (NodeID current = node; current != root_;) {
        const NodeID up = parentOf(current);
        if (up.isNone())
            break;
        names.push_back(nameOf(current));
        current = up;
    }
    std::string result = base_.tree.rootPath;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        // A root path of "/" already ends in a slash, so "usr" gives "/usr" and not "//usr".
        if (!result.empty() && result.back() != '/')
            result.push_back('/');
        result.append(*it);
    }
    return result;
}

// Looking at the direct parent is enough because retireChildren clears the parent of every node in
// a dropped subtree, not just of its top.
bool TreeUpdater::isLive(NodeID node) const {
    return node == root_ || !parentOf(node).isNone();
}

// Takes down the current child range along with the path. refreshAttributes empties that range in
// the node, so the job is then the place where the old children can still be found. The root has
// no parent to be probed through.
PlannedJob TreeUpdater::plannedJob(NodeID node, ChangeSet::Depth depth, bool probe) const {
    return PlannedJob{
        node, path(node), depth, probe && node != root_, childStartOf(node), childCountOf(node)};
}

// Folders with a shallow ancestor in the plan wait for it, because listing the ancestor may
// replace their nodes. The others start at once. Afterwards the loop plans the hard links, lists
// more folders if the plan asks for it and plans again, until it resolves, fails or is cancelled.
ScanUpdateOutcome TreeUpdater::run(const std::map<NodeID, ChangeSet::Depth>& plannedFolders,
                                   const std::map<NodeID, NodeID>& shallowAncestors) {
    // Everything is first entered as pending and then taken out as it starts, which leaves exactly
    // the waiting folders.
    pending_.insert(plannedFolders.begin(), plannedFolders.end());
    for (const auto& [waiting, ancestor] : shallowAncestors)
        dependents_[ancestor].push_back(waiting);
    std::vector<PlannedJob> jobs;
    for (const auto& [node, depth] : plannedFolders) {
        if (shallowAncestors.contains(node))
            continue;
        pending_.erase(node);
        jobs.push_back(plannedJob(node, depth, true));
    }
    runRounds(std::move(jobs));
    // Sightings below this position come from changed folders; those added later come from
    // listings made for hard links. planHardLinks relies on the boundary.
    changedFolderSightings_ = sightings_.size();

    for (;;) {
        if (failure_) {
            // Cancellation is reported ahead of a failure, since the caller asked for it and would
            // not want a full rescan instead.
            if (signals_->cancelled())
                return ScanUpdateOutcome::cancelled();
            return ScanUpdateOutcome::needsFullRescan(*failure_);
        }
        if (signals_->cancelled())
            return ScanUpdateOutcome::cancelled();
        HardLinkPlan plan = planHardLinks();
        if (auto* relist = std::get_if<HardLinkPlan::Relist>(&plan.value)) {
            statistics_.foldersListedForHardLinks += static_cast<std::int64_t>(relist->folders.size());
            std::vector<PlannedJob> again;
            for (const NodeID folder : relist->folders)
                again.push_back(plannedJob(folder, ChangeSet::Depth::shallow, false));
            runRounds(std::move(again));
            continue;
        }
        if (std::holds_alternative<HardLinkPlan::Untracked>(plan.value)) {
            // The outcome is produced by the failure check at the top of the next pass.
            fail(FullRescanReason::untrackedHardLink());
            continue;
        }
        auto& resolved = std::get<HardLinkPlan::Resolved>(plan.value);
        applyOwners(resolved.owners);
        return ScanUpdateOutcome::updated(finish(std::move(resolved.index)));
    }
}

// Runs jobs until a round yields no new ones. The merge changes the fragments and must happen on
// this thread after the workers have ended, because they hand over node numbers that only
// appendOutputs can translate.
void TreeUpdater::runRounds(std::vector<PlannedJob> jobs) {
    while (!jobs.empty() && !failure_ && !signals_->cancelled()) {
        const std::vector<PlannedJob> round = holdBackNested(jobs);
        std::vector<UpdateOutput> outputs = runWorkers(round);
        // Workers stopped by a cancellation may have listed only part of their work, so their
        // output is dropped unmerged.
        if (signals_->cancelled())
            return;
        auto merge = appendOutputs(outputs);
        if (!merge) {
            fail(FullRescanReason::noRoomForChanges());
            return;
        }
        jobs = applyRound(round, *merge);
    }
}

// Removes jobs whose direct parent is also in the round. Merging the parent's listing gives its
// child folders new nodes, so a result for the child's old node would be lost. With /a and /a/b
// both planned, /a runs now and /a/b waits as its dependent.
std::vector<PlannedJob> TreeUpdater::holdBackNested(const std::vector<PlannedJob>& jobs) {
    if (jobs.size() < 2)
        return jobs;
    std::unordered_set<NodeID> nodes;
    for (const PlannedJob& job : jobs)
        nodes.insert(job.node);
    std::vector<PlannedJob> kept;
    for (const PlannedJob& job : jobs) {
        const NodeID up = job.node == root_ ? NodeID::none() : parentOf(job.node);
        if (!up.isNone() && nodes.contains(up)) {
            // Comes back when the parent's listing is merged.
            pending_[job.node] = job.depth;
            dependents_[up].push_back(job.node);
            continue;
        }
        kept.push_back(job);
    }
    return kept;
}

// A deep job can grow to any size, so a round with one gets all workers. Otherwise 20 or 40 jobs
// use one thread and 100 jobs use three.
std::int64_t TreeUpdater::threadCount(const std::vector<PlannedJob>& jobs) const {
    const bool anyDeep = std::any_of(
        jobs.begin(), jobs.end(), [](const PlannedJob& job) { return job.depth == ChangeSet::Depth::deep; });
    if (anyDeep)
        return workers_;
    // Starting threads costs more than listing a few folders: shallow rounds add a thread per 32 jobs.
    const auto count = static_cast<std::int64_t>(jobs.size());
    // The division below would give 0 threads for such a round.
    if (count < 32)
        return 1;
    return std::min<std::int64_t>(count / 32, workers_);
}

// Turns jobs into queue items. Jobs to be probed are grouped by parent, so siblings share one
// item; the rest get an item each. Every ListJob carries its position in the round, by which
// applyRound assigns the reports to their jobs.
std::vector<UpdateWork> TreeUpdater::makeWork(const std::vector<PlannedJob>& jobs) const {
    std::vector<UpdateWork> items;
    auto listJob = [&](const PlannedJob& job, std::size_t position) {
        return ListJob{job.node, job.path, job.depth == ChangeSet::Depth::deep,
                       static_cast<std::int32_t>(position), flagsOf(job.node) & natureBits};
    };
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        if (jobs[k].probe)
            continue;
        items.emplace_back().value.emplace<ListJob>(listJob(jobs[k], k));
    }
    // Keeps the parents in order of first appearance, which the unordered map would not, so the
    // queue is filled in a repeatable order.
    std::vector<NodeID> parents;
    std::unordered_map<NodeID, UpdateWork::Probe> groups;
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        if (!jobs[k].probe)
            continue;
        const NodeID up = parentOf(jobs[k].node);
        auto [group, inserted] = groups.try_emplace(up);
        if (inserted) {
            parents.push_back(up);
            group->second.parentPath = parentPathOf(jobs[k].path);
        }
        group->second.members.push_back(listJob(jobs[k], k));
    }
    for (const NodeID up : parents) {
        items.emplace_back().value.emplace<UpdateWork::Probe>(std::move(groups.at(up)));
    }
    return items;
}

// Returns one output per worker. Worker i writes into scratch fragment firstScratch_ + i, which
// keeps node numbers from different workers apart until they are merged.
std::vector<UpdateOutput> TreeUpdater::runWorkers(const std::vector<PlannedJob>& jobs) {
    const std::int64_t threads = threadCount(jobs);
    WorkQueue<UpdateWork> queue(threads);
    queue.push(makeWork(jobs));
    std::vector<UpdateOutput> outputs;
    // A single worker runs on the calling thread and saves starting one.
    if (threads < 2) {
        UpdateWorker worker(queue, *signals_, base_.configuration, readers_(),
                            static_cast<std::uint32_t>(firstScratch_));
        worker.run();
        outputs.push_back(std::move(worker.output()));
        return outputs;
    }
    std::vector<std::optional<UpdateOutput>> places(static_cast<std::size_t>(threads));
    std::vector<std::unique_ptr<DirectoryReading>> readers;
    // Readers are made here, one after another, so the factory need not cope with calls from
    // several threads.
    for (std::int64_t i = 0; i < threads; ++i)
        readers.push_back(readers_());
    std::mutex placesLock;
    {
        // The inner scope joins the threads at its end. The results are read after that, and the
        // queue, readers and lock the threads refer to outlive them.
        std::vector<std::jthread> running;
        for (std::int64_t i = 0; i < threads; ++i) {
            running.push_back(startThread(
                "StorageEngine.update." + std::to_string(i), threadPriority(options_.priority), [&, i] {
                    const auto place = static_cast<std::size_t>(i);
                    UpdateWorker worker(queue, *signals_, base_.configuration, std::move(readers[place]),
                                        static_cast<std::uint32_t>(firstScratch_ + i));
                    worker.run();
                    std::lock_guard guard(placesLock);
                    places[place] = std::move(worker.output());
                }));
        }
    }
    for (auto& place : places) {
        if (place)
            outputs.push_back(std::move(*place));
    }
    return outputs;
}

// Appends the scratch fragments to the delta in two passes. The first checks the limits and finds
// where each worker's nodes will begin; the second copies and translates. Returning nothing
// happens before the copy, so the delta is then unchanged. With 100 nodes in the delta and outputs
// of 40 and 25, the offsets are 100 and 140, and node 3 of the second worker becomes node 143.
std::optional<TreeUpdater::RoundMerge> TreeUpdater::appendOutputs(std::vector<UpdateOutput>& outputs) {
    TreeFragment& target = fragments_[static_cast<std::size_t>(delta_)];
    const std::uint64_t first = target.nodeCount();
    std::uint64_t running = first;
    std::uint64_t nameBytes = 0;
    std::vector<std::uint32_t> offsets(static_cast<std::size_t>(workers_), 0);
    for (const UpdateOutput& output : outputs) {
        if (output.outOfRoom)
            return std::nullopt;
        const std::int64_t k = output.fragment.id - firstScratch_;
        if (k < 0 || k >= workers_)
            return std::nullopt;
        offsets[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(running);
        running += output.fragment.nodeCount();
        nameBytes += output.fragment.names.size();
    }
    if (running > TreeFragment::maxNodes || target.names.size() + nameBytes > TreeFragment::maxNameBytes) {
        return std::nullopt;
    }
    statistics_.nodesAdded += static_cast<std::int64_t>(running - first);

    const auto scratch = static_cast<std::uint32_t>(firstScratch_);
    const auto deltaNumber = static_cast<std::uint32_t>(delta_);
    // Numbers below the scratch range already name lasting nodes and pass unchanged.
    auto translate = [&](NodeID id) {
        if (id.isNone() || id.fragment() < scratch)
            return id;
        return NodeID::make(deltaNumber, offsets[id.fragment() - scratch] + id.index());
    };
    RoundMerge merge;
    for (UpdateOutput& output : outputs) {
        target.appendRemapped(output.fragment, scratch, offsets, deltaNumber);
        for (const DirectoryLink& link : output.links) {
            merge.links.push_back(DirectoryLink{translate(link.directory), translate(link.childStart),
                                                link.childCount, link.flags});
        }
        // A report names its folders by position in its own worker's list. This must be read
        // before that list is appended: after 12 folders from earlier outputs, position 2 becomes
        // 14.
        const auto directoriesBefore = static_cast<std::int64_t>(merge.directories.size());
        for (ListingReport report : output.reports) {
            report.firstDirectory += directoriesBefore;
            merge.reports.push_back(std::move(report));
        }
        for (const ChildDirectory& directory : output.directories) {
            merge.directories.push_back(ChildDirectory{translate(directory.node), directory.isListable});
        }
        for (HardLinkSighting sighting : output.sightings) {
            sighting.node = translate(sighting.node);
            sighting.site = translate(sighting.site);
            sightings_.push_back(sighting);
        }
        for (InaccessibleItem& item : output.inaccessible)
            inaccessible_.push_back(std::move(item));
        for (std::string& mountPoint : output.mountPoints)
            mountPoints_.push_back(std::move(mountPoint));
    }
    return merge;
}

// Merges one round into the tree and returns the jobs for the next. The order matters: attributes
// are reset first, then the new child ranges are linked in, then old children are matched and
// retired, and only then are waiting folders released, since their release depends on whether they
// are still live.
std::vector<PlannedJob> TreeUpdater::applyRound(const std::vector<PlannedJob>& jobs,
                                                const RoundMerge& merge) {
    nextJobs_.clear();
    askedParents_.clear();
    std::vector<const ListingReport*> reports(jobs.size(), nullptr);
    for (const ListingReport& report : merge.reports) {
        // A report that carries no valid job position is left out of the matching.
        if (report.planned >= 0 && static_cast<std::size_t>(report.planned) < jobs.size()) {
            reports[static_cast<std::size_t>(report.planned)] = &report;
        }
    }
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        const ListingReport* report = reports[k];
        if (report == nullptr)
            continue;
        if (report->outcome == ListingReport::Outcome::listed) {
            // Has to precede applyLinks, because it empties the child range that the links then
            // fill.
            refreshAttributes(jobs[k].node, report->entry);
        } else if (report->outcome == ListingReport::Outcome::attributesOnly && report->entry) {
            // The contents were not listed again, so just the time is updated and the children
            // stay as they are.
            fragmentOf(jobs[k].node).modified[jobs[k].node.index()] =
                storedSeconds(report->entry->modificationTime);
        }
    }
    ScanTree::applyLinks(merge.links, fragments_);

    for (std::size_t k = 0; k < jobs.size(); ++k) {
        const ListingReport* report = reports[k];
        if (report == nullptr)
            continue;
        const PlannedJob& job = jobs[k];
        switch (report->outcome) {
        case ListingReport::Outcome::attributesOnly:
            releaseDependents(job.node);
            break;
        case ListingReport::Outcome::parentChanged:
            deferToParent(job.node, job.depth);
            break;
        case ListingReport::Outcome::listed: {
            // Takes waiting child folders out of pending_ as it meets them. releaseDependents
            // below then handles only those that no fresh child has taken over.
            const std::vector<bool> matched = matchChildren(job, *report, merge);
            if (tracksLists_)
                trackRemovedFolders(job, matched);
            retireChildren(job.oldStart, job.oldCount, matched);
            if (job.depth == ChangeSet::Depth::deep) {
                scanned_.insert(job.node);
            } else {
                listed_.insert(job.node);
            }
            releaseDependents(job.node);
            break;
        }
        }
    }
    // A later job in the same round may have detached a folder listed by an earlier one, so this
    // is checked once all jobs are merged. Such a listing no longer hangs in the tree, and the
    // update gives up.
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        const ListingReport* report = reports[k];
        if (report != nullptr && report->outcome == ListingReport::Outcome::listed && jobs[k].node != root_ &&
            !isLive(jobs[k].node)) {
            fail(FullRescanReason::changedWhileUpdating());
        }
    }
    return std::move(nextJobs_);
}

// Prepares a listed folder for its new children. Sizes and counts go to zero because rollUp
// computes them afresh, and old status flags go because the new listing decides them.
void TreeUpdater::refreshAttributes(NodeID folder, const std::optional<DirectoryEntry>& entry) {
    TreeFragment& f = fragmentOf(folder);
    const std::uint32_t i = folder.index();
    if (entry) {
        f.flags[i] = NodeFlags::ofKind(NodeKind::directory) | UpdateWorker::natureOf(*entry);
        f.modified[i] = storedSeconds(entry->modificationTime);
    } else if (folder == root_) {
        // The root may come without an entry, as no parent listing describes it, so its time is
        // read from its path.
        f.flags[i] = NodeFlags::ofKind(NodeKind::directory);
        f.modified[i] = storedSeconds(Scanner::modificationSeconds(base_.tree.rootPath));
    } else {
        // With no fresh entry the kind and nature are all that is still known to hold; the old
        // time stays too.
        f.flags[i] = f.flags[i] & keptOnRefresh;
    }
    f.childStart[i] = NodeID::none();
    f.childCount[i] = 0;
    f.allocated[i] = 0;
    f.logical[i] = 0;
    f.itemCount[i] = 0;
}

// Pairs each fresh child folder with the old one of the same name and acts on the decision. The
// result has one flag per old child: true means its contents moved to the fresh node. Files stay
// false, since the listing has made new nodes for them. Children of a folder have consecutive
// numbers, so old child k is oldStart + k.
std::vector<bool> TreeUpdater::matchChildren(const PlannedJob& job, const ListingReport& report,
                                             const RoundMerge& merge) {
    std::vector<bool> matched(static_cast<std::size_t>(std::max<std::int64_t>(job.oldCount, 0)), false);
    if (report.directoryCount < 1)
        return matched;
    std::vector<std::uint32_t> oldFolders;
    for (std::uint32_t k = 0; k < matched.size(); ++k) {
        if (flagsOf(NodeID{job.oldStart.raw + k}).isDirectory())
            oldFolders.push_back(k);
    }
    // string_view compares bytes as unsigned values; a prefix sorts first.
    auto oldName = [&](std::uint32_t k) { return nameOf(NodeID{job.oldStart.raw + k}); };
    // The binary search below needs this order. It spares comparing each fresh folder with every
    // old one in large folders.
    std::sort(oldFolders.begin(), oldFolders.end(),
              [&](std::uint32_t a, std::uint32_t b) { return oldName(a) < oldName(b); });

    for (std::int64_t d = report.firstDirectory; d < report.firstDirectory + report.directoryCount; ++d) {
        const ChildDirectory& child = merge.directories[static_cast<std::size_t>(d)];
        const std::string_view name = nameOf(child.node);
        const auto found =
            std::lower_bound(oldFolders.begin(), oldFolders.end(), name,
                             [&](std::uint32_t k, std::string_view n) { return oldName(k) < n; });
        const bool hasNamesake = found != oldFolders.end() && oldName(*found) == name;
        Reuse decision = Reuse::rescan;
        NodeID old;
        if (hasNamesake) {
            old = NodeID{job.oldStart.raw + *found};
            decision = reuseDecision(old, child.node, child.isListable);
        }
        switch (decision) {
        case Reuse::keep:
            // The flag keeps retireChildren from descending into contents that now belong to the
            // fresh node.
            matched[*found] = true;
            adopt(child.node, old);
            break;
        case Reuse::relist: {
            matched[*found] = true;
            const NodeID start = childStartOf(old);
            const std::uint32_t count = childCountOf(old);
            // The old contents are hung under the fresh node so they remain live until its own
            // listing, in the next round, can match them. The fresh node has no child range yet,
            // so the job carries the old start and count.
            for (std::uint32_t g = 0; g < count; ++g)
                fragmentOf(start).parent[start.index() + g] = child.node;
            nextJobs_.push_back(PlannedJob{child.node, ScanWorker::joinPath(job.path, name),
                                           ChangeSet::Depth::shallow, false, start, count});
            break;
        }
        case Reuse::rescan:
            // No old children are passed on. The flag stays false, so the old folder, if there was
            // one, is retired with all its contents.
            nextJobs_.push_back(PlannedJob{child.node, ScanWorker::joinPath(job.path, name),
                                           ChangeSet::Depth::deep, false, NodeID::none(), 0});
            break;
        }
    }
    return matched;
}

// Decides what happens to an old folder whose name was listed again. The tests run from strongest
// to weakest: a change still waiting for this folder, a changed nature, work already done in this
// update, and last the state left by the base scan. Besides deciding, it uses up the folder's
// pending entry.
TreeUpdater::Reuse TreeUpdater::reuseDecision(NodeID old, NodeID fresh, bool isListable) {
    const bool natureChanged = ((flagsOf(old) ^ flagsOf(fresh)) & natureBits).rawValue != 0;
    if (const auto waiting = pending_.find(old); waiting != pending_.end()) {
        const ChangeSet::Depth depth = waiting->second;
        pending_.erase(waiting);
        // Folders waiting for the old node must follow to the fresh one, as releaseDependents will
        // be called with the fresh node after its listing.
        if (auto list = dependents_.extract(old)) {
            auto& moved = dependents_[fresh];
            moved.insert(moved.end(), list.mapped().begin(), list.mapped().end());
        }
        return depth == ChangeSet::Depth::deep || natureChanged ? Reuse::rescan : Reuse::relist;
    }
    if (natureChanged)
        return Reuse::rescan;
    // Its contents are as new as this update can make them. Testing this before the flags below
    // keeps a folder found unreadable a moment ago from being scanned again.
    if (listed_.contains(old) || scanned_.contains(old))
        return Reuse::keep;
    if (flagsOf(old).intersects(NodeFlags::unreadable | NodeFlags::interrupted))
        return Reuse::rescan;
    if (!isListable)
        return Reuse::rescan;
    if (!flagsOf(old).contains(NodeFlags::subtreeIncomplete))
        return Reuse::keep;
    // A relisting is worth it when a direct child could not be read: the next matching sees that
    // child's flag and scans it again. Otherwise the contents are kept.
    const NodeID start = childStartOf(old);
    const std::uint32_t count = childCountOf(old);
    for (std::uint32_t g = 0; g < count; ++g) {
        if (fragmentOf(start).flags[start.index() + g].contains(NodeFlags::unreadable))
            return Reuse::relist;
    }
    return Reuse::keep;
}

// Moves an old folder's contents to its fresh node without touching anything deeper: child range,
// sums and status bits are copied and the direct children get the new parent. The old node keeps
// its child range, which is why the caller must also mark it as matched.
void TreeUpdater::adopt(NodeID fresh, NodeID old) {
    TreeFragment& n = fragmentOf(fresh);
    const TreeFragment& o = fragmentOf(old);
    const std::uint32_t ni = fresh.index();
    const std::uint32_t oi = old.index();
    n.childStart[ni] = o.childStart[oi];
    n.childCount[ni] = o.childCount[oi];
    n.allocated[ni] = o.allocated[oi];
    n.logical[ni] = o.logical[oi];
    n.itemCount[ni] = o.itemCount[oi];
    n.flags[ni] |= o.flags[oi] & adoptedBits;
    const NodeID start = o.childStart[oi];
    const std::uint32_t count = o.childCount[oi];
    for (std::uint32_t g = 0; g < count; ++g)
        fragmentOf(start).parent[start.index() + g] = fresh;
    // The membership moves along, so rollUp finds the live node. It also matters to markDead,
    // which fails the update when a node in either set is detached.
    if (listed_.erase(old))
        listed_.insert(fresh);
    if (scanned_.erase(old))
        scanned_.insert(fresh);
}

// Notes which entries of the base's path lists the new listing replaces. The paths are repaired to
// valid UTF-8 here and are later compared as plain strings.
void TreeUpdater::trackRemovedFolders(const PlannedJob& job, const std::vector<bool>& matched) {
    const std::string folder = repairUtf8(job.path);
    relistedPaths_.insert(folder);
    // For "/" the prefix is empty, so child "usr" is stored as "/usr".
    const std::string prefix = folder == "/" ? std::string() : folder;
    for (std::size_t k = 0; k < matched.size(); ++k) {
        const NodeID child{job.oldStart.raw + static_cast<std::uint32_t>(k)};
        // A folder without children can have no entries below it, and its own entry is dropped
        // anyway because its parent was relisted.
        if (matched[k] || !flagsOf(child).isDirectory() || childCountOf(child) == 0)
            continue;
        removedPrefixes_.insert(prefix + "/" + repairUtf8(nameOf(child)));
    }
}

// Detaches all old children, including matched ones, whose fresh nodes have taken their place. It
// goes further down only below unmatched children. The explicit stack keeps very deep trees from
// using up the call stack.
void TreeUpdater::retireChildren(NodeID oldStart, std::int64_t oldCount, const std::vector<bool>& matched) {
    if (oldCount <= 0)
        return;
    // A site in the index is looked up by the first node of a child range, so one test covers the
    // whole folder. A hit means owners may have gone and the links must be planned again.
    if (index_.hasSite(oldStart))
        linksTouched_ = true;
    std::vector<NodeID> stack;
    for (std::int64_t k = 0; k < oldCount; ++k) {
        const NodeID child{oldStart.raw + static_cast<std::uint32_t>(k)};
        markDead(child);
        if (!matched[static_cast<std::size_t>(k)] && childCountOf(child) != 0)
            stack.push_back(child);
    }
    while (!stack.empty()) {
        const NodeID folder = stack.back();
        stack.pop_back();
        const NodeID start = childStartOf(folder);
        if (index_.hasSite(start))
            linksTouched_ = true;
        const std::uint32_t count = childCountOf(folder);
        for (std::uint32_t g = 0; g < count; ++g) {
            const NodeID child{start.raw + g};
            markDead(child);
            if (childCountOf(child) != 0)
                stack.push_back(child);
        }
    }
}

void TreeUpdater::markDead(NodeID node) {
    NodeID& up = fragmentOf(node).parent[node.index()];
    // An empty parent is the mark of a dead node. Returning here keeps a node from being counted
    // twice.
    if (up.isNone())
        return;
    up = NodeID::none();
    ++statistics_.nodesDead;
    if (flagsOf(node).isDirectory()) {
        ++deadDirectories_;
        // This node already holds results of the current update, which would be lost with it.
        if (listed_.contains(node) || scanned_.contains(node))
            fail(FullRescanReason::changedWhileUpdating());
    }
}

// Plans the folders that waited for this one, now that it is settled. A folder missing from
// pending_ was already taken over by reuseDecision. One whose node has been detached is dropped,
// along with those waiting for it.
void TreeUpdater::releaseDependents(NodeID folder) {
    auto list = dependents_.extract(folder);
    if (!list)
        return;
    for (const NodeID waiting : list.mapped()) {
        const auto found = pending_.find(waiting);
        if (found == pending_.end())
            continue;
        const ChangeSet::Depth depth = found->second;
        pending_.erase(found);
        if (waiting != root_ && !isLive(waiting)) {
            dropDependents(waiting);
        } else {
            nextJobs_.push_back(plannedJob(waiting, depth, true));
        }
    }
}

// Follows the chain of waiting folders: if b waited for a and c for b, dropping the dependents of
// a drops both.
void TreeUpdater::dropDependents(NodeID node) {
    auto list = dependents_.extract(node);
    if (!list)
        return;
    for (const NodeID waiting : list.mapped()) {
        pending_.erase(waiting);
        dropDependents(waiting);
    }
}

// Used when a probe shows that the parent itself has changed: the parent is listed first and this
// folder waits for it. If the parent was already listed in this update, it has changed again
// meanwhile, and asking once more might never end.
void TreeUpdater::deferToParent(NodeID node, ChangeSet::Depth depth) {
    const NodeID up = parentOf(node);
    if (up.isNone() || listed_.contains(up) || scanned_.contains(up)) {
        fail(FullRescanReason::changedWhileUpdating());
        return;
    }
    pending_[node] = depth;
    dependents_[up].push_back(node);
    // Several children may ask for the same parent in a round; only the first adds a job.
    if (askedParents_.insert(up).second)
        nextJobs_.push_back(plannedJob(up, ChangeSet::Depth::shallow, true));
}

// Merges the old index with the live sightings, both ordered by file ID and device, and handles
// one file at a time. The first row of a file is its owner, the link that carries the size, so
// each branch writes the owner's site first. It changes no state itself and can be run again after
// more listings.
HardLinkPlan TreeUpdater::planHardLinks() const {
    // No folder with indexed links was retired and no link was seen, so the old index still holds
    // and no owner changes.
    if (!linksTouched_ && sightings_.empty())
        return HardLinkPlan{HardLinkPlan::Resolved{index_, {}}};

    // Holds positions instead of copies, because the plan names owners by position and compares
    // positions with changedFolderSightings_.
    std::vector<std::size_t> live;
    for (std::size_t k = 0; k < sightings_.size(); ++k) {
        if (isLive(sightings_[k].site))
            live.push_back(k);
    }
    // Site and node break ties, so the choice of owner does not depend on which worker finished
    // first.
    std::sort(live.begin(), live.end(), [&](std::size_t a, std::size_t b) {
        const HardLinkSighting& x = sightings_[a];
        const HardLinkSighting& y = sightings_[b];
        return std::tuple(x.fileID, x.device, x.site.raw, x.node.raw) <
               std::tuple(y.fileID, y.device, y.site.raw, y.node.raw);
    });

    using Key = std::pair<std::uint64_t, std::uint64_t>;
    // The largest possible key stands for a side that has run out, so the minimum below picks the
    // other side.
    constexpr Key exhausted{std::numeric_limits<std::uint64_t>::max(),
                            std::numeric_limits<std::uint64_t>::max()};
    const std::size_t rows = index_.fileIDs.size();
    auto rowKey = [&](std::size_t r) {
        return r < rows ? Key{index_.fileIDs[r], index_.devices[r]} : exhausted;
    };
    auto sightingKey = [&](std::size_t s) {
        return s < live.size() ? Key{sightings_[live[s]].fileID, sightings_[live[s]].device} : exhausted;
    };

    std::vector<std::uint64_t> fileIDs;
    std::vector<std::uint64_t> devices;
    std::vector<NodeID> sites;
    std::vector<std::int64_t> owners;
    std::set<NodeID> relist;
    bool untracked = false;
    auto append = [&](const Key& key, NodeID site) {
        fileIDs.push_back(key.first);
        devices.push_back(key.second);
        sites.push_back(site);
    };

    std::size_t r = 0;
    std::size_t s = 0;
    while (r < rows || s < live.size()) {
        // With rows for files 5 and 9 and sightings of 5 and 7, the passes handle 5 with both, 7
        // with sightings only and 9 with rows only.
        const Key key = std::min(rowKey(r), sightingKey(s));
        const std::size_t rowsBegin = r;
        while (r < rows && rowKey(r) == key)
            ++r;
        const std::size_t sightingsBegin = s;
        while (s < live.size() && sightingKey(s) == key)
            ++s;
        const bool hasRows = r > rowsBegin;
        const bool hasSightings = s > sightingsBegin;
        auto appendLiveRows = [&] {
            for (std::size_t k = rowsBegin; k < r; ++k) {
                if (isLive(index_.sites[k]))
                    append(key, index_.sites[k]);
            }
        };

        if (hasRows && isLive(index_.sites[rowsBegin])) {
            // The old owner is still there: every new link stays a duplicate. But a file written
            // since the base scan and seen through a link in a changed folder has sizes the owner's
            // node does not have yet, so the owner's folder is listed too and the file gets its
            // owner from fresh sightings. Links met in folders listed only for this never ask for
            // more, so the listings cannot cascade.
            appendLiveRows();
            bool rewritten = false;
            for (std::size_t k = sightingsBegin; k < s; ++k) {
                const HardLinkSighting& sighting = sightings_[live[k]];
                append(key, sighting.site);
                // When the owner's folder is then listed, its old site dies and the next plan
                // takes the branch below, which picks an owner with fresh sizes.
                rewritten |= live[k] < changedFolderSightings_ && sighting.modified >= scannedSince_;
            }
            if (rewritten)
                relist.insert(parentOf(index_.sites[rowsBegin]));
        } else if (hasSightings) {
            // Files with rows need no such test, as their other links are known. A new file with a
            // link count of 3 but two sightings has one link somewhere else, and the whole plan
            // becomes untracked.
            if (!hasRows) {
                std::uint32_t links = 0;
                for (std::size_t k = sightingsBegin; k < s; ++k)
                    links = std::max(links, sightings_[live[k]].linkCount);
                // Links the index never knew lie in folders this update did not list.
                if (s - sightingsBegin < links)
                    untracked = true;
            }
            // The first sighting in sort order becomes the owner and will receive the sizes in
            // applyOwners.
            owners.push_back(static_cast<std::int64_t>(live[sightingsBegin]));
            append(key, sightings_[live[sightingsBegin]].site);
            appendLiveRows();
            for (std::size_t k = sightingsBegin + 1; k < s; ++k)
                append(key, sightings_[live[k]].site);
        } else {
            // The owner's folder changed and no link was seen again: list a folder still holding one.
            bool first = true;
            for (std::size_t k = rowsBegin; k < r; ++k) {
                // If no site is live, nothing is written and the file leaves the index. Otherwise
                // all live sites are kept and the folder of the first is listed, which gives the
                // next plan a sighting to choose as owner.
                if (!isLive(index_.sites[k]))
                    continue;
                append(key, index_.sites[k]);
                if (first)
                    relist.insert(parentOf(index_.sites[k]));
                first = false;
            }
        }
    }
    // Comes before the relisting, since more listings would be wasted when a full rescan is needed
    // anyway.
    if (untracked)
        return HardLinkPlan{HardLinkPlan::Untracked{}};
    if (!relist.empty())
        return HardLinkPlan{HardLinkPlan::Relist{std::vector<NodeID>(relist.begin(), relist.end())}};
    return HardLinkPlan{HardLinkPlan::Resolved{
        HardLinkIndex(std::move(fileIDs), std::move(devices), std::move(sites)), std::move(owners)}};
}

// Gives each chosen link its file's size. This must happen before rollUp, which sums whatever the
// nodes hold at that time.
void TreeUpdater::applyOwners(const std::vector<std::int64_t>& owners) {
    for (const std::int64_t position : owners) {
        const HardLinkSighting& s = sightings_[static_cast<std::size_t>(position)];
        TreeFragment& f = fragmentOf(s.node);
        const std::uint32_t i = s.node.index();
        if (s.isSmall) {
            // The aggregate already counts the link as one item.
            f.allocated[i] = saturatingAdd(f.allocated[i], s.allocated);
            f.logical[i] = saturatingAdd(f.logical[i], s.logical);
        } else {
            // A link with a node of its own takes the size outright and stops being a duplicate.
            f.allocated[i] = s.allocated;
            f.logical[i] = s.logical;
            f.flags[i].remove(NodeFlags::hardLinkDuplicate);
        }
    }
}

// Rebuilds sums in two steps. Deep scanned subtrees are summed whole first; then each listed or
// scanned folder and all its ancestors are summed from their direct children, deepest first.
// Folders outside these paths keep their sums, so the cost depends on what changed and not on the
// size of the tree.
void TreeUpdater::rollUp() {
    for (const NodeID node : scanned_) {
        if (isLive(node))
            ScanTree::rollUp(node, fragments_, 0, false);
    }
    // Depth of every touched folder and of its ancestors, so sums are rebuilt bottom up.
    std::unordered_map<NodeID, std::int64_t> depths;
    depths.emplace(root_, 0);
    std::vector<NodeID> chain;
    // Climbs until it meets a folder that already has a depth, then numbers the climbed ones on
    // the way back. For /a/b under root / the chain is b, a; a gets 1 and b gets 2. A later /a/c
    // stops at a.
    auto number = [&](NodeID node) {
        chain.clear();
        NodeID current = node;
        while (!depths.contains(current)) {
            const NodeID up = parentOf(current);
            if (up.isNone())
                return; // detached: not part of the live tree
            chain.push_back(current);
            current = up;
        }
        std::int64_t depth = depths.at(current);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            depths.emplace(*it, ++depth);
    };
    for (const NodeID node : listed_) {
        if (isLive(node))
            number(node);
    }
    for (const NodeID node : scanned_) {
        if (isLive(node))
            number(node);
    }
    std::vector<std::pair<std::int64_t, NodeID>> order;
    order.reserve(depths.size());
    for (const auto& [node, depth] : depths)
        order.emplace_back(depth, node);
    // Deepest first, so a folder's children have their final sums before it adds them up. The node
    // number makes the order repeatable.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    for (const auto& [depth, node] : order) {
        TreeFragment& f = fragmentOf(node);
        const std::uint32_t i = node.index();
        std::int64_t allocated = 0;
        std::int64_t logical = 0;
        std::uint32_t items = 0;
        std::uint16_t below = 0;
        const NodeID start = f.childStart[i];
        const std::uint32_t count = f.childCount[i];
        if (count > 0) {
            const TreeFragment& c = fragmentOf(start);
            for (std::uint32_t g = start.index(); g < start.index() + count; ++g) {
                allocated = saturatingAdd(allocated, c.allocated[g]);
                logical = saturatingAdd(logical, c.logical[g]);
                items += c.itemCount[g];
                below |= c.flags[g].rawValue;
            }
        }
        const std::uint16_t own = f.flags[i].rawValue;
        // The folder's own spread bits are left out, so a mark disappears once no child has it any
        // more.
        std::uint16_t flags =
            static_cast<std::uint16_t>((below & spreadBits.rawValue) | (own & ownBits.rawValue));
        // A folder that was not fully read is incomplete itself, even when none of its children
        // says so.
        if ((own & (NodeFlags::unreadable | NodeFlags::interrupted).rawValue) != 0) {
            flags |= NodeFlags::subtreeIncomplete.rawValue;
        }
        f.allocated[i] = allocated;
        f.logical[i] = logical;
        f.itemCount[i] = items;
        f.flags[i] = NodeFlags(flags);
    }
}

// Tells whether an entry of a base list still holds. Entries for a relisted folder and its direct
// children are dropped, because the new listing reports them again; entries anywhere below a
// removed folder are dropped as well. With /a relisted, /a/x goes, but /a/b/c stays unless /a/b
// was removed.
bool TreeUpdater::keepsListEntry(const std::string& itemPath) const {
    if (relistedPaths_.contains(itemPath) || removedPrefixes_.contains(itemPath))
        return false;
    std::string ancestor = parentPathOf(itemPath);
    if (ancestor.empty())
        return true;
    if (relistedPaths_.contains(ancestor))
        return false;
    // Removal counts at any height, so every ancestor is tried until the top of the path is
    // reached.
    for (;;) {
        if (removedPrefixes_.contains(ancestor))
            return false;
        if (ancestor == "/" || ancestor.empty())
            return true;
        ancestor = parentPathOf(ancestor);
    }
}

// Sums the tree and builds the result from the base's figures and this update's changes. It moves
// the fragments and lists out, so the updater is used up afterwards.
ScanUpdate TreeUpdater::finish(HardLinkIndex newIndex) {
    rollUp();
    statistics_.foldersListed = signals_->foldersListed.load(std::memory_order_relaxed);
    statistics_.foldersProbed = signals_->foldersProbed.load(std::memory_order_relaxed);

    // A reference into fragments_, so the count has to be taken before the fragments are moved
    // into the result.
    const TreeFragment& added = fragments_[static_cast<std::size_t>(delta_)];
    std::int64_t newFolders = 0;
    for (std::uint32_t k = static_cast<std::uint32_t>(deltaStart_); k < added.nodeCount(); ++k) {
        if (added.flags[k].isDirectory())
            ++newFolders;
    }

    ScanResult result;
    for (const InaccessibleItem& item : base_.inaccessible) {
        if (keepsListEntry(item.path))
            result.inaccessible.push_back(item);
    }
    for (InaccessibleItem& item : inaccessible_)
        result.inaccessible.push_back(std::move(item));
    // Stable, so entries with the same path stay in the order added, the base's before the new
    // ones.
    std::stable_sort(result.inaccessible.begin(), result.inaccessible.end(),
                     [](const InaccessibleItem& a, const InaccessibleItem& b) { return a.path < b.path; });
    for (const std::string& mountPoint : base_.mountPoints) {
        if (keepsListEntry(mountPoint))
            result.mountPoints.push_back(mountPoint);
    }
    for (std::string& mountPoint : mountPoints_)
        result.mountPoints.push_back(std::move(mountPoint));
    std::sort(result.mountPoints.begin(), result.mountPoints.end());

    const TreeFragment& rootFragment = fragmentOf(root_);
    result.fileCount = rootFragment.itemCount[root_.index()];
    // Replaced folders count on both sides: a base of 100 with 7 new and 5 dead folders gives 102.
    result.directoryCount = base_.directoryCount + newFolders - deadDirectories_;
    result.configuration = base_.configuration;
    // The base's start time is kept, so an update built on this result goes on treating files
    // written since that scan as rewritten.
    result.startedAt = base_.startedAt;
    result.duration = base_.duration;
    result.isPartial = false;
    result.hardLinks = std::move(newIndex);
    // Dead nodes still take up space in the fragments, so their number adds up from one update to
    // the next.
    result.tree = ScanTree(base_.tree.rootPath, root_, std::move(fragments_),
                           base_.tree.deadNodeCount + statistics_.nodesDead);

    ScanUpdate update;
    update.relistedRoots.assign(listed_.begin(), listed_.end());
    update.relistedRoots.insert(update.relistedRoots.end(), scanned_.begin(), scanned_.end());
    std::sort(update.relistedRoots.begin(), update.relistedRoots.end());
    update.statistics = statistics_;
    // Asked before the result is moved away on the next line.
    update.shouldCompact = TreeCompactor::shouldCompact(result);
    update.result = std::move(result);
    return update;
}

} // namespace kelvarin

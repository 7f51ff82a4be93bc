#include "StorageEngine/TreeUpdater.h"

#include "FileSystemPrimitives/BulkDirectoryReader.h"
#include "StorageEngine/SaturatingAdd.h"
#include "StorageEngine/ScanThread.h"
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

constexpr NodeFlags natureBits = NodeFlags::mountPoint | NodeFlags::firmlink | NodeFlags::dataless;
constexpr NodeFlags keptOnRefresh = NodeFlags::ofKind(NodeKind::directory) | NodeFlags::ofKind(NodeKind::other) |
                                    natureBits; // the two kind bits and the nature
constexpr NodeFlags adoptedBits =
    NodeFlags::subtreeIncomplete | NodeFlags::interrupted | NodeFlags::unreadable | NodeFlags::mayShareBlocks;
constexpr NodeFlags spreadBits = NodeFlags::subtreeIncomplete | NodeFlags::mayShareBlocks;
constexpr NodeFlags ownBits = NodeFlags(std::uint16_t{0xFFFF}) - spreadBits; // everything but the spread bits
constexpr std::int64_t highestFragment = 31;

std::uint32_t clampSeconds(std::int64_t seconds) {
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(seconds, 0, std::numeric_limits<std::uint32_t>::max()));
}

std::string parentPathOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::string();
    if (slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

// The working copy of a large tree is made one fragment per thread: the copy is bound by
// faulting in fresh memory, which threads do side by side.
std::vector<TreeFragment> copyFragments(const std::vector<TreeFragment>& source,
                                        ScanConfiguration::Priority priority) {
    constexpr std::uint64_t nodesWorthAThread = 8'192;
    std::uint64_t nodes = 0;
    for (const TreeFragment& f : source)
        nodes += f.nodeCount();
    if (nodes < nodesWorthAThread * 4 || source.size() < 2)
        return source;
    std::vector<TreeFragment> copy(source.size());
    std::vector<std::jthread> copiers;
    for (std::size_t k = 0; k < source.size(); ++k) {
        if (source[k].nodeCount() < nodesWorthAThread) {
            copy[k] = source[k];
            continue;
        }
        copiers.push_back(
            startThread("StorageEngine.update.copy", priority, [&, k] { copy[k] = source[k]; }));
    }
    copiers.clear();
    return copy;
}

} // namespace

std::optional<TreeUpdater> TreeUpdater::make(const ScanResult& base, HardLinkIndex index,
                                             UpdateOptions options, std::shared_ptr<UpdateSignals> signals,
                                             ReaderFactory readers) {
    const std::int64_t c = base.configuration.concurrency();
    const std::int64_t delta = c + 1;
    const std::int64_t firstScratch = c + 2;
    if (firstScratch > highestFragment)
        return std::nullopt;
    const auto fragmentCount = static_cast<std::int64_t>(base.tree.fragments().size());
    if (fragmentCount != delta && fragmentCount != delta + 1)
        return std::nullopt;

    TreeUpdater updater;
    updater.fragments = copyFragments(base.tree.fragments(), options.priority);
    if (fragmentCount == delta)
        updater.fragments.emplace_back(static_cast<std::int32_t>(delta));
    updater.base = base;
    updater.options = options;
    updater.signals = std::move(signals);
    updater.root = base.tree.root;
    updater.delta = delta;
    updater.firstScratch = firstScratch;
    updater.workers =
        std::max<std::int64_t>(1, std::min(highestFragment - delta, options.concurrency.value_or(c)));
    updater.deltaStart = updater.fragments[static_cast<std::size_t>(delta)].nodeCount();
    updater.index = std::move(index);
    // Whole seconds, rounded down, so a file written in the scan's first second counts as rewritten.
    updater.scannedSince =
        std::chrono::floor<std::chrono::seconds>(base.startedAt.time_since_epoch()).count();
    updater.tracksLists = !base.inaccessible.empty() || !base.mountPoints.empty();
    updater.readers_ = readers ? std::move(readers) : ReaderFactory([] {
        return std::make_unique<BulkDirectoryReader>(BulkDirectoryReader::scanCapacity, true);
    });
    return updater;
}

void TreeUpdater::fail(FullRescanReason reason) {
    if (!failure)
        failure = reason;
}

std::string TreeUpdater::path(NodeID node) const {
    std::vector<std::string_view> names;
    for (NodeID current = node; current != root;) {
        const NodeID up = parentOf(current);
        if (up.isNone())
            break;
        names.push_back(nameOf(current));
        current = up;
    }
    std::string result = base.tree.rootPath;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!result.empty() && result.back() != '/')
            result.push_back('/');
        result.append(*it);
    }
    return result;
}

bool TreeUpdater::isLive(NodeID node) const {
    return node == root || !parentOf(node).isNone();
}

PlannedJob TreeUpdater::plannedJob(NodeID node, ChangeSet::Depth depth, bool probe) const {
    return PlannedJob{node, path(node), depth, probe && node != root, childStartOf(node), childCountOf(node)};
}

ScanUpdateOutcome TreeUpdater::run(const std::map<NodeID, ChangeSet::Depth>& plannedFolders,
                                   const std::map<NodeID, NodeID>& shallowAncestors) {
    pending.insert(plannedFolders.begin(), plannedFolders.end());
    for (const auto& [waiting, ancestor] : shallowAncestors)
        dependents[ancestor].push_back(waiting);
    std::vector<PlannedJob> jobs;
    for (const auto& [node, depth] : plannedFolders) {
        if (shallowAncestors.contains(node))
            continue;
        pending.erase(node);
        jobs.push_back(plannedJob(node, depth, true));
    }
    runRounds(std::move(jobs));
    changedFolderSightings = sightings.size();

    for (;;) {
        if (failure) {
            if (signals->cancelled())
                return ScanUpdateOutcome::cancelled();
            return ScanUpdateOutcome::needsFullRescan(*failure);
        }
        if (signals->cancelled())
            return ScanUpdateOutcome::cancelled();
        HardLinkPlan plan = planHardLinks();
        if (auto* relist = std::get_if<HardLinkPlan::Relist>(&plan.value)) {
            statistics.foldersListedForHardLinks += static_cast<std::int64_t>(relist->folders.size());
            std::vector<PlannedJob> again;
            for (const NodeID folder : relist->folders)
                again.push_back(plannedJob(folder, ChangeSet::Depth::shallow, false));
            runRounds(std::move(again));
            continue;
        }
        if (std::holds_alternative<HardLinkPlan::Untracked>(plan.value)) {
            fail(FullRescanReason::untrackedHardLink());
            continue;
        }
        auto& resolved = std::get<HardLinkPlan::Resolved>(plan.value);
        applyOwners(resolved.owners);
        return ScanUpdateOutcome::updated(finish(std::move(resolved.index)));
    }
}

void TreeUpdater::runRounds(std::vector<PlannedJob> jobs) {
    while (!jobs.empty() && !failure && !signals->cancelled()) {
        const std::vector<PlannedJob> round = holdBackNested(jobs);
        std::vector<UpdateOutput> outputs = runWorkers(round);
        if (signals->cancelled())
            return;
        auto merge = appendOutputs(outputs);
        if (!merge) {
            fail(FullRescanReason::noRoomForChanges());
            return;
        }
        jobs = applyRound(round, *merge);
    }
}

std::vector<PlannedJob> TreeUpdater::holdBackNested(const std::vector<PlannedJob>& jobs) {
    if (jobs.size() < 2)
        return jobs;
    std::unordered_set<NodeID> nodes;
    for (const PlannedJob& job : jobs)
        nodes.insert(job.node);
    std::vector<PlannedJob> kept;
    for (const PlannedJob& job : jobs) {
        const NodeID up = job.node == root ? NodeID::none() : parentOf(job.node);
        if (!up.isNone() && nodes.contains(up)) {
            // Comes back when the parent's listing is merged.
            pending[job.node] = job.depth;
            dependents[up].push_back(job.node);
            continue;
        }
        kept.push_back(job);
    }
    return kept;
}

std::int64_t TreeUpdater::threadCount(const std::vector<PlannedJob>& jobs) const {
    const bool anyDeep = std::any_of(
        jobs.begin(), jobs.end(), [](const PlannedJob& job) { return job.depth == ChangeSet::Depth::deep; });
    if (anyDeep)
        return workers;
    // Starting threads costs more than listing a few folders: shallow rounds add a thread per 32 jobs.
    const auto count = static_cast<std::int64_t>(jobs.size());
    if (count < 32)
        return 1;
    return std::min<std::int64_t>(count / 32, workers);
}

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

std::vector<UpdateOutput> TreeUpdater::runWorkers(const std::vector<PlannedJob>& jobs) {
    const std::int64_t threads = threadCount(jobs);
    WorkQueue<UpdateWork> queue(threads);
    queue.push(makeWork(jobs));
    std::vector<UpdateOutput> outputs;
    if (threads < 2) {
        UpdateWorker worker(queue, *signals, base.configuration, readers_(),
                            static_cast<std::uint32_t>(firstScratch));
        worker.run();
        outputs.push_back(std::move(worker.output()));
        return outputs;
    }
    std::vector<std::optional<UpdateOutput>> places(static_cast<std::size_t>(threads));
    std::vector<std::unique_ptr<DirectoryReading>> readers;
    for (std::int64_t i = 0; i < threads; ++i)
        readers.push_back(readers_());
    std::mutex placesLock;
    {
        std::vector<std::jthread> running;
        for (std::int64_t i = 0; i < threads; ++i) {
            running.push_back(
                startThread("StorageEngine.update." + std::to_string(i), options.priority, [&, i] {
                    const auto place = static_cast<std::size_t>(i);
                    UpdateWorker worker(queue, *signals, base.configuration, std::move(readers[place]),
                                        static_cast<std::uint32_t>(firstScratch + i));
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

std::optional<TreeUpdater::RoundMerge> TreeUpdater::appendOutputs(std::vector<UpdateOutput>& outputs) {
    TreeFragment& target = fragments[static_cast<std::size_t>(delta)];
    const std::uint64_t first = target.nodeCount();
    std::uint64_t running = first;
    std::uint64_t nameBytes = 0;
    std::vector<std::uint32_t> offsets(static_cast<std::size_t>(workers), 0);
    for (const UpdateOutput& output : outputs) {
        if (output.outOfRoom)
            return std::nullopt;
        const std::int64_t k = output.fragment.id - firstScratch;
        if (k < 0 || k >= workers)
            return std::nullopt;
        offsets[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(running);
        running += output.fragment.nodeCount();
        nameBytes += output.fragment.names.size();
    }
    if (running > TreeFragment::maxNodes || target.names.size() + nameBytes > TreeFragment::maxNameBytes) {
        return std::nullopt;
    }
    statistics.nodesAdded += static_cast<std::int64_t>(running - first);

    const auto scratch = static_cast<std::uint32_t>(firstScratch);
    const auto deltaNumber = static_cast<std::uint32_t>(delta);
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
            sightings.push_back(sighting);
        }
        for (InaccessibleItem& item : output.inaccessible)
            inaccessible.push_back(std::move(item));
        for (std::string& mountPoint : output.mountPoints)
            mountPoints.push_back(std::move(mountPoint));
    }
    return merge;
}

std::vector<PlannedJob> TreeUpdater::applyRound(const std::vector<PlannedJob>& jobs,
                                                const RoundMerge& merge) {
    nextJobs_.clear();
    askedParents_.clear();
    std::vector<const ListingReport*> reports(jobs.size(), nullptr);
    for (const ListingReport& report : merge.reports) {
        if (report.planned >= 0 && static_cast<std::size_t>(report.planned) < jobs.size()) {
            reports[static_cast<std::size_t>(report.planned)] = &report;
        }
    }
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        const ListingReport* report = reports[k];
        if (report == nullptr)
            continue;
        if (report->outcome == ListingReport::Outcome::listed) {
            refreshAttributes(jobs[k].node, report->entry);
        } else if (report->outcome == ListingReport::Outcome::attributesOnly && report->entry) {
            fragmentOf(jobs[k].node).modified[jobs[k].node.index()] =
                clampSeconds(report->entry->modificationTime);
        }
    }
    ScanTree::applyLinks(merge.links, fragments);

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
            const std::vector<bool> matched = matchChildren(job, *report, merge);
            if (tracksLists)
                trackRemovedFolders(job, matched);
            retireChildren(job.oldStart, job.oldCount, matched);
            if (job.depth == ChangeSet::Depth::deep) {
                scanned.insert(job.node);
            } else {
                listed.insert(job.node);
            }
            releaseDependents(job.node);
            break;
        }
        }
    }
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        const ListingReport* report = reports[k];
        if (report != nullptr && report->outcome == ListingReport::Outcome::listed && jobs[k].node != root &&
            !isLive(jobs[k].node)) {
            fail(FullRescanReason::changedWhileUpdating());
        }
    }
    return std::move(nextJobs_);
}

void TreeUpdater::refreshAttributes(NodeID folder, const std::optional<DirectoryEntry>& entry) {
    TreeFragment& f = fragmentOf(folder);
    const std::uint32_t i = folder.index();
    if (entry) {
        f.flags[i] = NodeFlags::ofKind(NodeKind::directory) | UpdateWorker::natureOf(*entry);
        f.modified[i] = clampSeconds(entry->modificationTime);
    } else if (folder == root) {
        f.flags[i] = NodeFlags::ofKind(NodeKind::directory);
        f.modified[i] = clampSeconds(Scanner::modificationSeconds(base.tree.rootPath));
    } else {
        f.flags[i] = f.flags[i] & keptOnRefresh;
    }
    f.childStart[i] = NodeID::none();
    f.childCount[i] = 0;
    f.allocated[i] = 0;
    f.logical[i] = 0;
    f.itemCount[i] = 0;
}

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
            matched[*found] = true;
            adopt(child.node, old);
            break;
        case Reuse::relist: {
            matched[*found] = true;
            const NodeID start = childStartOf(old);
            const std::uint32_t count = childCountOf(old);
            for (std::uint32_t g = 0; g < count; ++g)
                fragmentOf(start).parent[start.index() + g] = child.node;
            nextJobs_.push_back(PlannedJob{child.node, ScanWorker::joinPath(job.path, name),
                                           ChangeSet::Depth::shallow, false, start, count});
            break;
        }
        case Reuse::rescan:
            nextJobs_.push_back(PlannedJob{child.node, ScanWorker::joinPath(job.path, name),
                                           ChangeSet::Depth::deep, false, NodeID::none(), 0});
            break;
        }
    }
    return matched;
}

TreeUpdater::Reuse TreeUpdater::reuseDecision(NodeID old, NodeID fresh, bool isListable) {
    const bool natureChanged = ((flagsOf(old) ^ flagsOf(fresh)) & natureBits).rawValue != 0;
    if (const auto waiting = pending.find(old); waiting != pending.end()) {
        const ChangeSet::Depth depth = waiting->second;
        pending.erase(waiting);
        if (auto list = dependents.extract(old)) {
            auto& moved = dependents[fresh];
            moved.insert(moved.end(), list.mapped().begin(), list.mapped().end());
        }
        return depth == ChangeSet::Depth::deep || natureChanged ? Reuse::rescan : Reuse::relist;
    }
    if (natureChanged)
        return Reuse::rescan;
    if (listed.contains(old) || scanned.contains(old))
        return Reuse::keep;
    if (flagsOf(old).intersects(NodeFlags::unreadable | NodeFlags::interrupted))
        return Reuse::rescan;
    if (!isListable)
        return Reuse::rescan;
    if (!flagsOf(old).contains(NodeFlags::subtreeIncomplete))
        return Reuse::keep;
    const NodeID start = childStartOf(old);
    const std::uint32_t count = childCountOf(old);
    for (std::uint32_t g = 0; g < count; ++g) {
        if (fragmentOf(start).flags[start.index() + g].contains(NodeFlags::unreadable))
            return Reuse::relist;
    }
    return Reuse::keep;
}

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
    if (listed.erase(old))
        listed.insert(fresh);
    if (scanned.erase(old))
        scanned.insert(fresh);
}

void TreeUpdater::trackRemovedFolders(const PlannedJob& job, const std::vector<bool>& matched) {
    const std::string folder = repairUtf8(job.path);
    relistedPaths.insert(folder);
    const std::string prefix = folder == "/" ? std::string() : folder;
    for (std::size_t k = 0; k < matched.size(); ++k) {
        const NodeID child{job.oldStart.raw + static_cast<std::uint32_t>(k)};
        if (matched[k] || !flagsOf(child).isDirectory() || childCountOf(child) == 0)
            continue;
        removedPrefixes.insert(prefix + "/" + repairUtf8(nameOf(child)));
    }
}

void TreeUpdater::retireChildren(NodeID oldStart, std::int64_t oldCount, const std::vector<bool>& matched) {
    if (oldCount <= 0)
        return;
    if (index.hasSite(oldStart))
        linksTouched = true;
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
        if (index.hasSite(start))
            linksTouched = true;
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
    if (up.isNone())
        return;
    up = NodeID::none();
    ++statistics.nodesDead;
    if (flagsOf(node).isDirectory()) {
        ++deadDirectories;
        if (listed.contains(node) || scanned.contains(node))
            fail(FullRescanReason::changedWhileUpdating());
    }
}

void TreeUpdater::releaseDependents(NodeID folder) {
    auto list = dependents.extract(folder);
    if (!list)
        return;
    for (const NodeID waiting : list.mapped()) {
        const auto found = pending.find(waiting);
        if (found == pending.end())
            continue;
        const ChangeSet::Depth depth = found->second;
        pending.erase(found);
        if (waiting != root && !isLive(waiting)) {
            dropDependents(waiting);
        } else {
            nextJobs_.push_back(plannedJob(waiting, depth, true));
        }
    }
}

void TreeUpdater::dropDependents(NodeID node) {
    auto list = dependents.extract(node);
    if (!list)
        return;
    for (const NodeID waiting : list.mapped()) {
        pending.erase(waiting);
        dropDependents(waiting);
    }
}

void TreeUpdater::deferToParent(NodeID node, ChangeSet::Depth depth) {
    const NodeID up = parentOf(node);
    if (up.isNone() || listed.contains(up) || scanned.contains(up)) {
        fail(FullRescanReason::changedWhileUpdating());
        return;
    }
    pending[node] = depth;
    dependents[up].push_back(node);
    if (askedParents_.insert(up).second)
        nextJobs_.push_back(plannedJob(up, ChangeSet::Depth::shallow, true));
}

HardLinkPlan TreeUpdater::planHardLinks() const {
    if (!linksTouched && sightings.empty())
        return HardLinkPlan{HardLinkPlan::Resolved{index, {}}};

    std::vector<std::size_t> live;
    for (std::size_t k = 0; k < sightings.size(); ++k) {
        if (isLive(sightings[k].site))
            live.push_back(k);
    }
    std::sort(live.begin(), live.end(), [&](std::size_t a, std::size_t b) {
        const HardLinkSighting& x = sightings[a];
        const HardLinkSighting& y = sightings[b];
        return std::tuple(x.fileID, x.device, x.site.raw, x.node.raw) <
               std::tuple(y.fileID, y.device, y.site.raw, y.node.raw);
    });

    using Key = std::pair<std::uint64_t, std::uint64_t>;
    constexpr Key exhausted{std::numeric_limits<std::uint64_t>::max(),
                            std::numeric_limits<std::uint64_t>::max()};
    const std::size_t rows = index.fileIDs.size();
    auto rowKey = [&](std::size_t r) {
        return r < rows ? Key{index.fileIDs[r], index.devices[r]} : exhausted;
    };
    auto sightingKey = [&](std::size_t s) {
        return s < live.size() ? Key{sightings[live[s]].fileID, sightings[live[s]].device} : exhausted;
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
                if (isLive(index.sites[k]))
                    append(key, index.sites[k]);
            }
        };

        if (hasRows && isLive(index.sites[rowsBegin])) {
            // The old owner is still there: every new link stays a duplicate. But a file written
            // since the base scan and seen through a link in a changed folder has sizes the owner's
            // node does not have yet, so the owner's folder is listed too and the file gets its
            // owner from fresh sightings. Links met in folders listed only for this never ask for
            // more, so the listings cannot cascade.
            appendLiveRows();
            bool rewritten = false;
            for (std::size_t k = sightingsBegin; k < s; ++k) {
                const HardLinkSighting& sighting = sightings[live[k]];
                append(key, sighting.site);
                rewritten |= live[k] < changedFolderSightings && sighting.modified >= scannedSince;
            }
            if (rewritten)
                relist.insert(parentOf(index.sites[rowsBegin]));
        } else if (hasSightings) {
            if (!hasRows) {
                std::uint32_t links = 0;
                for (std::size_t k = sightingsBegin; k < s; ++k)
                    links = std::max(links, sightings[live[k]].linkCount);
                // Links the index never knew lie in folders this update did not list.
                if (s - sightingsBegin < links)
                    untracked = true;
            }
            owners.push_back(static_cast<std::int64_t>(live[sightingsBegin]));
            append(key, sightings[live[sightingsBegin]].site);
            appendLiveRows();
            for (std::size_t k = sightingsBegin + 1; k < s; ++k)
                append(key, sightings[live[k]].site);
        } else {
            // The owner's folder changed and no link was seen again: list a folder still holding one.
            bool first = true;
            for (std::size_t k = rowsBegin; k < r; ++k) {
                if (!isLive(index.sites[k]))
                    continue;
                append(key, index.sites[k]);
                if (first)
                    relist.insert(parentOf(index.sites[k]));
                first = false;
            }
        }
    }
    if (untracked)
        return HardLinkPlan{HardLinkPlan::Untracked{}};
    if (!relist.empty())
        return HardLinkPlan{HardLinkPlan::Relist{std::vector<NodeID>(relist.begin(), relist.end())}};
    return HardLinkPlan{HardLinkPlan::Resolved{
        HardLinkIndex(std::move(fileIDs), std::move(devices), std::move(sites)), std::move(owners)}};
}

void TreeUpdater::applyOwners(const std::vector<std::int64_t>& owners) {
    for (const std::int64_t position : owners) {
        const HardLinkSighting& s = sightings[static_cast<std::size_t>(position)];
        TreeFragment& f = fragmentOf(s.node);
        const std::uint32_t i = s.node.index();
        if (s.isSmall) {
            // The aggregate already counts the link as one item.
            f.allocated[i] = saturatingAdd(f.allocated[i], s.allocated);
            f.logical[i] = saturatingAdd(f.logical[i], s.logical);
        } else {
            f.allocated[i] = s.allocated;
            f.logical[i] = s.logical;
            f.flags[i].remove(NodeFlags::hardLinkDuplicate);
        }
    }
}

void TreeUpdater::rollUp() {
    for (const NodeID node : scanned) {
        if (isLive(node))
            ScanTree::rollUp(node, fragments, 0, false);
    }
    // Depth of every touched folder and of its ancestors, so sums are rebuilt bottom up.
    std::unordered_map<NodeID, std::int64_t> depths;
    depths.emplace(root, 0);
    std::vector<NodeID> chain;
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
    for (const NodeID node : listed) {
        if (isLive(node))
            number(node);
    }
    for (const NodeID node : scanned) {
        if (isLive(node))
            number(node);
    }
    std::vector<std::pair<std::int64_t, NodeID>> order;
    order.reserve(depths.size());
    for (const auto& [node, depth] : depths)
        order.emplace_back(depth, node);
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
        std::uint16_t flags = static_cast<std::uint16_t>((below & spreadBits.rawValue) | (own & ownBits.rawValue));
        if ((own & (NodeFlags::unreadable | NodeFlags::interrupted).rawValue) != 0) {
            flags |= NodeFlags::subtreeIncomplete.rawValue;
        }
        f.allocated[i] = allocated;
        f.logical[i] = logical;
        f.itemCount[i] = items;
        f.flags[i] = NodeFlags(flags);
    }
}

bool TreeUpdater::keepsListEntry(const std::string& itemPath) const {
    if (relistedPaths.contains(itemPath) || removedPrefixes.contains(itemPath))
        return false;
    std::string ancestor = parentPathOf(itemPath);
    if (ancestor.empty())
        return true;
    if (relistedPaths.contains(ancestor))
        return false;
    for (;;) {
        if (removedPrefixes.contains(ancestor))
            return false;
        if (ancestor == "/" || ancestor.empty())
            return true;
        ancestor = parentPathOf(ancestor);
    }
}

ScanUpdate TreeUpdater::finish(HardLinkIndex newIndex) {
    rollUp();
    statistics.foldersListed = signals->foldersListed.load(std::memory_order_relaxed);
    statistics.foldersProbed = signals->foldersProbed.load(std::memory_order_relaxed);

    const TreeFragment& added = fragments[static_cast<std::size_t>(delta)];
    std::int64_t newFolders = 0;
    for (std::uint32_t k = static_cast<std::uint32_t>(deltaStart); k < added.nodeCount(); ++k) {
        if (added.flags[k].isDirectory())
            ++newFolders;
    }

    ScanResult result;
    for (const InaccessibleItem& item : base.inaccessible) {
        if (keepsListEntry(item.path))
            result.inaccessible.push_back(item);
    }
    for (InaccessibleItem& item : inaccessible)
        result.inaccessible.push_back(std::move(item));
    std::stable_sort(result.inaccessible.begin(), result.inaccessible.end(),
                     [](const InaccessibleItem& a, const InaccessibleItem& b) { return a.path < b.path; });
    for (const std::string& mountPoint : base.mountPoints) {
        if (keepsListEntry(mountPoint))
            result.mountPoints.push_back(mountPoint);
    }
    for (std::string& mountPoint : mountPoints)
        result.mountPoints.push_back(std::move(mountPoint));
    std::sort(result.mountPoints.begin(), result.mountPoints.end());

    const TreeFragment& rootFragment = fragmentOf(root);
    result.fileCount = rootFragment.itemCount[root.index()];
    result.directoryCount = base.directoryCount + newFolders - deadDirectories;
    result.configuration = base.configuration;
    result.startedAt = base.startedAt;
    result.duration = base.duration;
    result.isPartial = false;
    result.hardLinks = std::move(newIndex);
    result.tree = ScanTree(base.tree.rootPath, root, std::move(fragments),
                           base.tree.deadNodeCount + statistics.nodesDead);

    ScanUpdate update;
    update.relistedRoots.assign(listed.begin(), listed.end());
    update.relistedRoots.insert(update.relistedRoots.end(), scanned.begin(), scanned.end());
    std::sort(update.relistedRoots.begin(), update.relistedRoots.end());
    update.statistics = statistics;
    update.shouldCompact = TreeCompactor::shouldCompact(result);
    update.result = std::move(result);
    return update;
}

} // namespace kelvarin

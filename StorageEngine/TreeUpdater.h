#pragma once

#include "FileSystemPrimitives/DirectoryReading.h"
#include "StorageEngine/ChangeSet.h"
#include "StorageEngine/ChildDirectory.h"
#include "StorageEngine/FullRescanReason.h"
#include "StorageEngine/HardLinkIndex.h"
#include "StorageEngine/HardLinkPlan.h"
#include "StorageEngine/HardLinkSighting.h"
#include "StorageEngine/InaccessibleItem.h"
#include "StorageEngine/ListingReport.h"
#include "StorageEngine/PlannedJob.h"
#include "StorageEngine/ScanResult.h"
#include "StorageEngine/ScanUpdateOutcome.h"
#include "StorageEngine/TreeFragment.h"
#include "StorageEngine/UpdateOptions.h"
#include "StorageEngine/UpdateOutput.h"
#include "StorageEngine/UpdateSignals.h"
#include "StorageEngine/UpdateStatistics.h"
#include "StorageEngine/UpdateWork.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kelvarin {

// Applies a plan of changed folders to a copy of a finished scan result, in rounds of update
// workers, without scanning the volume again. Old nodes are never moved: replaced ones die (their
// parent becomes none) and every new node goes to one delta fragment after the base fragments.
// Owned by the update thread; its workers never touch it.
class TreeUpdater final {
public:
    using ReaderFactory = std::function<std::unique_ptr<DirectoryReading>()>;

    // What appendOutputs hands to applyRound, every id already translated into the delta fragment.
    struct RoundMerge {
        std::vector<DirectoryLink> links;
        std::vector<ListingReport> reports;
        std::vector<ChildDirectory> directories;
    };

    // None when the tree has no room for an update (more than 29 base workers, or fragments that
    // are neither a scan's nor a scan's plus one delta fragment).
    static std::optional<TreeUpdater> make(const ScanResult& base, HardLinkIndex index, UpdateOptions options,
                                           std::shared_ptr<UpdateSignals> updateSignals,
                                           ReaderFactory readers = {});

    ScanUpdateOutcome run(const std::map<NodeID, ChangeSet::Depth>& plannedFolders,
                          const std::map<NodeID, NodeID>& shallowAncestors);

    // Defined by the tests: their one way in to drive single steps of a run and read its state.
    struct Steps;

private:
    enum class Reuse { keep, relist, rescan };

    TreeUpdater() = default;

    void runRounds(std::vector<PlannedJob> jobs);
    std::vector<PlannedJob> holdBackNested(const std::vector<PlannedJob>& jobs);
    std::vector<UpdateWork> makeWork(const std::vector<PlannedJob>& jobs) const;
    std::int64_t threadCount(const std::vector<PlannedJob>& jobs) const;
    std::optional<RoundMerge> appendOutputs(std::vector<UpdateOutput>& outputs);
    std::vector<PlannedJob> applyRound(const std::vector<PlannedJob>& jobs, const RoundMerge& merge);
    HardLinkPlan planHardLinks() const;
    void applyOwners(const std::vector<std::int64_t>& owners);
    ScanUpdate finish(HardLinkIndex newIndex);

    std::string path(NodeID node) const;
    bool isLive(NodeID node) const;
    PlannedJob plannedJob(NodeID node, ChangeSet::Depth depth, bool probe) const;

    TreeFragment& fragmentOf(NodeID node) { return fragments_[node.fragment()]; }
    const TreeFragment& fragmentOf(NodeID node) const { return fragments_[node.fragment()]; }
    NodeID parentOf(NodeID node) const { return fragmentOf(node).parent[node.index()]; }
    NodeFlags& flagsOf(NodeID node) { return fragmentOf(node).flags[node.index()]; }
    NodeFlags flagsOf(NodeID node) const { return fragmentOf(node).flags[node.index()]; }
    std::string_view nameOf(NodeID node) const { return fragmentOf(node).nameBytes(node.index()); }
    NodeID childStartOf(NodeID node) const { return fragmentOf(node).childStart[node.index()]; }
    std::uint32_t childCountOf(NodeID node) const { return fragmentOf(node).childCount[node.index()]; }

    void fail(FullRescanReason reason);
    std::vector<UpdateOutput> runWorkers(const std::vector<PlannedJob>& jobs);
    void refreshAttributes(NodeID folder, const std::optional<DirectoryEntry>& entry);
    std::vector<bool> matchChildren(const PlannedJob& job, const ListingReport& report,
                                    const RoundMerge& merge);
    Reuse reuseDecision(NodeID old, NodeID fresh, bool isListable);
    void adopt(NodeID fresh, NodeID old);
    void trackRemovedFolders(const PlannedJob& job, const std::vector<bool>& matched);
    void retireChildren(NodeID oldStart, std::int64_t oldCount, const std::vector<bool>& matched);
    void markDead(NodeID node);
    void releaseDependents(NodeID folder);
    void dropDependents(NodeID node);
    void deferToParent(NodeID node, ChangeSet::Depth depth);
    void rollUp();
    bool keepsListEntry(const std::string& path) const;

    ScanResult base_;
    UpdateOptions options_;
    std::shared_ptr<UpdateSignals> signals_;
    NodeID root_;
    // The fragment new nodes go to, and the first of the round workers' scratch fragments.
    std::int64_t delta_ = 0;
    std::int64_t firstScratch_ = 0;
    std::int64_t workers_ = 1;
    // The delta fragment's node count before this update.
    std::int64_t deltaStart_ = 0;
    HardLinkIndex index_;
    // Whether the base lists unreadable items or mount points that re-listed folders may drop.
    bool tracksLists_ = false;
    std::vector<TreeFragment> fragments_;
    // Planned folders waiting for an ancestor's listing, and who waits on whom.
    std::unordered_map<NodeID, ChangeSet::Depth> pending_;
    std::unordered_map<NodeID, std::vector<NodeID>> dependents_;
    // Folders listed alone and folders scanned in depth by this update.
    std::unordered_set<NodeID> listed_;
    std::unordered_set<NodeID> scanned_;
    std::vector<HardLinkSighting> sightings_;
    std::vector<InaccessibleItem> inaccessible_;
    std::vector<std::string> mountPoints_;
    std::unordered_set<std::string> relistedPaths_;
    std::unordered_set<std::string> removedPrefixes_;
    bool linksTouched_ = false;
    std::optional<FullRescanReason> failure_;
    UpdateStatistics statistics_;
    std::int64_t deadDirectories_ = 0;
    // When the base scan started, in whole seconds since 1970.
    std::int64_t scannedSince_ = 0;
    // Sightings made by the planned rounds, before any round run only to settle hard links.
    std::size_t changedFolderSightings_ = std::numeric_limits<std::size_t>::max();

    ReaderFactory readers_;
    // Jobs collected by the merge of the round in progress, and the parents it asked for.
    std::vector<PlannedJob> nextJobs_;
    std::unordered_set<NodeID> askedParents_;
};

} // namespace kelvarin

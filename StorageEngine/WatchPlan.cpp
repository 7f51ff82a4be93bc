/*
 * Divides the watching of a scan root among several streams and works out what to rescan when one
 * of them loses events. split starts from the one-stream plan and repeatedly carves the largest
 * candidate folder out of the region with the most files left, using the item counts of a scan.
 * Each new stream records the stream it was carved from, and lostStreamChanges later follows that
 * link, through childRoots, to leave the regions of running child streams alone.
 */
#include "StorageEngine/WatchPlan.h"

#include "FileSystemPrimitives/PathComponents.h"
#include "StorageEngine/CanonicalText.h"

#include <algorithm>
#include <string_view>

namespace kelvarin {

namespace {

std::string joinPath(const std::string& folder, std::string_view name) {
    std::string out = folder;
    if (out != "/")
        out.push_back('/');
    out.append(name);
    return out;
}

struct Candidate {
    NodeID node;
    std::string path;
    std::int64_t files = 0;
};

// The part of the tree one stream still answers for during split. files shrinks as folders are
// carved out, and candidates stays unset until the region is first chosen, so a region that is
// never chosen costs no listing.
struct Region {
    std::int64_t stream = 0;
    NodeID node;
    std::string path;
    std::int64_t files = 0;
    std::optional<std::vector<Candidate>> candidates; // largest last, so taking one is pop_back
    bool isExhausted = false;
};

bool isEnterableFolder(const ScanTree& tree, NodeID node) {
    const NodeFlags flags = tree.flags(node);
    return flags.kind() == NodeKind::directory &&
           !flags.intersects(NodeFlags::aggregate | NodeFlags::mountPoint);
}

std::optional<NodeID> childFolderNamed(const ScanTree& tree, NodeID folder, std::string_view name) {
    for (const NodeID child : tree.children(folder))
        if (isEnterableFolder(tree, child) && tree.name(child) == name)
            return child;
    return std::nullopt;
}

// Canonically equivalent spellings compare equal; otherwise scalar values (NFC bytes) decide.
bool pathBefore(const std::string& a, const std::string& b) {
    return CanonicalText::key(a) < CanonicalText::key(b);
}

// A covered child is a candidate itself; an uncovered one is replaced by the covered folders that
// watchedPaths names for it, as far as the tree holds them.
std::vector<Candidate> candidatesOf(const WatchScope& scope, const ScanTree& tree, const Region& region) {
    std::vector<Candidate> out;
    for (const NodeID child : tree.children(region.node)) {
        if (!isEnterableFolder(tree, child))
            continue;
        const std::string path = joinPath(region.path, tree.name(child));
        if (scope.covers(path)) {
            out.push_back(Candidate{child, path, tree.itemCount(child)});
            continue;
        }
        for (const auto& watched : scope.watchedPaths(path)) {
            std::optional<NodeID> reached = child;
            // What the watched path adds below this child is walked one name at a time: for child
            // /a and watched path /a/b/c, the rest /b/c leads through b to c. The min keeps substr
            // in range should the watched path be the shorter one.
            std::string_view rest = std::string_view(watched).substr(std::min(watched.size(), path.size()));
            while (reached && !rest.empty()) {
                while (!rest.empty() && rest.front() == '/')
                    rest.remove_prefix(1);
                if (rest.empty())
                    break;
                const auto slash = rest.find('/');
                const std::string_view component = rest.substr(0, slash);
                rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
                reached = childFolderNamed(tree, *reached, component);
            }
            if (reached)
                out.push_back(Candidate{*reached, watched, tree.itemCount(*reached)});
        }
    }
    // Ascending by files, with ties in reverse path order, so pop_back takes the largest folder
    // and, among equals, the one whose path sorts first.
    std::ranges::sort(out, [](const Candidate& a, const Candidate& b) {
        if (a.files != b.files)
            return a.files < b.files;
        return pathBefore(b.path, a.path);
    });
    return out;
}

} // namespace

WatchPlan WatchPlan::single(const WatchScope& scope) {
    return WatchPlan{scope,
                     {Stream{scope.scanRoot, scope.devicePath(scope.scanRoot).value_or(""), std::nullopt}}};
}

WatchPlan WatchPlan::split(const WatchScope& scope, const ScanTree& tree, std::int64_t maxStreams,
                           std::int64_t minFiles) {
    WatchPlan plan = single(scope);
    // The tree's counts describe this scope only when both start at the same root.
    if (tree.rootPath != scope.scanRoot || maxStreams < 2)
        return plan;
    std::vector<Region> regions;
    regions.push_back(Region{0, tree.root, scope.scanRoot, tree.itemCount(tree.root), std::nullopt, false});

    // Each pass adds a stream, uses up a candidate or exhausts a region, so the loop ends even
    // when maxStreams is out of reach.
    while (static_cast<std::int64_t>(plan.streams.size()) < maxStreams) {
        Region* chosen = nullptr;
        for (auto& region : regions)
            if (!region.isExhausted && (chosen == nullptr || region.files > chosen->files))
                chosen = &region;
        if (chosen == nullptr)
            break;
        if (!chosen->candidates)
            chosen->candidates = candidatesOf(scope, tree, *chosen);
        if (chosen->candidates->empty()) {
            chosen->isExhausted = true;
            continue;
        }
        Candidate candidate = std::move(chosen->candidates->back());
        chosen->candidates->pop_back();
        // The remaining candidates are no larger, so one that falls below minFiles ends the whole
        // region.
        if (candidate.files < minFiles) {
            chosen->isExhausted = true;
            continue;
        }
        const auto devicePath = scope.devicePath(candidate.path);
        if (!devicePath)
            continue;
        const std::int64_t number = static_cast<std::int64_t>(plan.streams.size());
        plan.streams.push_back(Stream{candidate.path, *devicePath, chosen->stream});
        // The carved files now count for the new region only: a root of 1000 files that gives up a
        // folder of 600 goes on with 400, so the folder is the next one chosen.
        chosen->files -= candidate.files;
        Region region{number,          candidate.node, std::move(candidate.path),
                      candidate.files, std::nullopt,   false};
        regions.push_back(std::move(region)); // `chosen` is not used past this point
    }
    return plan;
}

std::vector<std::string> WatchPlan::childRoots(std::int64_t number) const {
    std::vector<std::string> out;
    for (const auto& stream : streams)
        if (stream.parent == number)
            out.push_back(stream.root);
    return out;
}

// A region with running child streams is listed again at its root and rescanned deeply only in
// subfolders without a stream of their own. Without children, or without the subfolder names, the
// whole region is rescanned, which for the scan root means a full rescan.
FolderChanges
WatchPlan::lostStreamChanges(std::int64_t number, bool deliveryLoss,
                             const std::optional<std::vector<std::string>>& subfolderNames) const {
    FolderChanges changes;
    if (!hasStream(number)) {
        changes.requestFullRescan(WatchRescanReason::eventsDropped(EventLoss::unknownStream));
        return changes;
    }
    changes.addLostStream(number);
    const Stream& stream = streams[static_cast<std::size_t>(number)];
    const std::vector<std::string> children = childRoots(number);
    if (!children.empty() && subfolderNames) {
        // The child streams still run: only the rest of the region is listed again.
        changes.insert(stream.root, FolderChanges::Depth::shallow);
        for (const auto& name : *subfolderNames) {
            for (const auto& watched : scope.watchedPaths(joinPath(stream.root, name))) {
                // With stream root /, names home and var, and a child stream on /home, only /var
                // is added as deep.
                if (std::ranges::find(children, watched) != children.end())
                    continue;
                changes.insert(watched, FolderChanges::Depth::deep);
            }
        }
    } else if (stream.root == scope.scanRoot) {
        changes.requestFullRescan(
            WatchRescanReason::eventsDropped(deliveryLoss ? EventLoss::rootDelivery : EventLoss::rootMerged));
    } else {
        changes.insert(stream.root, FolderChanges::Depth::deep);
    }
    return changes;
}

} // namespace kelvarin

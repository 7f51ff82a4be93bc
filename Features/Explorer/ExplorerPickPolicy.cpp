/*
 * Decides for a node whether the Explorer offers it for picking, or which status tells why not.
 * ExplorerPickMarks::build turns the rules, the home's places and the ignored paths into sets of
 * nodes once for a tree, and withReview adds the nodes of a review state to a copy of them. Marks
 * work in two directions: those on a node itself, which enclosing looks for on the node and its
 * ancestors, and the `holds` sets on the folders above, which tell status what lies below without
 * walking down. The first check that matches gives the answer, so the order of the checks is part
 * of the result.
 */
#include "Features/Explorer/ExplorerPickPolicy.h"

#include "FileSystemPrimitives/PathComponents.h"
#include "Rules/MatchContext.h"
#include "Rules/RuleMatcher.h"
#include "Rules/RuleSet.h"
#include "StorageEngine/NodeAtPath.h"

#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelvarin {

namespace {

// Marks every ancestor of the node, stopping at the first one already marked: all above it were
// marked with it.
void markAncestors(const ScanTree& tree, NodeID node, std::unordered_set<NodeID>& into) {
    for (auto parent = tree.parent(node); parent; parent = tree.parent(*parent)) {
        // Stopping early is right only while the set is filled by this function alone: a node
        // inserted in another way would cut off the marks above it.
        if (!into.insert(*parent).second)
            return;
    }
}

// Does the same with a value, and the first value stays. If X and then Y are marked in one folder,
// that folder and all above it keep X's value, and the walk for Y ends at the folder.
template <class Value>
void markAncestors(const ScanTree& tree, NodeID node, std::unordered_map<NodeID, Value>& into,
                   const Value& value) {
    for (auto parent = tree.parent(node); parent; parent = tree.parent(*parent)) {
        if (!into.try_emplace(*parent, value).second)
            return;
    }
}

std::optional<NodeID> below(const ScanTree& tree, const std::string& folder, std::string_view relative) {
    return nodeAtPath(tree, folder + "/" + std::string(relative));
}

// The standard folders of a home: too broad to move as one item.
constexpr std::string_view kStandardFolders[] = {"Applications", "Desktop", "Documents", "Downloads",
                                                 "Movies",       "Music",   "Pictures",  "Public"};

// Marks the places of the home, found by their paths under `homePath`; a place the tree does not
// hold is skipped. It has to run before walkHome, which leaves out what is marked here as library
// or trash.
void markHome(ExplorerPickMarks& marks, const ScanTree& tree, NodeID home, const std::string& homePath,
              const HomePlaces& places) {
    marks.broad.insert(home);
    for (const std::string_view name : kStandardFolders) {
        if (const auto node = below(tree, homePath, name))
            marks.broad.insert(*node);
    }
    for (const std::string& folder : places.userFolders) {
        if (const auto node = below(tree, homePath, folder))
            marks.broad.insert(*node);
    }
    // App data, and every folder between the home and it: only its app can hold such a folder.
    for (const std::string& folder : places.library) {
        const auto node = below(tree, homePath, folder);
        if (!node)
            continue;
        marks.library.insert(*node);
        // For a place "A/B/C" this marks B and A after C. It stops short of the home, because a
        // mark there would make enclosing report everything in the home as app data.
        for (auto parent = tree.parent(*node); parent && *parent != home; parent = tree.parent(*parent))
            marks.library.insert(*parent);
    }
    // Hidden items directly in the home count as app data as well. The Trash folder gets this mark
    // too, but enclosing tests for trash first.
    for (const NodeID child : tree.children(home)) {
        if (tree.nameBytes(child).starts_with('.'))
            marks.library.insert(child);
    }
    for (const std::string& folder : places.homeTrash) {
        if (const auto node = below(tree, homePath, folder))
            marks.trash.insert(*node);
    }
    if (const auto node = below(tree, homePath, ".Trash"))
        marks.trash.insert(*node);
    // enclosing tests these roots before the library marks, so what lies below them is reported as
    // cloud and not as app data. It looks for them among the ancestors only, so a root itself does
    // not count as lying in the cloud.
    for (const std::string_view cloud : {"Library/Mobile Documents", "Library/CloudStorage"}) {
        if (const auto node = below(tree, homePath, cloud))
            marks.cloudRoots.insert(*node);
    }
}

// Fills the `holds` sets for what would go along if a folder were moved. Library and trash
// subtrees are not entered, since enclosing has an answer for their contents before those sets are
// read. An explicit stack keeps a deep tree from using up the call stack.
void walkHome(ExplorerPickMarks& marks, const ScanTree& tree, NodeID home) {
    LargePackage::Cache packages;
    const auto& table = LargePackage::table();
    std::vector<NodeID> stack;
    const auto pushChildren = [&](NodeID folder) {
        for (const NodeID child : tree.children(folder)) {
            if (!marks.library.contains(child) && !marks.trash.contains(child))
                stack.push_back(child);
        }
    };
    pushChildren(home);
    while (!stack.empty()) {
        const NodeID node = stack.back();
        stack.pop_back();
        const NodeFlags flags = tree.flags(node);
        // Only the folders above are marked, and the item is not entered. The item itself is
        // recognised by its own flag in enclosing.
        if (flags.contains(NodeFlags::dataless)) {
            markAncestors(tree, node, marks.holdsDataless);
            continue;
        }
        if (flags.kind() == NodeKind::symbolicLink || flags.kind() == NodeKind::other)
            continue;
        // A folder holding another file system would take that disk's files along to the Trash.
        if (flags.intersects(NodeFlags::mountPoint | NodeFlags::firmlink))
            markAncestors(tree, node, marks.holdsMounts);
        if (flags.kind() == NodeKind::directory) {
            const std::string_view name = tree.nameBytes(node);
            const std::size_t dot = name.rfind('.');
            if (dot != std::string_view::npos) {
                if (auto package = LargePackage::forPath(name, packages)) {
                    std::string extension(name.substr(dot + 1));
                    // The cast matters: tolower is undefined for a negative char, which a byte of
                    // a non-ASCII name can be.
                    for (char& c : extension)
                        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    // Only an extension found in the table marks the folders above, so "x.ABC" is
                    // looked up as "abc". A package matched without it is recorded for itself
                    // alone.
                    if (table.contains(extension))
                        markAncestors(tree, node, marks.holdsPackage, *package);
                    // Moved only now, because markAncestors above copies the value. The package is
                    // not entered: enclosing finds it from any item inside, so its contents need
                    // no marks.
                    marks.packages.emplace(node, std::move(*package));
                    continue;
                }
            }
            pushChildren(node);
            continue;
        }
        if (flags.contains(NodeFlags::hardLinkDuplicate))
            markAncestors(tree, node, marks.holdsHardLinks);
    }
}

} // namespace

ExplorerPickMarks ExplorerPickMarks::build(const ScanTree& tree, const RuleSet& rules,
                                           const MatchContext& context, const HomePlaces& places) {
    ExplorerPickMarks marks;
    // With the root "/" a prefix would double the slash; with "/mnt" and the home "/h" the path
    // becomes "/mnt/h".
    const std::string homePath = rules.root == "/" ? rules.home : rules.root + rules.home;
    marks.broad.insert(tree.root);
    // When the tree does not hold the home, the home's marks stay empty and enclosing answers
    // outsideHome wherever no earlier case applies.
    marks.home = nodeAtPath(tree, homePath);
    if (marks.home)
        markHome(marks, tree, *marks.home, homePath, places);
    // The Trash folders of the mounted disks, where this tree holds them.
    for (const std::string& folder : places.trashFolders) {
        if (const auto node = nodeAtPath(tree, folder))
            marks.trash.insert(*node);
    }
    for (const std::string& path : context.ignored.paths) {
        if (const auto node = nodeAtPath(tree, path)) {
            marks.ignored.insert(*node);
            markAncestors(tree, *node, marks.holdsIgnored);
        }
    }
    for (const RuleMatch& match : RuleMatcher(rules).actionableMatches(tree, context)) {
        // A node matched by several rules keeps the first, and the folders above it are marked
        // just for that one.
        if (!marks.covered.try_emplace(match.node, match.rule->id).second)
            continue;
        markAncestors(tree, match.node, marks.holdsCovered, match.rule->id);
    }
    // Comes after the library and trash marks are complete, as the walk uses them to decide where
    // not to go.
    if (marks.home)
        walkHome(marks, tree, *marks.home);
    return marks;
}

namespace {

// Finds nodes by path as nodeAtPath does, for many paths at once: a Review list may hold thousands
// of items of one wide folder, so a folder's parent is found once and a wide folder's children are
// indexed by name once instead of searched for each path.
class PathFinder {
public:
    explicit PathFinder(const ScanTree& tree) : tree_(tree) {}

    // Finds the parent first by calling itself: "/a/b/c" asks for "/a/b", then "/a", until a path
    // is the root's or cannot be split, which goes to nodeAtPath. The root is compared as a whole
    // because its path may have several parts.
    std::optional<NodeID> find(std::string_view path) {
        const PathSplit split = splitAtLastSlash(path);
        if (path == tree_.rootPath || !split.hasFolder || split.name.empty())
            return nodeAtPath(tree_, path);
        const std::string_view parentPath = parentOf(path);
        auto known = parents_.find(parentPath);
        // The inner find adds to the same map and may invalidate `known`, so the iterator is taken
        // anew from emplace. A parent that was not found is stored too, and is not searched for
        // again.
        if (known == parents_.end())
            known = parents_.emplace(parentPath, find(parentPath)).first;
        if (!known->second)
            return std::nullopt;
        return child(*known->second, split.name);
    }

private:
    // Up to this many children are searched one by one.
    static constexpr std::size_t narrow = 32;

    std::optional<NodeID> child(NodeID folder, std::string_view name) {
        const NodeChildren children = tree_.children(folder);
        if (std::size_t(children.size()) <= narrow) {
            for (const NodeID child : children) {
                if (tree_.nameBytes(child) == name)
                    return child;
            }
            return std::nullopt;
        }
        auto index = byName_.find(folder);
        if (index == byName_.end()) {
            index = byName_.emplace(folder, std::unordered_map<std::string_view, NodeID>{}).first;
            index->second.reserve(std::size_t(children.size()));
            // The first child of a name wins, as a search in order finds it.
            for (const NodeID child : children)
                index->second.emplace(tree_.nameBytes(child), child);
        }
        const auto found = index->second.find(name);
        return found == index->second.end() ? std::nullopt : std::optional(found->second);
    }

    const ScanTree& tree_;
    // The keys are views into the caller's paths, and those in byName_ into the tree's names, so
    // both must outlive the finder. In locate they do: the set and the tree stay unchanged while
    // it runs.
    std::unordered_map<std::string_view, std::optional<NodeID>> parents_;
    std::unordered_map<NodeID, std::unordered_map<std::string_view, NodeID>> byName_;
};

} // namespace

ExplorerPickPolicy::Located ExplorerPickPolicy::locate(const std::set<std::string>& paths,
                                                       const ScanTree& tree) {
    Located located;
    PathFinder finder(tree);
    for (const std::string& given : paths) {
        std::string_view path = given;
        // Drops one trailing slash, so "/a/b/" finds the same node as "/a/b", but leaves "/"
        // whole. Paths the tree does not hold are passed over.
        if (path.size() > 1 && path.ends_with('/'))
            path.remove_suffix(1);
        if (const auto node = finder.find(path)) {
            located.nodes.insert(*node);
            // `holds` gets the folders above the node, not the node itself, so status can tell a
            // listed item from a folder containing one.
            markAncestors(tree, *node, located.holds);
        }
    }
    return located;
}

ExplorerPickPolicy ExplorerPickPolicy::build(const ScanTree& tree, const RuleSet& rules,
                                             const MatchContext& context, const HomePlaces& places,
                                             const ReviewState& review) {
    ExplorerPickPolicy policy;
    policy.tree = tree;
    policy.marks = ExplorerPickMarks::build(tree, rules, context, places);
    return policy.withReview(review);
}

// Starts from an empty policy and takes over only the tree and the marks, so nothing of the
// earlier review remains. A changed review therefore needs no new walk of the home and no new rule
// matching.
ExplorerPickPolicy ExplorerPickPolicy::withReview(const ReviewState& review) const {
    ExplorerPickPolicy policy;
    policy.tree = tree;
    policy.marks = marks;
    policy.isDisconnected = review.isDisconnected;
    policy.otherDisk = review.otherDisk;
    Located inReview = locate(review.inReview, tree);
    policy.reviewed = std::move(inReview.nodes);
    policy.holdsReviewed = std::move(inReview.holds);
    Located moved = locate(review.moved, tree);
    policy.moved = std::move(moved.nodes);
    policy.holdsMoved = std::move(moved.holds);
    return policy;
}

// Answers from the node and what lies around it. No value means that nothing there decides, and
// status goes on to what the node holds.
std::optional<ExplorerItemStatus> ExplorerPickPolicy::enclosing(NodeID node) const {
    using Case = ExplorerItemStatus::Case;
    bool isReviewed = reviewed.contains(node);
    bool isMoved = moved.contains(node);
    std::optional<std::string> rule;
    if (const auto found = marks.covered.find(node); found != marks.covered.end())
        rule = found->second;
    const LargePackage* package = nullptr;
    if (const auto found = marks.packages.find(node); found != marks.packages.end())
        package = &found->second;
    bool inLibrary = marks.library.contains(node);
    bool inTrash = marks.trash.contains(node);
    bool insideHome = false;
    bool inCloud = false;
    bool ancestorIgnored = false;

    // The root has no ancestors to collect from. build marks it as broad, so status normally
    // answers for it before coming here.
    if (!tree.parent(node)) {
        if (isReviewed)
            return ExplorerItemStatus::of(Case::inReview);
        if (isMoved)
            return ExplorerItemStatus::of(Case::moved);
    } else {
        for (auto a = tree.parent(node); a; a = tree.parent(*a)) {
            ancestorIgnored = ancestorIgnored || marks.ignored.contains(*a);
            isReviewed = isReviewed || reviewed.contains(*a);
            isMoved = isMoved || moved.contains(*a);
            // The nearest rule wins, since the walk goes upward and keeps the first one found. The
            // package below works the other way and is overwritten at each level: for a node in P2
            // inside P1, P1 remains.
            if (!rule) {
                if (const auto found = marks.covered.find(*a); found != marks.covered.end())
                    rule = found->second;
            }
            // The outermost package wins.
            if (const auto found = marks.packages.find(*a); found != marks.packages.end())
                package = &found->second;
            insideHome = insideHome || (marks.home && *a == *marks.home);
            inLibrary = inLibrary || marks.library.contains(*a);
            inTrash = inTrash || marks.trash.contains(*a);
            inCloud = inCloud || marks.cloudRoots.contains(*a);
        }
        // Read only after the whole walk, so an ignored folder far above outranks a reviewed one
        // close by. The node's own ignored mark is tested in status.
        if (ancestorIgnored)
            return ExplorerItemStatus::of(Case::ignored);
        if (isReviewed)
            return ExplorerItemStatus::of(Case::inReview);
        if (isMoved)
            return ExplorerItemStatus::of(Case::moved);
    }
    if (rule)
        return ExplorerItemStatus::covered(*rule);
    if (package)
        return ExplorerItemStatus::package(package->owner);
    // A Trash folder counts as outside even where it lies in the home. insideHome comes from the
    // ancestors, so the home itself does not count as inside.
    if (inTrash || !insideHome)
        return ExplorerItemStatus::of(Case::outsideHome);
    const NodeFlags flags = tree.flags(node);
    if (flags.contains(NodeFlags::firmlink))
        return ExplorerItemStatus::of(Case::outsideHome);
    if (inCloud)
        return ExplorerItemStatus::of(Case::cloud);
    if (flags.contains(NodeFlags::dataless))
        return ExplorerItemStatus::of(Case::cloud);
    if (inLibrary)
        return ExplorerItemStatus::of(Case::appData);
    return std::nullopt;
}

// Asks about the disk as a whole first, then the node itself, then what encloses it, and last what
// it holds. A folder that is covered by a rule and also holds a reviewed item is thus reported as
// covered.
ExplorerItemStatus ExplorerPickPolicy::status(NodeID node) const {
    using Case = ExplorerItemStatus::Case;
    if (isDisconnected)
        return ExplorerItemStatus::of(Case::disconnected);
    if (otherDisk)
        return ExplorerItemStatus::otherDisk(*otherDisk);
    const NodeFlags flags = tree.flags(node);
    if (flags.contains(NodeFlags::aggregate))
        return ExplorerItemStatus::of(Case::listedFile);
    // A folder another disk is mounted on holds that disk, not this one's files: it is named as
    // another disk (by its folder; the mount table is not read here), never as a folder to open.
    if (flags.contains(NodeFlags::mountPoint) && tree.parent(node))
        return ExplorerItemStatus::otherDisk(std::string(tree.nameBytes(node)));
    if (marks.broad.contains(node))
        return ExplorerItemStatus::of(Case::tooBroad);
    // A folder that holds an ignored item is treated like the item, because picking the folder
    // would take it along. This stands before enclosing and so outranks a rule that covers the
    // folder.
    if (marks.ignored.contains(node) || marks.holdsIgnored.contains(node))
        return ExplorerItemStatus::of(Case::ignored);
    if (auto answer = enclosing(node))
        return *answer;
    // From here on nothing around the node decides, and the marks left by items below it do. Where
    // several apply, the first in this order names the reason.
    if (marks.holdsMounts.contains(node))
        return ExplorerItemStatus::of(Case::holdsMount);
    if (holdsReviewed.contains(node))
        return ExplorerItemStatus::of(Case::inReview);
    if (holdsMoved.contains(node))
        return ExplorerItemStatus::of(Case::holdsMoved);
    if (const auto found = marks.holdsCovered.find(node); found != marks.holdsCovered.end())
        return ExplorerItemStatus::covered(found->second);
    if (const auto found = marks.holdsPackage.find(node); found != marks.holdsPackage.end())
        return ExplorerItemStatus::package(found->second.owner);
    if (marks.holdsDataless.contains(node))
        return ExplorerItemStatus::of(Case::cloud);
    // The `holds` sets know only what the scan saw, so a folder read in part cannot be offered on
    // their word.
    if (flags.intersects(NodeFlags::unreadable | NodeFlags::interrupted | NodeFlags::subtreeIncomplete))
        return ExplorerItemStatus::of(Case::unreadable);
    if (flags.kind() == NodeKind::other)
        return ExplorerItemStatus::of(Case::unreadable);
    return ExplorerItemStatus::of(Case::available);
}

} // namespace kelvarin

/*
 * Collects changed paths and turns them into a reduced set of folders to scan again, or into a
 * reason to scan everything. insert keeps one entry per canonical path. plan then finds each path
 * in the base tree through childNamed, merges requests that land on the same folder, adds folders
 * left interrupted in a partial result, and drops those that a deep scan above already covers. The
 * base result is read, not changed.
 */
#include "StorageEngine/ChangeSet.h"

#include "StorageEngine/CanonicalText.h"

namespace kelvarin {

// The first spelling of a path is kept; an equivalent one only updates the depth of that entry.
// Deep, once stored, is not lowered by a later request.
void ChangeSet::insert(std::string_view path, Depth depth) {
    std::string canonical = CanonicalText::key(path);
    const auto known = spellings_.find(canonical);
    if (known == spellings_.end()) {
        entries_.emplace(std::string(path), depth);
        spellings_.emplace(std::move(canonical), std::string(path));
        return;
    }
    Depth& stored = entries_.at(known->second);
    if (stored != Depth::deep)
        stored = depth;
}

// Sets are equal when they hold the same canonical paths at the same depths, whatever the
// spelling. With equal sizes, finding each path of a in b is enough.
bool operator==(const ChangeSet& a, const ChangeSet& b) {
    if (a.entries_.size() != b.entries_.size())
        return false;
    for (const auto& [canonical, spelling] : a.spellings_) {
        const auto other = b.spellings_.find(canonical);
        if (other == b.spellings_.end() || b.entries_.at(other->second) != a.entries_.at(spelling))
            return false;
    }
    return true;
}

std::optional<NodeID> childNamed(const ScanTree& tree, NodeID parent, std::string_view name,
                                 ChildKinds kinds) {
    const NodeChildren children = tree.children(parent);
    if (children.empty())
        return std::nullopt;
    const auto considered = [&](NodeID child) {
        return kinds == ChildKinds::any ? !tree.flags(child).contains(NodeFlags::aggregate)
                                        : tree.kind(child) == NodeKind::directory;
    };
    // Exact bytes are tried over all children first, so when two siblings are canonically
    // equivalent, the one spelled like the request wins.
    for (const NodeID child : children) {
        if (considered(child) && tree.nameBytes(child) == name)
            return child;
    }
    if (CanonicalText::isAscii(name))
        return std::nullopt;
    const std::string wanted = CanonicalText::key(name);
    for (const NodeID child : children) {
        if (!considered(child))
            continue;
        // A stored ASCII name takes part too: some characters (the Kelvin sign) are
        // canonically equivalent to an ASCII letter.
        if (CanonicalText::key(tree.nameBytes(child)) == wanted)
            return child;
    }
    return std::nullopt;
}

std::vector<NodeID> interruptedFolders(const ScanTree& tree) {
    std::vector<NodeID> found;
    std::vector<NodeID> stack{tree.root};
    // A folder (kind bits exactly "directory") whose subtree is incomplete.
    constexpr NodeFlags mask = NodeFlags::subtreeIncomplete | NodeFlags::ofKind(NodeKind::directory) |
                               NodeFlags::ofKind(NodeKind::other);
    constexpr NodeFlags incompleteFolder =
        NodeFlags::subtreeIncomplete | NodeFlags::ofKind(NodeKind::directory);
    while (!stack.empty()) {
        const NodeID node = stack.back();
        stack.pop_back();
        // The walk stops here because plan scans such a folder deep, which covers whatever lies
        // below it.
        if (tree.flags(node).contains(NodeFlags::interrupted)) {
            found.push_back(node);
            continue;
        }
        for (const NodeID child : tree.children(node)) {
            // An interrupted folder below the root is found only if it and each folder between it
            // and the root carry subtreeIncomplete.
            if ((tree.flags(child) & mask) == incompleteFolder)
                stack.push_back(child);
        }
    }
    return found;
}

namespace {

// The part of `path` below `rootPath`, or none when the path lies outside it.
std::optional<std::string_view> relativeToRoot(std::string_view path, std::string_view rootPath) {
    // Root "/" already ends in the separator, so the general test below, which expects one after
    // the root, would refuse "/home".
    if (rootPath == "/") {
        if (path.starts_with('/'))
            return path.substr(1);
        return std::nullopt;
    }
    if (!path.starts_with(rootPath))
        return std::nullopt;
    const std::string_view rest = path.substr(rootPath.size());
    // Without this test "/data2" would count as lying inside "/data".
    if (!rest.starts_with('/'))
        return std::nullopt;
    return rest.substr(1);
}

} // namespace

ChangeSet::Plan ChangeSet::plan(const ScanResult& base, std::int64_t limit) const {
    if (static_cast<std::int64_t>(entries_.size()) > limit) {
        return FullRescanReason::tooManyChanges(static_cast<std::int64_t>(entries_.size()));
    }
    const ScanTree& tree = base.tree;
    Planned planned;
    auto merge = [&](NodeID target, Depth depth) {
        auto [it, inserted] = planned.pending.emplace(target, depth);
        if (!inserted && it->second != Depth::deep)
            it->second = depth;
    };

    for (const auto& [path, requested] : entries_) {
        NodeID target = tree.root;
        bool missing = false;
        if (path != tree.rootPath) {
            const auto below = relativeToRoot(path, tree.rootPath);
            if (!below) {
                ++planned.pathsIgnored;
                continue;
            }
            std::string_view rest = *below;
            // For root "/data" and path "/data/a/b/c", with a in the tree but not b, the walk
            // stops at a, which is then merged as shallow.
            while (!rest.empty()) {
                const std::size_t slash = rest.find('/');
                const std::string_view piece = rest.substr(0, slash);
                rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
                if (piece.empty())
                    continue;
                const auto child = childNamed(tree, target, piece);
                if (!child) {
                    missing = true;
                    break;
                }
                target = *child;
            }
        }
        if (missing) {
            // What changed is not in the tree: its deepest existing folder lists it anew.
            merge(target, Depth::shallow);
            continue;
        }
        merge(target, tree.flags(target).contains(NodeFlags::interrupted) ? Depth::deep : requested);
    }

    if (base.isPartial) {
        for (const NodeID folder : interruptedFolders(tree))
            planned.pending[folder] = Depth::deep;
    }
    const auto rootEntry = planned.pending.find(tree.root);
    if (rootEntry != planned.pending.end() && rootEntry->second == Depth::deep) {
        return FullRescanReason::rootChanged();
    }

    // The keys are copied first because the loop below erases from pending.
    std::vector<NodeID> folders;
    folders.reserve(planned.pending.size());
    for (const auto& entry : planned.pending)
        folders.push_back(entry.first);
    for (const NodeID folder : folders) {
        std::optional<NodeID> shallowAncestor;
        bool underDeep = false;
        // The walk goes on past a shallow ancestor, since a deep one higher up still makes this
        // folder redundant. With /a shallow and /a/b deep both stay, and /a is recorded as the
        // shallow ancestor of /a/b.
        for (auto up = tree.parent(folder); up; up = tree.parent(*up)) {
            const auto found = planned.pending.find(*up);
            if (found == planned.pending.end())
                continue;
            if (found->second == Depth::deep) {
                underDeep = true;
                break;
            }
            if (!shallowAncestor)
                shallowAncestor = *up;
        }
        // Erasing cannot hide coverage from folders further down: the deep ancestor that removes
        // this one lies above them too.
        if (underDeep) {
            planned.pending.erase(folder);
        } else if (shallowAncestor) {
            planned.shallowAncestors[folder] = *shallowAncestor;
        }
    }
    std::erase_if(planned.shallowAncestors,
                  [&](const auto& entry) { return !planned.pending.contains(entry.first); });

    // Interrupted folders added above can push the number over the limit even when the paths alone
    // were within it.
    if (static_cast<std::int64_t>(planned.pending.size()) > limit) {
        return FullRescanReason::tooManyChanges(static_cast<std::int64_t>(planned.pending.size()));
    }
    return planned;
}

} // namespace kelvarin

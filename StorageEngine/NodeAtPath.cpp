/*
 * Turns a path into a node by stripping the tree's root path and following the remaining
 * components down from the root, one child at a time. Both lookups share the same walk and differ
 * only in the step that picks a child.
 */
#include "StorageEngine/NodeAtPath.h"

#include "FileSystemPrimitives/PathComponents.h"
#include "StorageEngine/ChangeSet.h"
#include "StorageEngine/ScanTree.h"

namespace kelvarin {

namespace {

std::optional<NodeID> exactChild(const ScanTree& tree, NodeID parent, std::string_view name) {
    for (const NodeID child : tree.children(parent)) {
        if (tree.nameBytes(child) == name)
            return child;
    }
    return std::nullopt;
}

template <class Step> std::optional<NodeID> walk(const ScanTree& tree, std::string_view path, Step step) {
    if (path == tree.rootPath)
        return tree.root;
    std::string_view rest;
    // "/" is its own separator, so one byte is cut; the general branch would cut two and turn
    // "/usr" into "sr".
    if (tree.rootPath == "/") {
        if (!path.starts_with('/'))
            return std::nullopt;
        rest = path.substr(1);
    } else if (pathLiesWithin(path, tree.rootPath) && path.size() > tree.rootPath.size()) {
        // With root "/data", "/data/a/b" is cut at 6 and leaves "a/b".
        rest = path.substr(tree.rootPath.size() + 1);
    } else {
        return std::nullopt;
    }
    NodeID node = tree.root;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view name = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // Doubled or trailing slashes give empty names, so "a//b/" reaches the same node as "a/b".
        if (name.empty())
            continue;
        const auto child = step(tree, node, name);
        if (!child)
            return std::nullopt;
        node = *child;
    }
    return node;
}

} // namespace

std::optional<NodeID> nodeAtPath(const ScanTree& tree, std::string_view path) {
    return walk(tree, path, exactChild);
}

std::optional<NodeID> folderAtPath(const ScanTree& tree, std::string_view path) {
    return walk(tree, path, [](const ScanTree& t, NodeID parent, std::string_view name) {
        return childNamed(t, parent, name);
    });
}

} // namespace kelvarin

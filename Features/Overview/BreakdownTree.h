#pragma once

#include "Features/Overview/NodeTraits.h"
#include "StorageEngine/NodeID.h"
#include "StorageEngine/ScanTree.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kelvarin {

// How the breakdown reads a tree: the finished scan tree (ScanBreakdownTree) or the live preview
// (PreviewBreakdownTree). The index, the ranking and the building are templates over it, so no
// call goes through a virtual table. Names and paths are exact bytes, never repaired text.
template <class T>
concept BreakdownTree = requires(const T& tree, typename T::Position position, NodeID id) {
    requires std::equality_comparable<typename T::Position>;
    { std::hash<typename T::Position>{}(position) } -> std::convertible_to<std::size_t>;
    { tree.root() } -> std::same_as<typename T::Position>;
    { tree.parent(position) } -> std::same_as<std::optional<typename T::Position>>;
    {tree.children(position)};
    { tree.node(position) } -> std::same_as<NodeID>;
    { tree.position(id) } -> std::same_as<std::optional<typename T::Position>>;
    { tree.allocatedSize(position) } -> std::same_as<std::int64_t>;
    { tree.name(position) } -> std::same_as<std::string>;
    { tree.path(position) } -> std::same_as<std::string>;
    { tree.traits(position) } -> std::same_as<NodeTraits>;
};

// The finished scan tree read as a breakdown tree; positions are node ids. Borrows the tree:
// keep it alive while this is used.
class ScanBreakdownTree {
public:
    using Position = NodeID;

    explicit ScanBreakdownTree(const ScanTree& tree) : tree_(&tree) {}

    const ScanTree& scanTree() const { return *tree_; }
    NodeID root() const { return tree_->root; }
    std::optional<NodeID> parent(NodeID node) const { return tree_->parent(node); }
    NodeChildren children(NodeID node) const { return tree_->children(node); }
    NodeID node(NodeID position) const { return position; }
    std::optional<NodeID> position(NodeID id) const { return id; }
    std::int64_t allocatedSize(NodeID node) const { return tree_->allocatedSize(node); }
    // The root's name is the root path; other names are the stored bytes.
    std::string name(NodeID node) const {
        return node == tree_->root ? tree_->rootPath : std::string(tree_->nameBytes(node));
    }
    std::string path(NodeID node) const { return tree_->rawPath(node); }
    NodeTraits traits(NodeID node) const;

private:
    const ScanTree* tree_;
};

inline NodeTraits ScanBreakdownTree::traits(NodeID node) const {
    const NodeFlags flags = tree_->flags(node);
    NodeTraits traits;
    switch (flags.kind()) {
    case NodeKind::file:
        traits = NodeTraits::file;
        break;
    case NodeKind::directory:
        traits = NodeTraits::folder;
        break;
    case NodeKind::symbolicLink:
        traits = NodeTraits::link;
        break;
    case NodeKind::other:
        break;
    }
    if (flags.contains(NodeFlags::aggregate))
        traits |= NodeTraits::aggregate;
    if (flags.contains(NodeFlags::hardLinkDuplicate))
        traits |= NodeTraits::link;
    if (flags.contains(NodeFlags::unreadable))
        traits |= NodeTraits::unreadable;
    if (flags.contains(NodeFlags::interrupted))
        traits |= NodeTraits::unlisted;
    if (flags.contains(NodeFlags::subtreeIncomplete))
        traits |= NodeTraits::unknownBelow;
    return traits;
}

static_assert(BreakdownTree<ScanBreakdownTree>);

} // namespace kelvarin

#pragma once

#include "StorageEngine/NodeFlags.h"

#include <concepts>
#include <cstdint>
#include <ranges>
#include <string_view>

namespace kelvarin {

// What the pattern walk reads of a tree: its root path and root node, and per node its children
// (in child order), kind, flags, name (empty for a node that cannot be matched) and allocated bytes.
template <class Tree>
concept MatchableTree = requires(const Tree& tree, const std::remove_cvref_t<decltype(tree.root)>& position) {
    { tree.rootPath } -> std::convertible_to<std::string_view>;
    { tree.children(position) } -> std::ranges::range;
    { tree.kind(position) } -> std::convertible_to<NodeKind>;
    { tree.flags(position) } -> std::convertible_to<NodeFlags>;
    { tree.name(position) } -> std::convertible_to<std::string_view>;
    { tree.allocatedSize(position) } -> std::convertible_to<std::int64_t>;
};

template <MatchableTree Tree>
using TreePosition = std::remove_cvref_t<decltype(std::declval<const Tree&>().root)>;

} // namespace kelvarin

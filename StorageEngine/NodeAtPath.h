#pragma once

#include "StorageEngine/NodeID.h"

#include <optional>
#include <string_view>

namespace kelvarin {

class ScanTree;

// The node at a full path of a tree: the root for the tree's root path, else the path's non-empty
// components below the root followed through the children of any kind by exact name bytes. None
// when the path is not below the root or a component is missing. What a stored path (a Review
// item, an ignored folder, the home) names must be found this way: two canonically equivalent
// spellings are two files here.
std::optional<NodeID> nodeAtPath(const ScanTree& tree, std::string_view path);

// The same through folders only, a component matching a folder by exact bytes or, failing that,
// by canonical equivalence (`childNamed`): for paths that file-system events report, whose
// spelling may differ from the one the scan stored.
std::optional<NodeID> folderAtPath(const ScanTree& tree, std::string_view path);

} // namespace kelvarin

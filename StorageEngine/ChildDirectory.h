#pragma once

#include "StorageEngine/NodeID.h"

namespace kelvarin {

// A subfolder met by a single-folder listing, to be matched against the folder's old children.
struct ChildDirectory {
    NodeID node;
    // The user may read and enter it.
    bool isListable = true;

    friend bool operator==(const ChildDirectory&, const ChildDirectory&) = default;
};

} // namespace kelvarin

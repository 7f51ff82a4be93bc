#pragma once

#include "StorageEngine/HardLinkIndex.h"
#include "StorageEngine/NodeID.h"

#include <cstdint>
#include <variant>
#include <vector>

namespace kelvarin {

// What the tree updater must do about multiply-linked files after its rounds.
struct HardLinkPlan {
    // List these folders again (shallowly, without probe) and plan anew; ascending.
    struct Relist {
        std::vector<NodeID> folders;
        friend bool operator==(const Relist&, const Relist&) = default;
    };
    // The new index, and the positions of the sightings that become owners.
    struct Resolved {
        HardLinkIndex index;
        std::vector<std::int64_t> owners;
        friend bool operator==(const Resolved&, const Resolved&) = default;
    };
    // A multiply-linked file cannot be accounted for.
    struct Untracked {
        friend bool operator==(const Untracked&, const Untracked&) = default;
    };

    std::variant<Relist, Resolved, Untracked> value;

    friend bool operator==(const HardLinkPlan&, const HardLinkPlan&) = default;
};

} // namespace kelvarin

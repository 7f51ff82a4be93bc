#pragma once

#include "Rules/CategoryRule.h"
#include "Rules/CategoryTotals.h"
#include "StorageEngine/NodeID.h"

#include <optional>
#include <string>
#include <unordered_map>

namespace kelvarin {

// The category and classifying rule of every classified node of one tree, with the totals.
struct Classification {
    std::unordered_map<NodeID, DataCategory> categories;
    std::unordered_map<NodeID, std::string> ruleIDs;
    CategoryTotals totals;

    static Classification empty() { return Classification{}; }

    // The node's category, or its nearest classified ancestor's.
    template <class Tree> std::optional<DataCategory> category(NodeID node, const Tree& tree) const {
        std::optional<NodeID> current = node;
        while (current) {
            if (const auto found = categories.find(*current); found != categories.end()) {
                return found->second;
            }
            current = tree.parent(*current);
        }
        return std::nullopt;
    }

    friend bool operator==(const Classification&, const Classification&) = default;
};

} // namespace kelvarin

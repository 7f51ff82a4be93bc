#pragma once

#include "Features/Overview/OverviewCity.h"

#include <optional>
#include <utility>
#include <vector>

namespace kelvarin::test {

// A district for every folder of the tree, breadth first, each with its enclosing folder's district
// as parent: enough city for places, trails and flights.
struct FolderCityBuilder final : CityBuilder {
    City build(const ScanTree& tree, const CityCategories& categories, const CityOptions&) const override {
        City city;
        std::vector<std::pair<NodeID, std::optional<int>>> queue{{tree.root, std::nullopt}};
        for (std::size_t i = 0; i < queue.size(); ++i) {
            const auto [node, parent] = queue[i];
            const auto found = categories.find(node);
            city.districts.push_back(
                {node, parent, found == categories.end() ? CityCategory{} : found->second});
            for (const NodeID child : tree.children(node))
                if (tree.kind(child) == NodeKind::directory)
                    queue.emplace_back(child, static_cast<int>(i));
        }
        return city;
    }
    City buildFromPreview(const ScanPreview&, const CityCategories&, const CityOptions&) const override {
        return {};
    }
};

} // namespace kelvarin::test

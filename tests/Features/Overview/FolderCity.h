/*
 * Builds a small, predictable city from a scan tree for tests that need places to point at.
 * build() starts one recursive walk at the root with the whole ground, and each step appends a
 * district and its plinth, then shares out its ground among its child folders. Files get no
 * district or block.
 */
#pragma once

#include "Visualization/CityBuilder.h"
#include "Visualization/CityScene.h"

#include <optional>
#include <vector>

namespace kelvarin::test {

// A district for every folder of the tree in pre-order, each with its plinth and a strip of its
// parent's ground: enough city for places, trails and flights without the real layout's size rules.
struct FolderCityBuilder final : CityBuilder {
    City build(const ScanTree& tree, const CityCategories& categories,
               const CityOptions& options) const override {
        City city;
        city.extent = {0, 0, options.width, options.depth};
        add(tree, categories, options, city, tree.root, std::nullopt, city.extent, 0);
        return city;
    }
    City buildFromPreview(const ScanPreview&, const CityCategories&, const CityOptions&) const override {
        return {};
    }

private:
    static void add(const ScanTree& tree, const CityCategories& categories, const CityOptions& options,
                    City& city, NodeID node, std::optional<std::int64_t> parent, GroundRect rect,
                    std::int64_t depth) {
        // Taken before the push below, so it is the position this district gets; its plinth and
        // its child folders refer to it by this number.
        const auto index = static_cast<std::int64_t>(city.districts.size());
        const auto found = categories.find(node);
        const CityCategory category = found == categories.end() ? CityCategory{} : found->second;
        const float base = static_cast<float>(depth) * options.plinthHeight;
        city.districts.push_back(
            {rect, node, depth, parent, base + options.plinthHeight, tree.allocatedSize(node), category});
        city.blocks.push_back({rect, base, options.plinthHeight, category, index, node,
                               CityBlock::Kind::plinth, tree.allocatedSize(node)});
        std::vector<NodeID> folders;
        for (const NodeID child : tree.children(node))
            if (tree.kind(child) == NodeKind::directory)
                folders.push_back(child);
        const GroundRect inner = rect.inset(0.1);
        // Without child folders the width is 0, which avoids dividing by zero. Otherwise the
        // strips are equal: 9 wide over 3 folders puts them 0, 3 and 6 from the inner edge.
        const double width = folders.empty() ? 0 : inner.width / static_cast<double>(folders.size());
        for (std::size_t i = 0; i < folders.size(); ++i)
            add(tree, categories, options, city, folders[i], index,
                {inner.x + width * static_cast<double>(i), inner.z, width, inner.depth}, depth + 1);
    }
};

} // namespace kelvarin::test

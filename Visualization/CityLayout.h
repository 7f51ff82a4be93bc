/*
 * Builds a city by recursion over a source of folders and files. Each district adds itself and its
 * plinth, sorts its items by size, has squarify divide its inner area, and turns each tile into a
 * nested district, a building or a group of file buildings. Heights come last, because they are
 * relative to the largest building in the whole city. The work lists are kept per depth and reused
 * between sibling districts.
 */
#pragma once

#include "StorageEngine/CanonicalText.h"
#include "Visualization/City.h"
#include "Visualization/CityOptions.h"
#include "Visualization/CitySource.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace kelvarin {

// The squarified treemap: one rectangle per size, in the sizes' order.
void squarify(std::span<const double> sizes, const GroundRect& rect, std::vector<GroundRect>& out);

// Nests districts inside districts over one source. Written once for both sources; the caller picks
// the source at compile time.
template <CitySource Source> class CityLayout {
public:
    // The three arguments are kept as references and must outlive the layout.
    CityLayout(const Source& source, const CityCategories& categories, const CityOptions& options)
        : source_(source), categories_(categories), options_(options) {}

    City build() {
        city_.extent = {0, 0, options_.width, options_.depth};
        const auto root = categories_.find(source_.root());
        const CityCategory category = root == categories_.end() ? CityCategory{} : root->second;
        district(source_.root(), source_.rootSize(), 0, std::nullopt, category, city_.extent, 0);
        setHeights();
        // The city is moved out, so a layout object serves for one build.
        return std::move(city_);
    }

private:
    // Work lists of one district. keys runs parallel to items, while sizes and rects run parallel
    // to order: the tile rects[k] belongs to items[order[k]].
    struct Level {
        std::vector<LayoutItem> items;
        std::vector<std::size_t> order;
        std::vector<std::string> keys;
        std::vector<double> sizes;
        std::vector<GroundRect> rects;
    };

    // A node without an entry takes the fallback, which the callers set to the enclosing
    // district's category. Categories thus pass down until a node has its own.
    CityCategory categoryOf(NodeID node, const CityCategory& fallback) const {
        if (categories_.empty())
            return fallback;
        const auto found = categories_.find(node);
        return found == categories_.end() ? fallback : found->second;
    }

    // Positive sizes only, largest first; equal sizes by name (as canonical bytes) when names are
    // used and differ, else by the source's order.
    static void order(Level& level, bool useNames) {
        // Sizes 5, 0, 9, 5 named b, x, c, a give the order 2, 3, 0 with names and 2, 0, 3 without;
        // item 1 is dropped.
        const auto& items = level.items;
        level.order.clear();
        level.order.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].size > 0)
                level.order.push_back(i);
        level.keys.clear();
        if (useNames) {
            // Sized for all items because keys are looked up by item index, though only the kept
            // items get one.
            level.keys.resize(items.size());
            for (const std::size_t i : level.order)
                level.keys[i] = CanonicalText::key(items[i].name);
        }
        const auto& keys = level.keys;
        std::sort(level.order.begin(), level.order.end(), [&](std::size_t a, std::size_t b) {
            if (items[a].size != items[b].size)
                return items[a].size > items[b].size;
            if (useNames && keys[a] != keys[b])
                return keys[a] < keys[b];
            // std::sort is not stable, so this last test is what makes the order of equal items
            // repeatable.
            return a < b;
        });
        level.sizes.clear();
        level.sizes.reserve(level.order.size());
        for (const std::size_t i : level.order)
            level.sizes.push_back(static_cast<double>(items[i].size));
    }

    static GroundRect blockRect(const GroundRect& q) {
        // The gap shrinks with the tile so that small tiles are not eaten up: 0.04 for a shorter
        // side of 0.5, and 0.08 from a side of 1 upward.
        return q.inset(std::min(0.08, 0.08 * q.shorterSide()));
    }

    void building(const GroundRect& rect, float base, const CityCategory& category, std::int64_t district,
                  NodeID node, std::int64_t size) {
        // The height stays 0 until setHeights runs.
        city_.blocks.push_back({rect, base, 0, category, district, node, CityBlock::Kind::building, size});
    }

    void district(NodeID node, std::int64_t size, std::int64_t depth, std::optional<std::int64_t> parent,
                  CityCategory category, GroundRect rect, float base) {
        // Taken before the push, so it is the position this district is about to get; its blocks
        // and child districts refer to it.
        const auto index = static_cast<std::int64_t>(city_.districts.size());
        const float top = base + options_.plinthHeight;
        // District and plinth are added before any contents. This gives the pre-order and the
        // plinth order that cityLayoutFault checks.
        city_.districts.push_back({rect, node, depth, parent, top, size, category});
        city_.blocks.push_back(
            {rect, base, options_.plinthHeight, category, index, node, CityBlock::Kind::plinth, size});

        if (levels_.size() <= static_cast<std::size_t>(depth))
            levels_.resize(static_cast<std::size_t>(depth) + 1);
        Level& level = levels_[static_cast<std::size_t>(depth)];
        source_.items(node, depth, level.items);
        // Names break ties only in the districts at depth 0 and 1; deeper levels build no key
        // strings.
        order(level, depth < 2);
        // A border of plinth stays visible around the contents: 0.04 for a shorter side of 1, 0.25
        // for 10.
        const GroundRect inner = rect.inset(std::max(0.04, 0.025 * rect.shorterSide()));
        squarify(level.sizes, inner, level.rects);

        const std::size_t count = level.order.size();
        for (std::size_t k = 0; k < count; ++k) {
            // The recursion below may grow levels_, so the level is looked up again each time.
            Level& here = levels_[static_cast<std::size_t>(depth)];
            // A copy, so the item does not depend on the level's storage while a nested district
            // is laid out.
            const LayoutItem item = here.items[here.order[k]];
            const GroundRect br = blockRect(here.rects[k]);
            const double side = br.shorterSide();
            // A tile that is too thin is left out and its space stays bare; the other tiles do not
            // grow to fill it.
            if (side < options_.minimumSide)
                continue;
            const CityCategory itemCategory = categoryOf(item.node, category);
            switch (item.kind) {
            case LayoutItem::Kind::filesHere:
                // Passes the district's own category on, not the one looked up for the item.
                filesHere(node, item, br, top, category, index);
                break;
            case LayoutItem::Kind::folder:
                // A folder opens only if its tile is large enough, the depth allows it and the
                // source agrees. Otherwise it stands as one building of the folder's full size.
                // With a maximum depth of 3, folders in a district at depth 2 can still open,
                // those at depth 3 cannot.
                if (side >= options_.openSide && depth < options_.maximumDepth &&
                    source_.canOpen(item.node, depth)) {
                    district(item.node, item.size, depth + 1, index, itemCategory, br, top);
                    break;
                }
                building(br, top, itemCategory, index, item.node, item.size);
                break;
            case LayoutItem::Kind::unreadableFolder:
                // The kind overrides any category the map holds for the node.
                building(br, top, {CityCategory::Kind::unscanned}, index, item.node, item.size);
                break;
            case LayoutItem::Kind::skippedFolder:
                building(br, top, {CityCategory::Kind::skipped}, index, item.node, item.size);
                break;
            case LayoutItem::Kind::file:
                building(br, top, itemCategory, index, item.node, item.size);
                break;
            }
        }
    }

    void filesHere(NodeID folder, const LayoutItem& item, const GroundRect& br, float top,
                   const CityCategory& category, std::int64_t district) {
        // One shared work list is enough here, since placing files never recurses.
        source_.files(folder, files_.items);
        if (files_.items.empty()) {
            // Without single files to show, their combined size stands as one building.
            building(br, top, category, district, item.node, item.size);
            return;
        }
        order(files_, false);
        squarify(files_.sizes, br, files_.rects);
        city_.blocks.reserve(city_.blocks.size() + files_.order.size());
        for (std::size_t k = 0; k < files_.order.size(); ++k) {
            const GroundRect f = blockRect(files_.rects[k]);
            if (f.shorterSide() < options_.minimumSide)
                continue;
            const LayoutItem& file = files_.items[files_.order[k]];
            building(f, top, categoryOf(file.node, category), district, file.node, file.size);
        }
    }

    // Height grows with the square root of size, so small buildings stay visible. With a maximum
    // height of 10 and a largest size of 400, size 100 gets 0.5 * 10 + 0.35 = 5.35 and the largest
    // 10.35. The sizes are positive because order dropped the rest, and the divisor is never below
    // 1.
    void setHeights() {
        double largest = 0;
        bool any = false;
        for (const CityBlock& block : city_.blocks)
            if (block.kind == CityBlock::Kind::building) {
                largest = any ? std::max(largest, static_cast<double>(block.size))
                              : static_cast<double>(block.size);
                any = true;
            }
        const double divisor = std::max(any ? largest : 1.0, 1.0);
        for (CityBlock& block : city_.blocks)
            if (block.kind == CityBlock::Kind::building)
                block.height = static_cast<float>(
                    std::sqrt(static_cast<double>(block.size) / divisor) * options_.maximumHeight + 0.35);
    }

    const Source& source_;
    const CityCategories& categories_;
    const CityOptions& options_;
    City city_;
    // Indexed by district depth; it grows during the recursion, which can move its elements.
    std::vector<Level> levels_;
    Level files_;
};

} // namespace kelvarin

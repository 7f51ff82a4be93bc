/*
 * Builds the description of one city folder from either a finished scan tree or a scan preview, so
 * both sources yield the same OverviewPlace. Each builder fills the totals from the folder's own
 * entry, turns its direct children into items with a kind and a category, and passes them through
 * one shared sort and cut. Neither builder sets the trail or the path, which stay empty in the
 * result. Nothing is cached or shared between calls.
 */
#include "Features/Overview/OverviewPlace.h"
#include "FileSystemPrimitives/PathComponents.h"

#include "StorageEngine/Utf8Repair.h"

#include <algorithm>
#include <tuple>

namespace kelvarin {

namespace {

using ItemKind = OverviewPlace::Item::Kind;

// Only the child's own entry counts: the district's category already stands for its ancestors.
CityCategory itemCategory(NodeID node, CityCategory district, const Classification& classification) {
    const auto found = classification.categories.find(node);
    return found == classification.categories.end() ? district : CityCategory::of(found->second);
}

} // namespace

std::string OverviewPlace::displayName(std::string_view name, std::string_view startupName) {
    // With no startup name known, the title stays "/" rather than becoming blank.
    if (name == "/")
        return startupName.empty() ? std::string("/") : std::string(startupName);
    return repairUtf8(shownName(name));
}

std::vector<OverviewPlace::Item> OverviewPlace::largestFirst(std::vector<Item> items) {
    struct Keyed {
        std::string shown;
        Item item;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(items.size());
    // The repaired name is built before the item is moved from, because braced initializers run
    // left to right. Keeping it beside the item means each name is repaired once, not on every
    // comparison.
    for (Item& item : items)
        keyed.push_back({repairUtf8(item.name), std::move(item)});
    // Only the sizes are swapped between the two sides, which makes size descending and the rest
    // ascending: for sizes 9 and 5, 5 < 9 puts the 9 first. The id settles full ties, since this
    // sort is not stable.
    std::ranges::sort(keyed, [](const Keyed& a, const Keyed& b) {
        // Byte order of UTF-8 is code point order: plain, case-sensitive, not locale-aware.
        return std::tie(b.item.size, a.shown, a.item.name, a.item.id) <
               std::tie(a.item.size, b.shown, b.item.name, b.item.id);
    });
    // Cutting must follow sorting, so that of 41 items the last in order is dropped. The place's
    // totals don't shrink with it.
    if (keyed.size() > itemLimit)
        keyed.resize(itemLimit);
    std::vector<Item> sorted;
    sorted.reserve(keyed.size());
    for (Keyed& entry : keyed)
        sorted.push_back(std::move(entry.item));
    return sorted;
}

OverviewPlace OverviewPlace::fromTree(const ScanTree& tree, NodeID node, CityCategory category,
                                      const Classification& classification, std::string_view startupName) {
    OverviewPlace place;
    place.title = displayName(tree.nameBytes(node), startupName);
    place.size = tree.allocatedSize(node);
    place.files = tree.itemCount(node);
    std::vector<Item> items;
    for (const NodeID child : tree.children(node)) {
        const NodeFlags flags = tree.flags(child);
        Item item{.id = child,
                  .size = tree.allocatedSize(child),
                  .files = tree.itemCount(child),
                  .category = itemCategory(child, category, classification)};
        // The order decides the kind: an unreadable folder with zero figures must not pass for an
        // empty one.
        if (flags.contains(NodeFlags::unreadable))
            item.kind = ItemKind::unreadable;
        else if (flags.contains(NodeFlags::aggregate))
            item.kind = ItemKind::smallFiles;
        else if (!flags.isDirectory())
            item.kind = ItemKind::file;
        else if (flags.contains(NodeFlags::mountPoint))
            item.kind = ItemKind::mountedDisk;
        else
            item.kind = item.files != 0 || item.size != 0 ? ItemKind::folder : ItemKind::empty;
        if (item.kind != ItemKind::smallFiles)
            item.name = std::string(tree.nameBytes(child));
        // Counts direct subfolders only, including unreadable and mounted ones, and before the cut
        // to the item limit.
        if (flags.isDirectory())
            ++place.folders;
        items.push_back(std::move(item));
    }
    place.items = largestFirst(std::move(items));
    place.isLowerBound = tree.flags(node).contains(NodeFlags::subtreeIncomplete);
    place.category = category;
    return place;
}

// The slot must be valid for both nodes and childRanges; it isn't checked here.
OverviewPlace OverviewPlace::fromPreview(const ScanPreview& preview, std::size_t slot, CityCategory category,
                                         const Classification& classification, std::string_view startupName) {
    const ScanPreview::Node& entry = preview.nodes[slot];
    OverviewPlace place;
    place.title = displayName(entry.name, startupName);
    place.size = entry.allocatedBytes;
    place.files = entry.files;
    const ScanPreview::Range range = preview.childRanges[slot];
    place.folders = range.size();
    std::vector<Item> items;
    items.reserve(static_cast<std::size_t>(range.size()));
    for (std::int64_t i = range.lowerBound; i < range.upperBound; ++i) {
        const ScanPreview::Node& child = preview.nodes[static_cast<std::size_t>(i)];
        ItemKind kind = ItemKind::folder;
        if (child.isUnreadable)
            kind = ItemKind::unreadable;
        else if (child.files == 0 && child.allocatedBytes == 0 && child.isComplete)
            kind = ItemKind::empty;
        items.push_back({.id = child.node,
                         .name = child.name,
                         .size = child.allocatedBytes,
                         .files = child.files,
                         .kind = kind,
                         .category = itemCategory(child.node, category, classification)});
    }
    place.items = largestFirst(std::move(items));
    place.isLowerBound = !entry.isComplete || entry.containsUnknown;
    place.category = category;
    return place;
}

} // namespace kelvarin

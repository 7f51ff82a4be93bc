/*
 * Lists a folder's contents as layout items, either from the scanned tree or from a scan preview.
 * Each call clears the caller's vector and refills it. Near the top, loose files are lumped into
 * one filesHere item that holds what the subfolders leave over, so the items add up to the
 * folder's size.
 */
#include "Visualization/CitySource.h"

namespace kelvarin {

LayoutItem::Kind TreeSource::kindOf(NodeID child) const {
    const NodeFlags flags = tree_.flags(child);
    if (flags.kind() != NodeKind::directory)
        return LayoutItem::Kind::file;
    // Tested before the skipped flags, so a folder with both counts as unreadable.
    if (flags.contains(NodeFlags::unreadable))
        return LayoutItem::Kind::unreadableFolder;
    if (flags.contains(NodeFlags::mountPoint) || flags.contains(NodeFlags::dataless))
        return LayoutItem::Kind::skippedFolder;
    return LayoutItem::Kind::folder;
}

void TreeSource::items(NodeID folder, std::int64_t depth, std::vector<LayoutItem>& out) const {
    out.clear();
    const NodeChildren children = tree_.children(folder);
    // From depth 2 down, every child is listed singly and without a name.
    if (depth >= 2) {
        out.reserve(static_cast<std::size_t>(children.count));
        for (const NodeID child : children)
            out.push_back({child, {}, tree_.allocatedSize(child), kindOf(child)});
        return;
    }
    std::int64_t folders = 0;
    for (const NodeID child : children) {
        if (tree_.kind(child) != NodeKind::directory)
            continue;
        const std::int64_t size = tree_.allocatedSize(child);
        folders += size;
        out.push_back({child, tree_.nameBytes(child), size, kindOf(child)});
    }
    // Files are not summed: a folder of 100 with subfolders of 60 and 15 leaves 25. The item is
    // added even when that is 0.
    out.push_back({folder, {}, tree_.allocatedSize(folder) - folders, LayoutItem::Kind::filesHere});
}

// Gives the single files that items lumps together as filesHere.
void TreeSource::files(NodeID folder, std::vector<LayoutItem>& out) const {
    out.clear();
    const NodeChildren children = tree_.children(folder);
    out.reserve(static_cast<std::size_t>(children.count));
    for (const NodeID child : children)
        if (tree_.kind(child) != NodeKind::directory)
            out.push_back({child, {}, tree_.allocatedSize(child), LayoutItem::Kind::file});
}

std::optional<PreviewSource> PreviewSource::make(const ScanPreview& preview) {
    if (preview.nodes.empty())
        return std::nullopt;
    PreviewSource source(preview);
    source.indexOfNode_.reserve(preview.nodes.size());
    // If a node appears twice, the later entry wins.
    for (std::size_t i = 0; i < preview.nodes.size(); ++i)
        source.indexOfNode_[preview.nodes[i].node] = i;
    return source;
}

void PreviewSource::items(NodeID folder, std::int64_t depth, std::vector<LayoutItem>& out) const {
    out.clear();
    const auto found = indexOfNode_.find(folder);
    // Deeper levels and folders unknown to the preview give an empty list.
    if (depth > 1 || found == indexOfNode_.end())
        return;
    const std::size_t i = found->second;
    std::int64_t children = 0;
    // A folder without a child range still gets its filesHere item, holding its whole size.
    if (i < preview_->childRanges.size()) {
        const ScanPreview::Range range = preview_->childRanges[i];
        for (std::int64_t p = range.lowerBound; p < range.upperBound; ++p) {
            // A position outside the node list is skipped, and its bytes stay in filesHere.
            if (p < 0 || static_cast<std::size_t>(p) >= preview_->nodes.size())
                continue;
            const ScanPreview::Node& node = preview_->nodes[static_cast<std::size_t>(p)];
            const auto kind = node.isUnreadable ? LayoutItem::Kind::unreadableFolder
                              : node.isSkipped  ? LayoutItem::Kind::skippedFolder
                                                : LayoutItem::Kind::folder;
            children += node.allocatedBytes;
            out.push_back({node.node, node.name, node.allocatedBytes, kind});
        }
    }
    out.push_back({folder, {}, preview_->nodes[i].allocatedBytes - children, LayoutItem::Kind::filesHere});
}

} // namespace kelvarin

/*
 * Turns a live scan preview into a short folder readout and the brightness of its branches.
 * `lines` finds its start node through `rootIndex`, then `append` walks two levels below it by
 * size and asks `CategoryFinder` for the categories. `folders` takes such lines and keeps the
 * first top-level ones, or falls back to remembered or listed names when there are none. `lights`
 * combines those folders with the progress. Nothing is kept between calls, so the caller passes
 * the remembered folders in.
 */
#include "Features/Explorer/ExplorerGateReadout.h"

#include "Features/Explorer/SleepingTree.h"
#include "Rules/Classification.h"
#include "StorageEngine/ScanPreview.h"

#include <algorithm>
#include <ranges>
#include <unordered_map>

namespace kelvarin {

namespace ExplorerPreviewLines {

std::optional<std::int64_t> rootIndex(const std::string& rootPath, const ScanPreview& preview) {
    if (preview.nodes.empty())
        return std::nullopt;
    const std::string& top = preview.nodes.front().name;
    if (rootPath == top)
        return 0;
    // The closing slash makes the match end at a component: with a top of "/data/a", the path
    // "/data/ab" lies outside. A top of "/" already ends in one and must not get a second.
    const std::string prefix = top == "/" ? "/" : top + "/";
    if (!rootPath.starts_with(prefix))
        return 0;
    std::int64_t current = 0;
    for (const auto part : std::views::split(std::string_view(rootPath).substr(prefix.size()), '/')) {
        const std::string_view component(part.begin(), part.end());
        // Doubled or trailing slashes give empty components, which name no node.
        if (component.empty())
            continue;
        const ScanPreview::Range range = preview.children(std::size_t(current));
        std::optional<std::int64_t> next;
        for (std::int64_t child = range.lowerBound; child < range.upperBound && !next; ++child)
            if (preview.nodes[std::size_t(child)].name == component)
                next = child;
        // The walk ends at the last node found: for "/a/b/c" under a top of "/a" that holds b but
        // not c, the index of b is returned.
        if (!next)
            break;
        current = *next;
    }
    return current;
}

namespace {

// Categories looked up once per ancestor in one build; an unclassified node is looked up again.
class CategoryFinder {
public:
    CategoryFinder(const ScanPreview& preview, const Classification& classification)
        : preview_(preview), classification_(classification) {}

    // A node's own category wins; otherwise the search climbs the parents until one has a
    // category. Each call on the climb stores what it found, so siblings asked later stop at their
    // parent.
    std::optional<DataCategory> of(std::int64_t index) {
        if (const auto known = found_.find(index); known != found_.end())
            return known->second;
        const ScanPreview::Node& node = preview_.nodes[std::size_t(index)];
        std::optional<DataCategory> category;
        if (const auto own = classification_.categories.find(node.node);
            own != classification_.categories.end())
            category = own->second;
        else if (node.parent)
            category = of(*node.parent);
        if (category)
            found_.emplace(index, *category);
        return category;
    }

private:
    const ScanPreview& preview_;
    const Classification& classification_;
    std::unordered_map<std::int64_t, DataCategory> found_;
};

// Adds the children of `parent` in descending size, and below each top-level child its own
// children, so the result reads in outline order. Equal sizes keep the preview's order because the
// sort is stable.
void append(std::vector<Line>& lines, std::int64_t parent, int depth, const ScanPreview& preview,
            CategoryFinder& categories) {
    const ScanPreview::Range range = preview.children(std::size_t(parent));
    std::vector<std::int64_t> children;
    for (std::int64_t child = range.lowerBound; child < range.upperBound; ++child)
        children.push_back(child);
    std::ranges::stable_sort(children, [&](std::int64_t a, std::int64_t b) {
        return preview.nodes[std::size_t(a)].allocatedBytes > preview.nodes[std::size_t(b)].allocatedBytes;
    });
    const double parentBytes = double(preview.nodes[std::size_t(parent)].allocatedBytes);
    // The share is of the direct parent: 30 bytes in a parent of 120 give 0.25. A parent without
    // bytes gives 0 instead of a division by zero, and the cap holds the share at 1 when a child
    // counts more than its parent.
    for (const std::int64_t child : children) {
        const ScanPreview::Node& node = preview.nodes[std::size_t(child)];
        lines.push_back(
            {.id = child,
             .depth = depth,
             .name = node.name,
             .size = node.allocatedBytes,
             .files = node.files,
             .share = parentBytes < 1 ? 0.0 : std::min(double(node.allocatedBytes) / parentBytes, 1.0),
             .isComplete = node.isComplete,
             .isUnreadable = node.isUnreadable,
             .category = categories.of(child)});
        // The recursive call passes depth 1, which fails this test, so the walk ends after two
        // levels.
        if (depth == 0)
            append(lines, child, 1, preview, categories);
    }
}

} // namespace

std::vector<Line> lines(const std::string& rootPath, const ScanPreview& preview,
                        const Classification& classification) {
    const std::optional<std::int64_t> root = rootIndex(rootPath, preview);
    if (!root)
        return {};
    std::vector<Line> made;
    CategoryFinder categories(preview, classification);
    append(made, *root, 0, preview, categories);
    return made;
}

} // namespace ExplorerPreviewLines

namespace ExplorerGateReadout {

std::vector<Folder> folders(const std::vector<std::string>& listed,
                            const std::vector<ExplorerPreviewLines::Line>& lines,
                            const std::vector<Folder>& remembered, bool isIdle) {
    // These point into `lines`, which outlives the call. The lines come largest first, so the
    // first five at depth 0 are the largest five.
    std::vector<const ExplorerPreviewLines::Line*> top;
    for (const auto& line : lines)
        if (line.depth == 0 && top.size() < maximumFolders)
            top.push_back(&line);
    std::vector<Folder> made;
    if (!top.empty()) {
        // Shares here are relative to the largest folder, not to the parent as in a line: sizes of
        // 80 and 40 give 1 and 0.5.
        std::int64_t largest = 0;
        for (const auto* line : top)
            largest = std::max(largest, line->size);
        for (const auto* line : top)
            made.push_back({.name = line->name,
                            .bytes = line->size,
                            .share = largest < 1 ? 0.0 : double(line->size) / double(largest),
                            .lit = line->isComplete ? 1.0 : 0.35,
                            .isUnreadable = line->isUnreadable});
        return made;
    }
    if (!isIdle && !remembered.empty()) {
        made = remembered;
        for (Folder& folder : made)
            folder.lit = 1.0;
        return made;
    }
    // Only the name is known here, so the size stays empty and share and light stay 0.
    for (const std::string& name : listed | std::views::take(maximumFolders))
        made.push_back({.name = name});
    return made;
}

std::vector<double> lights(const std::vector<Folder>& folders, double progress) {
    const SleepingTree::Frame frame =
        SleepingTree::frame(int(folders.size()), SleepingTree::designWidth, SleepingTree::designHeight);
    std::vector<double> made;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        // A folder without a place in the frame counts as the last, so the sweep reaches it at the
        // very end.
        const double position = i < frame.positions.size() ? frame.positions[i] : 1.0;
        // For a branch at 0.5 the sweep is 0 up to a progress of 0.375, 0.5 at 0.4375 and 1 from
        // 0.5 on. The separate test for no progress keeps a branch at place 0 dark, where the
        // formula alone would give 1.
        const double sweep = progress <= 0 ? 0.0 : std::clamp((progress - position) * 8 + 1, 0.0, 1.0);
        // Taking the larger value means the sweep can brighten a folder but not dim one already
        // lit.
        made.push_back(std::max(folders[i].lit, sweep));
    }
    return made;
}

} // namespace ExplorerGateReadout

} // namespace kelvarin

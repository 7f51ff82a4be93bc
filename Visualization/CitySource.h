#pragma once

#include "StorageEngine/NodeID.h"
#include "StorageEngine/ScanPreview.h"
#include "StorageEngine/ScanTree.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelvarin {

// One thing inside a district as a source lists it. `filesHere` gathers everything of a folder
// that is not a sub-folder; its node is the folder itself.
struct LayoutItem {
    enum class Kind : std::uint8_t { folder, unreadableFolder, skippedFolder, file, filesHere };
    NodeID node{};
    std::string_view name; // raw name bytes for tie-breaking; empty where the source gives none
    std::int64_t size = 0;
    Kind kind = Kind::file;
    friend bool operator==(const LayoutItem&, const LayoutItem&) = default;
};

// What the layout reads of a tree. Both sources are chosen at compile time.
template <typename S>
concept CitySource = requires(const S& source, NodeID node, std::int64_t depth,
                              std::vector<LayoutItem>& out) {
    { source.root() } -> std::same_as<NodeID>;
    { source.rootSize() } -> std::same_as<std::int64_t>;
    source.items(node, depth, out);
    source.files(node, out);
    { source.canOpen(node, depth) } -> std::same_as<bool>;
};

// A finished scan tree. The items fill a caller's vector, so the layout reuses its storage.
class TreeSource {
public:
    explicit TreeSource(const ScanTree& tree) : tree_(tree) {}
    NodeID root() const { return tree_.root; }
    std::int64_t rootSize() const { return tree_.allocatedSize(tree_.root); }
    void items(NodeID folder, std::int64_t depth, std::vector<LayoutItem>& out) const;
    void files(NodeID folder, std::vector<LayoutItem>& out) const;
    bool canOpen(NodeID folder, std::int64_t) const { return tree_.children(folder).count > 0; }

private:
    LayoutItem::Kind kindOf(NodeID child) const;
    const ScanTree& tree_;
};

// A running scan's preview: folders only, to depth 2, so only the root's sub-folders can open.
class PreviewSource {
public:
    // None when the preview has no nodes.
    static std::optional<PreviewSource> make(const ScanPreview& preview);
    NodeID root() const { return preview_->nodes.front().node; }
    std::int64_t rootSize() const { return preview_->nodes.front().allocatedBytes; }
    void items(NodeID folder, std::int64_t depth, std::vector<LayoutItem>& out) const;
    void files(NodeID, std::vector<LayoutItem>& out) const { out.clear(); }
    bool canOpen(NodeID, std::int64_t depth) const { return depth == 0; }

private:
    explicit PreviewSource(const ScanPreview& preview) : preview_(&preview) {}
    const ScanPreview* preview_;
    std::unordered_map<NodeID, std::size_t> indexOfNode_; // a repeated node keeps its later position
};

static_assert(CitySource<TreeSource>);
static_assert(CitySource<PreviewSource>);

} // namespace kelvarin

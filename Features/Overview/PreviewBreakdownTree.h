#pragma once

#include "Features/Overview/BreakdownTree.h"
#include "Rules/RuleSet.h"
#include "StorageEngine/ScanPreview.h"

#include <cstdint>
#include <optional>
#include <ranges>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace kelvarin {

// The live preview of a running scan read as a breakdown tree; positions are slots of
// `preview.nodes`. Every node is a folder. Holds its own copy of the preview.
class PreviewBreakdownTree {
public:
    using Position = std::int64_t;
    using Children = std::ranges::iota_view<std::int64_t, std::int64_t>;

    // None for a preview without nodes: there is nothing to index.
    static std::optional<PreviewBreakdownTree> make(ScanPreview preview);

    const ScanPreview& preview() const { return preview_; }
    Position root() const { return 0; }
    std::optional<Position> parent(Position slot) const { return at(slot).parent; }
    Children children(Position slot) const {
        const ScanPreview::Range range = preview_.childRanges[static_cast<std::size_t>(slot)];
        return Children(range.lowerBound, range.upperBound);
    }
    NodeID node(Position slot) const { return at(slot).node; }
    std::optional<Position> position(NodeID id) const {
        const auto found = positions_.find(id);
        return found == positions_.end() ? std::nullopt : std::optional<Position>(found->second);
    }
    std::int64_t allocatedSize(Position slot) const { return at(slot).allocatedBytes; }
    std::string name(Position slot) const { return at(slot).name; }
    std::string path(Position slot) const;
    NodeTraits traits(Position slot) const;

    // The preview folders on the way down to places that the category rules and the cleanup rules
    // without a project requirement may name; the ranking opens them instead of listing them whole.
    // Patterns are resolved against the rule set's home and temporary folders as written and
    // compared with the root path seen from the rule set's root.
    std::unordered_set<Position> ruleMatchedNodes(const RuleSet& rules) const;

private:
    explicit PreviewBreakdownTree(ScanPreview preview);
    const ScanPreview::Node& at(Position slot) const {
        return preview_.nodes[static_cast<std::size_t>(slot)];
    }

    ScanPreview preview_;
    std::unordered_map<NodeID, Position> positions_;
};

static_assert(BreakdownTree<PreviewBreakdownTree>);

} // namespace kelvarin

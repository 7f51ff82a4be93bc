#pragma once

#include "Rules/Classification.h"
#include "Rules/PatternIndex.h"
#include "Rules/RuleSet.h"

#include <string>
#include <vector>

namespace kelvarin {

// The category rules, then the cleanup rules that name a category and need no project, compiled
// into one index. Classification is exclusive: a byte counts for the innermost classified node.
class Classifier {
public:
    struct Source {
        DataCategory category;
        std::string ruleID;
        bool counts = true; // false for a separate place: its bytes count as other
        friend bool operator==(const Source&, const Source&) = default;
    };

    explicit Classifier(const RuleSet& rules);

    template <MatchableTree Tree> Classification classify(const Tree& tree) const {
        if (!index_.hasPatterns()) {
            return fromHits({}, tree.root, static_cast<std::int64_t>(tree.allocatedSize(tree.root)));
        }
        return fromHits(index_.walk(tree), tree.root,
                        static_cast<std::int64_t>(tree.allocatedSize(tree.root)));
    }

    // Empty for a preview without nodes or a classifier without patterns.
    Classification classifyPreview(const ScanPreview& preview) const;

    const PatternIndex& index() const { return index_; }
    const std::vector<Source>& sources() const { return sources_; }

private:
    Classification fromHits(const PatternIndex::WalkResult& walk, NodeID root, std::int64_t rootSize) const;

    PatternIndex index_;
    std::vector<Source> sources_;
};

} // namespace kelvarin

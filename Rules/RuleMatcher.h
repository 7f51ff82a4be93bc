#pragma once

#include "Rules/MatchContext.h"
#include "Rules/ObjectAnchor.h"
#include "Rules/PatternIndex.h"
#include "Rules/ProjectFacts.h"
#include "Rules/RuleMatch.h"
#include "Rules/RuleSet.h"
#include "StorageEngine/ScanPreview.h"
#include "StorageEngine/ScanTree.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// Finds where the cleanup rules of a rule set apply in a scanned tree. Facts that cost file-system
// reads are gathered once per scan by matchTree; every later match is a walk plus lookups.
class RuleMatcher {
public:
    using FileExists = std::function<bool(std::string_view path)>;
    using ImagesInUse = std::function<std::optional<std::set<std::string>>(std::string_view devicesFolder)>;

    explicit RuleMatcher(const RuleSet& rules);

    // Every match with its project and retention facts, largest first, equal sizes by node id.
    std::vector<RuleMatch> match(const ScanTree& tree, const MatchContext& context) const;
    // The matches that may be proposed now: retention old (or none), project inactive (or none).
    std::vector<RuleMatch> actionableMatches(const ScanTree& tree, const MatchContext& context) const;
    // The matches that lie inside no other match of the list.
    static std::vector<RuleMatch> outermost(const std::vector<RuleMatch>& matches, const ScanTree& tree);
    ProjectFacts matchTree(const ScanTree& tree, const FileExists& fileExists,
                           const ImagesInUse& imagesInUse) const;
    static std::vector<ObjectAnchor> objectAnchors(const RuleSet& rules, const ScanTree& tree);
    // Only rules without conditions; never used by the application, kept for the preview screens.
    std::vector<RuleMatch> matchPreview(const ScanPreview& preview) const;

    const PatternIndex& index() const { return index_; }
    const PatternIndex& previewIndex() const { return previewIndex_; }
    const std::vector<SharedRule>& rules() const { return rules_; }
    const std::map<std::int64_t, std::string>& deviceFolders() const { return deviceFolders_; }

private:
    PatternIndex index_;
    PatternIndex previewIndex_;
    std::vector<SharedRule> rules_; // shared with every match made from them
    std::map<std::int64_t, std::string> deviceFolders_;
};

} // namespace kelvarin

#pragma once

#include "Rules/PatternIndex.h"
#include "Rules/RuleSet.h"
#include "Rules/SystemDataClassification.h"
#include "StorageEngine/ScanTree.h"

#include <vector>

namespace kelvarin {

// Compiles the System Data rules' places once and finds them in scan trees.
class SystemDataClassifier {
public:
    explicit SystemDataClassifier(const RuleSet& rules);

    SystemDataClassification classify(const ScanTree& tree) const;

    const PatternIndex& index() const { return index_; }
    const std::vector<SystemDataRule>& rules() const { return rules_; }

private:
    PatternIndex index_;
    std::vector<SystemDataRule> rules_;
    std::int32_t separateOwner_ = -1; // the owner of the rule set's separate places, when it has any
};

} // namespace kelvarin

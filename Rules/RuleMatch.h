#pragma once

#include "Rules/CleanupRule.h"
#include "Rules/ProjectMatch.h"
#include "Rules/RetentionMatch.h"
#include "StorageEngine/NodeID.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kelvarin {

// A cleanup rule held by every match made from it. A scan makes a match per hit and the matches
// are copied on to reports and the Review store, while a rule is large: they share one copy,
// which lives as long as the last match that holds it. Compared by value, as the rule itself.
class SharedRule {
public:
    SharedRule() : rule_(empty()) {}
    // One copy, for a rule made on the spot (a hand-picked item, a test).
    SharedRule(CleanupRule rule) : rule_(std::make_shared<const CleanupRule>(std::move(rule))) {}
    explicit SharedRule(std::shared_ptr<const CleanupRule> rule) : rule_(rule ? std::move(rule) : empty()) {}

    const CleanupRule& operator*() const { return *rule_; }
    const CleanupRule* operator->() const { return rule_.get(); }

    friend bool operator==(const SharedRule& a, const SharedRule& b) {
        return a.rule_ == b.rule_ || *a.rule_ == *b.rule_;
    }

private:
    static const std::shared_ptr<const CleanupRule>& empty() {
        static const auto rule = std::make_shared<const CleanupRule>();
        return rule;
    }

    std::shared_ptr<const CleanupRule> rule_;
};

// A cleanup rule matched at a node, with the facts its conditions were judged on.
struct RuleMatch {
    SharedRule rule;
    NodeID node;
    std::int64_t allocatedSize = 0;
    std::optional<ProjectMatch> project;
    std::optional<RetentionMatch> retention;
    std::optional<std::string> devicesFolder;

    friend bool operator==(const RuleMatch&, const RuleMatch&) = default;
};

} // namespace kelvarin

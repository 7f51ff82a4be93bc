#pragma once

#include "Features/Overview/BreakdownTree.h"
#include "Rules/Classification.h"
#include "Rules/RuleSet.h"
#include "StorageEngine/ScanTree.h"
#include "tests/Rules/RulesTreeFixture.h"

#include <string>
#include <vector>

namespace kelvarin::test {

// One classified place of a hand-made classification.
struct Classified {
    const char* path; // relative to the root; "" for the root
    DataCategory category;
    const char* rule;
};

// A classification the way the classifier makes one: the named nodes with their rule ids, and
// each non-folder node's bytes counted for its nearest classified ancestor (or `other`).
inline Classification classifyByHand(const ScanTree& tree, const std::vector<Classified>& places) {
    Classification result;
    for (const Classified& place : places) {
        const NodeID node = RulesTreeFixture::find(tree, place.path);
        result.categories[node] = place.category;
        result.ruleIDs[node] = place.rule;
    }
    std::vector<NodeID> stack{tree.root};
    while (!stack.empty()) {
        const NodeID node = stack.back();
        stack.pop_back();
        if (tree.kind(node) != NodeKind::directory) {
            const auto category = result.category(node, tree);
            if (category)
                result.totals.add(*category, tree.allocatedSize(node));
            else
                result.totals.other += tree.allocatedSize(node);
        }
        for (const NodeID child : tree.children(node))
            stack.push_back(child);
    }
    return result;
}

inline CleanupRule cleanupRule(std::string id, std::string ecosystem, std::vector<std::string> paths,
                               RuleModule module = RuleModule::system) {
    CleanupRule rule;
    rule.id = std::move(id);
    rule.ecosystem = std::move(ecosystem);
    rule.paths = std::move(paths);
    rule.module = module;
    return rule;
}

inline RuleSet rulesFor(std::string home, std::vector<CleanupRule> cleanup = {}, std::string root = "/") {
    RuleSet rules;
    rules.home = std::move(home);
    rules.root = std::move(root);
    rules.cleanupRules = std::move(cleanup);
    return rules;
}

} // namespace kelvarin::test

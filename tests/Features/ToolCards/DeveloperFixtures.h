/*
 * Supplies the developer-report tests with their inputs, either scanned trees matched against real
 * rules or values built by hand. DeveloperScan runs the rule matcher over a tree with in-memory
 * probes instead of the disk, and report() then hands that same tree, rules and context to the
 * report builder. The free functions skip the matching: rules, entries and objects made here are
 * joined into items by the caller or by anchored(). Dates default to kNow, so results don't move
 * with the clock.
 */
#pragma once

#include "Features/ToolCards/DeveloperReport.h"
#include "Rules/RuleMatcher.h"
#include "tests/Rules/RulesTreeFixture.h"

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin::test {

using Date = std::chrono::system_clock::time_point;

inline constexpr std::uint32_t kDay = 86'400;
// The value is unsigned, so subtract days only after widening: kNow - 1001 * kDay would wrap to a
// huge number instead of going below zero.
inline constexpr std::uint32_t kNow = 1000 * kDay; // the scan's date, in seconds

inline Date at(std::int64_t seconds) {
    return Date(std::chrono::seconds(seconds));
}

// The built-in developer rules of a home at /Users/ann, and a context judged at kNow with the
// given markers present.
struct DeveloperScan {
    RuleSet rules = RuleSet::builtIn("/Users/ann", std::nullopt).filtered(RuleModule::developer);
    ScanTree tree;
    MatchContext context;

    DeveloperScan(
        ScanTree scanned, std::set<std::string> files, InactivityPolicy policy = {},
        RuleSet ruleSet = RuleSet::builtIn("/Users/ann", std::nullopt).filtered(RuleModule::developer))
        : rules(std::move(ruleSet)), tree(std::move(scanned)) {
        // Built from the member, because the ruleSet parameter has already been moved from by now.
        const RuleMatcher matcher(rules);
        // The first probe answers from the given set of paths. The second returns a present but
        // empty set for any path, which differs from returning nullopt.
        context.facts = matcher.matchTree(
            tree,
            [files = std::move(files)](std::string_view path) { return files.contains(std::string(path)); },
            [](std::string_view) { return std::optional<std::set<std::string>>(std::set<std::string>{}); });
        context.policy = std::move(policy);
        context.asOf = at(kNow);
    }

    DeveloperReport report(const std::vector<InaccessibleItem>& inaccessible = {}) const {
        return DeveloperReport::build(tree, rules, context, inaccessible);
    }
};

// A cleanup rule made on the spot, for items built by hand.
inline CleanupRule rule(std::string id, Risk risk = Risk::review, Confidence confidence = Confidence::high,
                        RuleAction action = RuleAction::moveToTrash) {
    CleanupRule made;
    made.id = std::move(id);
    // "node.npm-cache" gives "node". Without a dot, find returns npos and the whole id becomes the
    // ecosystem.
    made.ecosystem = made.id.substr(0, made.id.find('.'));
    made.risk = risk;
    made.confidence = confidence;
    made.action = action;
    made.module = RuleModule::developer;
    return made;
}

inline DeveloperEntry entry(std::string path, std::int64_t size, Date modified = at(kNow)) {
    DeveloperEntry made;
    // Must come before the move of path below. "/h/.npm" gives ".npm", and a path without a slash
    // is its own name.
    made.name = std::string(path.substr(path.rfind('/') + 1));
    made.path = std::move(path);
    made.size = size;
    made.modified = modified;
    return made;
}

inline DeveloperObject object(ToolObjectKind kind, std::string id, std::optional<std::int64_t> bytes = {},
                              std::map<std::string, std::string> facts = {},
                              std::optional<std::string> blocked = {}) {
    return DeveloperObject{ToolObject{kind, id, id, bytes, std::move(facts)}, std::move(blocked),
                           std::nullopt};
}

// An item of the container engine's objects, anchored at its disk image.
inline DeveloperItem anchored(CleanupRule objectRule, std::vector<DeveloperObject> objects,
                              std::optional<ToolInventoryState> inventory = {}) {
    // Entries stay empty: such an item is described by its anchor and objects alone.
    DeveloperItem item;
    item.rule = SharedRule(std::move(objectRule));
    item.anchor = DeveloperAnchor{"/Users/ann/.docker/desktop/vms", 4096};
    item.objects = std::move(objects);
    item.inventory = std::move(inventory);
    return item;
}

inline CleanupRule objectRule(std::string id, ToolObjectKind kind, Risk risk = Risk::review,
                              RuleAction action = RuleAction::toolCommand) {
    CleanupRule made = rule(std::move(id), risk, Confidence::high, action);
    made.objects = kind;
    return made;
}

inline ToolInventoryState listedState(std::vector<DeveloperObject> objects) {
    return ToolInventoryState::listed(ToolDescription{"Docker", "28.2.2", "/usr/bin/docker"},
                                      std::move(objects));
}

} // namespace kelvarin::test

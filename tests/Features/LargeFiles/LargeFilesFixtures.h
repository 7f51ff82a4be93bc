#pragma once

#include "Rules/CleanupRule.h"
#include "Rules/LargeFileKind.h"
#include "Rules/RuleSet.h"

#include <map>
#include <string>
#include <vector>

namespace kelvarin::test {

// A type database of the extensions the Large Files fixtures use.
class FixtureFileTypes final : public FileTypeLookup {
public:
    std::optional<TypeClass> typeClass(std::string_view extension) const override {
        static const std::map<std::string, TypeClass, std::less<>> types{
            {"mov", TypeClass::video},    {"mkv", TypeClass::video},   {"jpg", TypeClass::image},
            {"pdf", TypeClass::document}, {"zip", TypeClass::archive}, {"img", TypeClass::diskImage},
            {"db", TypeClass::data}};
        const auto found = types.find(extension);
        return found == types.end() ? std::nullopt : std::optional(found->second);
    }
};

inline const FileTypeLookup& fixtureTypes() {
    static const FixtureFileTypes types;
    return types;
}

// A rule with no conditions, so every match of it may be acted on now.
inline CleanupRule actionableRule(std::string id, std::vector<std::string> paths) {
    CleanupRule rule;
    rule.id = std::move(id);
    rule.ecosystem = "test";
    rule.paths = std::move(paths);
    rule.risk = Risk::low;
    rule.confidence = Confidence::high;
    rule.action = RuleAction::moveToTrash;
    return rule;
}

// A rule set for a home under a root, with the built-in hand-pick rule.
inline RuleSet rulesFor(std::string home, std::vector<CleanupRule> cleanup = {}, std::string root = "/") {
    RuleSet rules;
    rules.selectionRules = RuleSet::builtIn(home, std::nullopt).selectionRules;
    rules.home = std::move(home);
    rules.root = std::move(root);
    rules.cleanupRules = std::move(cleanup);
    return rules;
}

} // namespace kelvarin::test

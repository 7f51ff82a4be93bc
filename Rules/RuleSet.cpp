/*
 * Builds rule sets and turns the paths written in rules into patterns and plain paths. make sorts
 * cleanup rules into lists by kind, while filtered and rooted return changed copies and leave the
 * original as it was. Rule paths stay as written and are resolved against home, temporary and root
 * at each query, so rooted only has to replace root. pattern is the base for patterns, ruleMatches
 * and mayContainPlace.
 */
#include "Rules/RuleSet.h"

#include "Rules/BuiltinCategoryRules.h"
#include "Rules/BuiltinCleanupRules.h"
#include "Rules/BuiltinFootprintRules.h"
#include "Rules/BuiltinSystemDataRules.h"

#include <utility>

namespace kelvarin {

RuleSet RuleSet::make(const std::vector<CleanupRule>& cleanup, std::vector<CategoryRule> categories,
                      std::vector<FootprintRule> footprints, std::vector<SystemDataRule> systemData,
                      std::string home, std::optional<std::string> temporary, const SystemVersion& version) {
    RuleSet set;
    for (const auto& rule : cleanup) {
        if (rule.macOS && !rule.macOS->holds(version)) {
            continue;
        }
        // Selection is tested before objects, so a rule with both lands only among the selection
        // rules.
        if (rule.selection) {
            set.selectionRules.push_back(rule);
        } else if (rule.objects) {
            set.objectRules.push_back(rule);
        } else {
            set.cleanupRules.push_back(rule);
        }
    }
    set.categoryRules = std::move(categories);
    set.footprintRules = std::move(footprints);
    set.systemDataRules = std::move(systemData);
    set.home = std::move(home);
    set.root = "/";
    set.temporary = std::move(temporary);
    return set;
}

RuleSet RuleSet::builtIn(std::string home, std::optional<std::string> temporary,
                         const SystemVersion& version) {
    return make(builtinCleanupRules(), builtinCategoryRules(), builtinFootprintRules(),
                builtinSystemDataRules(), std::move(home), std::move(temporary), version);
}

RuleSet RuleSet::filtered(RuleModule module) const {
    RuleSet set = *this;
    std::erase_if(set.cleanupRules, [module](const CleanupRule& rule) { return rule.module != module; });
    std::erase_if(set.objectRules, [module](const CleanupRule& rule) { return rule.module != module; });
    return set;
}

RuleSet RuleSet::rooted(std::string newRoot) const {
    RuleSet set = *this;
    set.root = std::move(newRoot);
    return set;
}

std::optional<PathPattern> RuleSet::pattern(std::string_view path) const {
    auto parsed = PathPattern::parse(path, home,
                                     temporary ? std::optional<std::string_view>(*temporary) : std::nullopt);
    if (!parsed || root == "/") {
        return parsed;
    }
    // The root's folders go in front as literal components: with root /mnt/disk, a pattern for
    // /home/u/x gains mnt and disk and matches /mnt/disk/home/u/x.
    std::vector<PathPattern::Component> components;
    for (const auto part : PathPattern::pathComponents(root)) {
        components.push_back(PathPattern::Component::named(part));
    }
    components.insert(components.end(), parsed->components.begin(), parsed->components.end());
    parsed->components = std::move(components);
    return parsed;
}

std::vector<PathPattern> RuleSet::patterns(const std::vector<std::string>& paths) const {
    std::vector<PathPattern> result;
    for (const auto& path : paths) {
        // A path that does not parse is skipped, so the result can be shorter than paths and
        // positions need not line up.
        if (auto parsed = pattern(path)) {
            result.push_back(std::move(*parsed));
        }
    }
    return result;
}

std::string RuleSet::resolve(std::string_view path) const {
    // With home /home/u, ~/x gives /home/u/x; substr(1) drops the tilde and keeps the slash.
    std::string resolved = path.starts_with("~/") ? home + std::string(path.substr(1)) : std::string(path);
    if (root != "/") {
        resolved = root + resolved;
    }
    return resolved;
}

// The pointer leads into selectionRules, so it holds only while this set lives and that list is
// unchanged; null means no such rule.
const CleanupRule* RuleSet::selectionRule(std::string_view id) const {
    for (const auto& rule : selectionRules) {
        if (rule.id == id && rule.selection) {
            return &rule;
        }
    }
    return nullptr;
}

bool RuleSet::ruleMatches(const CleanupRule& rule, std::string_view path) const {
    for (const auto& parsed : patterns(rule.paths)) {
        if (parsed.matches(path)) {
            return true;
        }
    }
    return false;
}

bool RuleSet::mayContainPlace(const SystemDataRule& rule, std::string_view path) const {
    for (const auto& parsed : patterns(rule.paths)) {
        if (parsed.mayContainMatch(path)) {
            return true;
        }
    }
    return false;
}

} // namespace kelvarin

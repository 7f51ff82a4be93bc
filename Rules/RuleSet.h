#pragma once

#include "Rules/CategoryRule.h"
#include "Rules/CleanupRule.h"
#include "Rules/FootprintRule.h"
#include "Rules/PathPattern.h"
#include "Rules/SystemDataRule.h"
#include "Rules/SystemVersion.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

struct XdgBases;

// Every rule fitted to the running system, with the folders their patterns resolve against.
// A value: replaced, never edited.
struct RuleSet {
    std::vector<CleanupRule> cleanupRules;   // matched over scan trees
    std::vector<CleanupRule> selectionRules; // for items the user picks by hand
    std::vector<CleanupRule> objectRules;    // for objects an outside tool holds
    std::vector<CategoryRule> categoryRules;
    std::vector<FootprintRule> footprintRules;
    std::vector<SystemDataRule> systemDataRules;
    std::string home = "/";
    std::string root = "/";
    std::optional<std::string> temporary;
    // Places that are their own and count for no category and no part of System Data, whatever
    // place holds them: the user's Trash, which has its own page.
    std::vector<std::string> separatePlaces;

    static inline constexpr std::string_view filesUserPickedID = "files.user-picked";
    static inline constexpr std::string_view explorerUserPickedID = "explorer.user-picked";
    static inline constexpr std::string_view duplicatesExtraCopyID = "duplicates.extra-copy";

    // Drops cleanup rules whose version requirement fails and splits the rest three ways.
    static RuleSet make(const std::vector<CleanupRule>& cleanup, std::vector<CategoryRule> categories,
                        std::vector<FootprintRule> footprints, std::vector<SystemDataRule> systemData,
                        std::string home, std::optional<std::string> temporary, const SystemVersion& version);
    // The four built-in tables.
    static RuleSet builtIn(std::string home, std::optional<std::string> temporary,
                           const SystemVersion& version = kRuleSystemVersion);
    static RuleSet empty() { return RuleSet{}; }
    // The built-in tables with the Linux places, XDG bases read from this process's environment and
    // the desktop's user folders from user-dirs.dirs: the rule set the application and every section use.
    static RuleSet builtInWithPlaces(std::string home, std::optional<std::string> temporary,
                                     const SystemVersion& version = kRuleSystemVersion);
    // This set with each rule's Linux places (Rules/LinuxPlaces.h) after its own paths, what lies in
    // ~/Downloads looked for in the desktop's download folder, and the open-files requirement for
    // every rule that names applications that must not run.
    RuleSet withLinuxPlaces(const XdgBases& bases) const;

    // The set seen from one page: its cleanup and object rules; selection rules stay whole.
    RuleSet filtered(RuleModule module) const;
    RuleSet rooted(std::string newRoot) const;

    std::optional<PathPattern> pattern(std::string_view path) const;
    std::vector<PathPattern> patterns(const std::vector<std::string>& paths) const;
    // A plain absolute path for a rule path without wildcards ("~/" expanded, root in front).
    std::string resolve(std::string_view path) const;
    std::string resolveParent(const FootprintRule& rule) const { return resolve(rule.parent); }

    const CleanupRule* selectionRule(std::string_view id) const;
    const CleanupRule* filesUserPicked() const { return selectionRule(filesUserPickedID); }
    const CleanupRule* explorerUserPicked() const { return selectionRule(explorerUserPickedID); }
    const CleanupRule* duplicatesExtraCopy() const { return selectionRule(duplicatesExtraCopyID); }

    // Whether one of the rule's paths, resolved for this set, matches the path.
    bool ruleMatches(const CleanupRule& rule, std::string_view path) const;
    // Whether the path is, or lies on the way to, one of the rule's places.
    bool mayContainPlace(const SystemDataRule& rule, std::string_view path) const;

    friend bool operator==(const RuleSet&, const RuleSet&) = default;
};

} // namespace kelvarin

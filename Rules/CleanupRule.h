#pragma once

#include "FileSystemPrimitives/EnumText.h"
#include "Rules/CategoryRule.h"
#include "Rules/ProjectRequirement.h"
#include "Rules/RetentionPolicy.h"
#include "Rules/ToolObjectID.h"
#include "Rules/VersionRequirement.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

struct RuleSet;

// Rising risk of removing a rule's items.
enum class Risk { low, review, protected_ };
template <>
inline constexpr auto enumNames<Risk> = nameTable<Risk>({
    {Risk::low, "low"},
    {Risk::review, "review"},
    {Risk::protected_, "protected"},
});

// How sure a rule is that a match is what its evidence says.
enum class Confidence { high, medium, unknown };
template <>
inline constexpr auto enumNames<Confidence> = nameTable<Confidence>({
    {Confidence::high, "high"},
    {Confidence::medium, "medium"},
    {Confidence::unknown, "unknown"},
});

// How a rule's matched items are removed.
enum class RuleAction { moveToTrash, removeDownload, toolCommand, analysisOnly };
template <>
inline constexpr auto enumNames<RuleAction> = nameTable<RuleAction>({
    {RuleAction::moveToTrash, "moveToTrash"},
    {RuleAction::removeDownload, "removeDownload"},
    {RuleAction::toolCommand, "toolCommand"},
    {RuleAction::analysisOnly, "analysisOnly"},
});

// The page that offers a rule.
enum class RuleModule { developer, system };
template <>
inline constexpr auto enumNames<RuleModule> = nameTable<RuleModule>({
    {RuleModule::developer, "developer"},
    {RuleModule::system, "system"},
});

// A selection rule stands for items the user picked by hand.
enum class RuleSelection { user };
template <>
inline constexpr auto enumNames<RuleSelection> = nameTable<RuleSelection>({{RuleSelection::user, "user"}});

// What a folder, file or tool object is, how risky and how it is removed, and which conditions
// must hold before it is offered. Fields stay in this order: tables initialise them positionally.
struct CleanupRule {
    std::string id;
    std::int64_t version = 1;
    std::string ecosystem;
    std::vector<std::string> paths;
    Risk risk = Risk::review;
    Confidence confidence = Confidence::unknown;
    bool regenerable = false;
    std::string evidence;
    std::string impact;
    RuleAction action = RuleAction::analysisOnly;
    std::optional<std::string> command;
    std::vector<std::string> notRunning;
    std::optional<VersionRequirement> macOS;
    std::optional<DataCategory> category;
    std::optional<RuleSelection> selection;
    std::optional<ProjectRequirement> project;
    RuleModule module = RuleModule::system;
    std::optional<RetentionClass> keepRecent;
    bool requiresNotOpen = false;
    std::optional<std::string> contains;
    std::optional<std::string> notUsedByAVDs;
    std::optional<std::string> companion;
    std::optional<ToolObjectKind> objects;

    // The "Safe to clean" tier: low risk, high confidence, and put back possible.
    bool isSafeToClean() const {
        return risk == Risk::low && confidence == Confidence::high && action == RuleAction::moveToTrash;
    }
    // Matching needs facts beyond the path; `companion` does not count.
    bool hasConditions() const {
        return project.has_value() || keepRecent.has_value() || contains.has_value() ||
               notUsedByAVDs.has_value();
    }
    bool isSelectionRule() const { return selection.has_value(); }
    bool isObjectRule() const { return objects.has_value() && !selection.has_value(); }

    // The 52 built-in rules in table order (the list builtinCleanupRules() gives).
    static const std::vector<CleanupRule>& builtIn();
    // Whether the path is one of the rule's places: a pattern, resolved for the set, matches it whole.
    bool matchesWholePath(std::string_view path, const RuleSet& rules) const;
    // Whether the folder at the path is one of the rule's places or lies on the way to one, so a
    // folder such as "Caches" above the rule's pattern counts.
    bool mayContainMatch(std::string_view path, const RuleSet& rules) const;
    // The rule set's selection rules for hand-picked items; null when the set has none.
    static const CleanupRule* filesUserPicked(const RuleSet& rules);
    static const CleanupRule* explorerUserPicked(const RuleSet& rules);
    static const CleanupRule* duplicatesExtraCopy(const RuleSet& rules);

    friend bool operator==(const CleanupRule&, const CleanupRule&) = default;
};

} // namespace kelvarin

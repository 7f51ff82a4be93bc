#pragma once

#include "Cleanup/FileURL.h"
#include "Cleanup/ItemMeasurement.h"
#include "Cleanup/ProjectGuard.h"
#include "Cleanup/ToolObject.h"
#include "Cleanup/UsageGuard.h"
#include "FileSystemPrimitives/JsonDecodeError.h"
#include "FileSystemPrimitives/Uuid.h"
#include "Persistence/FileIdentity.h"
#include "Rules/CleanupRule.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

struct CleanupRule;

// The code of the section that proposed an item. Any text is a code; the program uses seven.
struct ModuleID {
    std::string rawValue;

    static const ModuleID explorer;      // "QZ-02"
    static const ModuleID applications;  // "QZ-03"
    static const ModuleID leftovers;     // "QZ-04"
    static const ModuleID largeFiles;    // "QZ-05"
    static const ModuleID systemCleanup; // "QZ-06"
    static const ModuleID developer;     // "QZ-07"
    static const ModuleID duplicates;    // "QZ-08"

    friend bool operator==(const ModuleID&, const ModuleID&) = default;
};

// The application (or other owner) an item belongs to; the Review tray groups by it.
struct ItemOwner {
    std::string name;
    std::string path;
    friend bool operator==(const ItemOwner&, const ItemOwner&) = default;
};

// An application whose presence blocks cleaning its leftovers.
struct AbsentApp {
    std::string identifier;
    std::vector<std::string> appGroups;
    // Answered by Flatpak alone: the app's own data, which waits for Flatpak to remove the app.
    bool flatpakOnly = false;
    friend bool operator==(const AbsentApp&, const AbsentApp&) = default;
};

// A second file tied to an item that must still be at `path` with the same identity (and change
// time, when one was kept): the kept copy of a duplicate, or the item's companion.
struct KeptCopy {
    std::string path;
    FileIdentity identity;
    // Its change time when it was measured; none in rows saved before it was kept.
    std::optional<double> changeTime{};
    friend bool operator==(const KeptCopy&, const KeptCopy&) = default;
};

// One proposal to clean something. A plain value: apart from isSelected no field changes after it
// was made; fresh facts make a new item. Identity in lists is `id` alone; equality covers all fields.
struct ReviewItem {
    Uuid id;
    FileURL url;
    FileIdentity fileIdentity;
    // The item's own change time when it was measured for Review: an edit that keeps size and date
    // still moves it. None in rows saved before it was kept; those are judged without it.
    std::optional<double> changeTime{};
    ModuleID source;
    std::optional<std::string> ruleID;
    std::optional<std::int64_t> allocatedSize;
    std::optional<std::int64_t> estimatedReclaim;
    bool mayFreeLess = false;
    Risk risk = Risk::review;
    Confidence confidence = Confidence::unknown;
    CloudState cloudState;
    std::vector<std::string> evidence;
    std::optional<std::string> impact;
    RuleAction action = RuleAction::analysisOnly;
    std::vector<std::string> requiresNotRunning;
    double scannedAt = 0; // seconds since 2001-01-01 00:00:00 UTC
    bool isSelected = false;
    std::optional<ItemOwner> owner;
    std::optional<ProjectGuard> project;
    std::optional<UsageGuard> usage;
    std::optional<AbsentApp> requiresAbsentApp;
    std::optional<KeptCopy> keptCopy;
    std::optional<std::string> requiresContained;
    std::optional<std::string> requiresUnusedByAVDs;
    std::optional<KeptCopy> companion;
    std::optional<ToolObject> toolObject;

    static bool isSelectedByDefault(Risk risk, Confidence confidence, RuleAction action);
    static bool canBeSelected(Risk risk, RuleAction action);

    // The item with every field as given and the selection rule applied: the requested selection
    // (none: the default for its risk, confidence and action), and never when it cannot be selected.
    static ReviewItem make(ReviewItem fields, std::optional<bool> isSelected = std::nullopt);

    bool canBeSelected() const { return canBeSelected(risk, action); }
    // Takes the rule's present judgement: risk, confidence, action, its one evidence text, impact
    // and the applications that must not run. Selection is left to the caller.
    void takeJudgement(const CleanupRule& rule);
    // Stores the request only where the item may be selected at all.
    void select(bool requested) { isSelected = requested && canBeSelected(); }

    std::int64_t bytes() const { return allocatedSize ? *allocatedSize : fileIdentity.size; }
    std::int64_t size() const { return fileIdentity.size; }
    bool movesToTrash() const { return action == RuleAction::moveToTrash; }
    bool runsToolCommand() const { return action == RuleAction::toolCommand; }
    // The path Review lists compare and nest by: the URL's path with one trailing "/" dropped.
    std::string path() const { return url.comparablePath(); }
    // This item lies strictly inside `other`: its path starts with the other's path and "/".
    // Tool objects never nest.
    bool isInside(const ReviewItem& other) const;

    // One object keyed by field names; absent optional fields are left out, never null.
    nlohmann::json toJson() const;
    // Takes isSelected as stored; fails on a missing required key, a wrong type, an unknown case
    // name, a malformed UUID or URL, or a nested object failing the same way.
    static std::expected<ReviewItem, JsonDecodeError> fromJson(const nlohmann::json& json);

    friend bool operator==(const ReviewItem&, const ReviewItem&) = default;
};

} // namespace kelvarin

template <> struct std::hash<kelvarin::ModuleID> {
    std::size_t operator()(const kelvarin::ModuleID& module) const noexcept {
        return std::hash<std::string>{}(module.rawValue);
    }
};
template <> struct std::hash<kelvarin::ItemOwner> {
    std::size_t operator()(const kelvarin::ItemOwner& owner) const noexcept;
};
template <> struct std::hash<kelvarin::AbsentApp> {
    std::size_t operator()(const kelvarin::AbsentApp& app) const noexcept;
};
template <> struct std::hash<kelvarin::KeptCopy> {
    std::size_t operator()(const kelvarin::KeptCopy& copy) const noexcept;
};
template <> struct std::hash<kelvarin::ReviewItem> {
    std::size_t operator()(const kelvarin::ReviewItem& item) const noexcept;
};

/*
 * Looks up display labels for cleanup groups and rules in two constant tables. A key or rule id is
 * compared with the rows from the top, and the first match is copied into a catalog value whose
 * strings own their text. An unknown key gives no value, so the caller can tell it from a label.
 * The tables hold views of string literals, so they need no setup before the first lookup.
 */
#include "Rules/SystemCleanupLabels.h"

namespace kelvarin {
namespace {

using DeveloperCatalog::Item;
using DeveloperCatalog::Noun;
using DeveloperCatalog::Tint;
using DeveloperCatalog::Tool;

struct GroupRow {
    // Matches an entry of systemCleanupGroupKeys in the header, so a new group has to be added in
    // both places.
    std::string_view key;
    std::string_view name;
    std::string_view summary;
    std::string_view symbol;
    // Passed on as the category of a fixed tint; the installers row has none, so its tint is made
    // without a category.
    std::optional<DataCategory> category;
};

constexpr GroupRow groupRows[] = {
    {"caches", "Caches", "Copies apps download again when they need them", "tray.full.fill",
     DataCategory::appData},
    {"logs", "Logs and reports", "Records apps write while they run, and crash reports", "doc.text.fill",
     DataCategory::appData},
    {"temporary", "Temporary files", "Left in your temporary folder by apps", "clock.fill",
     DataCategory::system},
    {"installers", "Installers", "Disk images and packages you installed from", "arrow.down.app.fill",
     std::nullopt},
};

// The title is no key, since two temporary rules share "Temporary items"; rows are told apart by
// ruleID.
struct RuleRow {
    std::string_view ruleID;
    std::string_view title;
    std::string_view symbol;
    // Set together with bundleID for the five rules tied to one app, and left out together in the
    // rest.
    std::optional<std::string_view> app;
    std::optional<std::string_view> bundleID;
};

constexpr auto none = std::nullopt;

constexpr RuleRow ruleRows[] = {
    {"caches.chrome", "Google Chrome", "globe", "Google Chrome", "com.google.Chrome"},
    {"caches.firefox", "Firefox", "globe", "Firefox", "org.mozilla.firefox"},
    {"caches.edge", "Microsoft Edge", "globe", "Microsoft Edge", "com.microsoft.edgemac"},
    {"caches.brave", "Brave", "globe", "Brave", "com.brave.Browser"},
    {"caches.vscode", "Visual Studio Code", "chevron.left.forwardslash.chevron.right", "Visual Studio Code",
     "com.microsoft.VSCode"},
    {"logs.diagnostic-reports", "Crash and diagnostic reports", "exclamationmark.triangle.fill", none, none},
    {"logs.app-logs", "App logs", "doc.text.fill", none, none},
    {"temporary.user-items", "Temporary items", "clock.fill", none, none},
    {"temporary.system-items", "Temporary items", "clock.fill", none, none},
    {"installers.downloads", "Downloaded installers", "arrow.down.app.fill", none, none},
    {"installers.macos", "macOS installers", "apple.logo", none, none},
    {"installers.updater-downloads", "Downloaded updates", "arrow.triangle.2.circlepath", none, none},
};

// Spelled out because an optional view does not convert implicitly to an optional string; a
// missing value stays missing instead of becoming an empty string.
std::optional<std::string> text(std::optional<std::string_view> value) {
    return value ? std::optional<std::string>(std::string(*value)) : std::nullopt;
}

} // namespace

std::optional<Tool> systemCleanupGroupLabel(std::string_view groupKey) {
    for (const GroupRow& row : groupRows)
        if (row.key == groupKey)
            return Tool{std::string(row.name),
                        std::string(row.summary),
                        std::string(row.symbol),
                        {},
                        Tint{Tint::Kind::fixed, row.category},
                        false};
    return std::nullopt;
}

// The whole id has to match: "caches.chrome" finds its row, while "caches" or "chrome" alone finds
// nothing.
std::optional<Item> systemCleanupRuleLabel(std::string_view ruleID) {
    for (const RuleRow& row : ruleRows)
        if (row.ruleID == ruleID)
            return Item{std::string(row.title), std::string(row.symbol), Noun::items,
                        text(row.app),          text(row.bundleID),      false};
    return std::nullopt;
}

} // namespace kelvarin

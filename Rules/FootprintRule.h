#pragma once

#include "FileSystemPrimitives/EnumText.h"
#include "Rules/CleanupRule.h"
#include "Rules/InstalledApp.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The kind of data an application keeps in a footprint place.
enum class FootprintGroup {
    bundle,
    applicationSupport,
    caches,
    preferences,
    logs,
    containers,
    groupContainers,
    savedState,
    extensions,
    launchAgents,
    other
};
template <>
inline constexpr auto enumNames<FootprintGroup> = nameTable<FootprintGroup>({
    {FootprintGroup::bundle, "bundle"},
    {FootprintGroup::applicationSupport, "applicationSupport"},
    {FootprintGroup::caches, "caches"},
    {FootprintGroup::preferences, "preferences"},
    {FootprintGroup::logs, "logs"},
    {FootprintGroup::containers, "containers"},
    {FootprintGroup::groupContainers, "groupContainers"},
    {FootprintGroup::savedState, "savedState"},
    {FootprintGroup::extensions, "extensions"},
    {FootprintGroup::launchAgents, "launchAgents"},
    {FootprintGroup::other, "other"},
});

// Which fact of an application fills a footprint rule's placeholder. The last five are the Linux
// applications' own: the Flatpak ID, the snap name, the desktop-file ID, the file name of the
// program the desktop entry starts, and an AppImage's desktop-integration ID.
enum class FootprintMatch {
    bundleID,
    appName,
    appGroup,
    bundlePath,
    flatpakID,
    snapName,
    desktopID,
    execName,
    md5
};
template <>
inline constexpr auto enumNames<FootprintMatch> = nameTable<FootprintMatch>({
    {FootprintMatch::bundleID, "bundleID"},
    {FootprintMatch::appName, "appName"},
    {FootprintMatch::appGroup, "appGroup"},
    {FootprintMatch::bundlePath, "bundlePath"},
    {FootprintMatch::flatpakID, "flatpakID"},
    {FootprintMatch::snapName, "snapName"},
    {FootprintMatch::desktopID, "desktopID"},
    {FootprintMatch::execName, "execName"},
    {FootprintMatch::md5, "md5"},
});

// A place where an application keeps data of its own: a path whose last component holds one
// placeholder for a fact of the application and at most one "*".
struct FootprintRule {
    std::string id;
    FootprintGroup group = FootprintGroup::other;
    std::string path;
    FootprintMatch match = FootprintMatch::bundleID;
    Risk risk = Risk::review;
    bool regenerable = false;
    std::string evidence;
    // Derived from `path` and `match` by the constructor.
    std::string parent;
    std::string prefix;
    std::string beforeWildcard;
    std::optional<std::string> afterWildcard;
    // The kinds of application the rule applies to; empty for the Mac rules, which apply to no
    // Linux application.
    std::vector<AppSourceKind> kinds = {};
    // A desktop-file ID fills the placeholder only when it has at least this many dot-separated
    // parts: a reverse-DNS ID names one application, a bare word may name anything.
    int minimumIDParts = 0;

    FootprintRule(std::string id, FootprintGroup group, std::string path, FootprintMatch match, Risk risk,
                  bool regenerable, std::string evidence);

    // The 17 built-in rules in table order (the list builtinFootprintRules() gives).
    static const std::vector<FootprintRule>& builtIn();

    // "{" + the match's case name + "}".
    std::string placeholder() const;
    // Whether a folder entry's name is this rule's place for the value.
    bool matches(std::string_view name, std::string_view value) const;
    // The entry name expected for a value; none when the rule has a wildcard.
    std::optional<std::string> name(std::string_view value) const;
    // The value an entry name was made from.
    std::optional<std::string> wildcardValue(std::string_view name) const;
    bool isWholeName() const {
        return prefix.empty() && beforeWildcard.empty() && !afterWildcard.has_value();
    }
    // Names found by a name rather than an identifier are matched with medium confidence.
    bool usesAppName() const { return match == FootprintMatch::appName || match == FootprintMatch::execName; }
    bool appliesTo(AppSourceKind kind) const;

    friend bool operator==(const FootprintRule&, const FootprintRule&) = default;
};

} // namespace kelvarin

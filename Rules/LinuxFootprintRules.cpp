/*
 * Supplies the table of places where Linux applications leave files, with two name checks that go
 * with it. The table is built anew on each call because its folders depend on the XDG bases passed
 * in. A row joins a path template to the kind of match it needs, a risk, the evidence text and the
 * application kinds it is for. One check recognises some of the rows by their IDs, so those IDs
 * must stay the same in both places.
 */
#include "Rules/LinuxFootprintRules.h"

#include <algorithm>
#include <array>

namespace kelvarin {

namespace {

using K = AppSourceKind;

// These lists are filled during program start, so the table must not be requested while another
// source file's globals are still being initialised.
const std::vector<AppSourceKind> allKinds{K::flatpakUser, K::flatpakSystem, K::snap,  K::appImage,
                                          K::package,     K::basePackage,   K::manual};
const std::vector<AppSourceKind> flatpakKinds{K::flatpakUser, K::flatpakSystem};
// Flatpak and snap apps are left out of the rows that match by program name; they have data rows
// of their own, under "~/.var/app" and "~/snap".
const std::vector<AppSourceKind> namedProgramKinds{K::package, K::basePackage, K::manual, K::appImage};

// The kinds have no default, so a row cannot leave them out. The rows that look for a bare
// {desktopID} folder directly in an XDG base pass 3 as the minimum of ID parts; the others keep 0.
// The ID is taken as a C string, so a string_view constant passed through data() must view a whole
// literal, with its closing null.
FootprintRule row(const char* id, FootprintGroup group, std::string path, FootprintMatch match, Risk risk,
                  bool regenerable, const char* evidence, std::vector<AppSourceKind> kinds,
                  int minimumIDParts = 0) {
    FootprintRule rule(id, group, std::move(path), match, risk, regenerable, evidence);
    rule.kinds = std::move(kinds);
    rule.minimumIDParts = minimumIDParts;
    return rule;
}

} // namespace

// Regenerable marks the cache folders and what an integrator adds for an AppImage. The user's own
// menu entry for an AppImage is low risk as well, but not regenerable, since no program would
// write it again.
std::vector<FootprintRule> linuxFootprintRules(const XdgBases& bases) {
    // Each helper puts a template under one base and leaves the braces for later: with "~/.config"
    // as the config base, "{desktopID}" becomes "~/.config/{desktopID}".
    const auto config = [&](std::string_view rest) { return bases.text(PlaceBase::config, rest); };
    const auto data = [&](std::string_view rest) { return bases.text(PlaceBase::data, rest); };
    const auto cache = [&](std::string_view rest) { return bases.text(PlaceBase::cache, rest); };
    const auto state = [&](std::string_view rest) { return bases.text(PlaceBase::state, rest); };
    // AppImages and user Flatpak apps have bundle rows of their own below. Taking them out here
    // gives each kind exactly one bundle row, and a kind newly added to allKinds falls under the
    // protected one.
    std::vector<AppSourceKind> notFlatpakUserOrAppImage = allKinds;
    std::erase(notFlatpakUserOrAppImage, K::appImage);
    std::erase(notFlatpakUserOrAppImage, K::flatpakUser);
    using G = FootprintGroup;
    using M = FootprintMatch;
    // clang-format off
    return {
        row("footprint.linux.bundle", G::bundle, "{bundlePath}", M::bundlePath, Risk::protected_, false,
            "The app itself. Its installer removes it.", notFlatpakUserOrAppImage),
        row(appImageRuleID.data(), G::bundle, "{bundlePath}", M::bundlePath, Risk::low, false,
            "The app itself, one file. It moves to the Trash and can be put back from Recovery.", {K::appImage}),
        row(flatpakAppRuleID.data(), G::bundle, "{bundlePath}", M::bundlePath, Risk::review, false,
            "Removed by Flatpak. It can be installed again from its source while that still offers it.",
            {K::flatpakUser}),
        row("footprint.linux.flatpak-data", G::containers, "~/.var/app/{flatpakID}", M::flatpakID, Risk::review, false,
            "A Flatpak app keeps all its data here, named after its app ID.", flatpakKinds),
        row("footprint.linux.snap-data", G::containers, "~/snap/{snapName}", M::snapName, Risk::review, false,
            "Snap keeps this app's data here, one folder per revision.", {K::snap}),
        row("footprint.linux.snap-system-data", G::containers, "/var/snap/{snapName}", M::snapName, Risk::protected_, false,
            "Data the snap keeps for all users. Shown only: snapd removes it with the snap.", {K::snap}),
        row("footprint.linux.config-id", G::preferences, config("{desktopID}"), M::desktopID, Risk::review, false,
            "Named after the app's ID.", allKinds, 3),
        row("footprint.linux.data-id", G::applicationSupport, data("{desktopID}"), M::desktopID, Risk::review, false,
            "Named after the app's ID.", allKinds, 3),
        row("footprint.linux.cache-id", G::caches, cache("{desktopID}"), M::desktopID, Risk::low, true,
            "Named after the app's ID.", allKinds, 3),
        row("footprint.linux.state-id", G::savedState, state("{desktopID}"), M::desktopID, Risk::review, false,
            "Named after the app's ID.", allKinds, 3),
        row("footprint.linux.config-name", G::preferences, config("{execName}"), M::execName, Risk::review, false,
            "Matches the program's name, not its app ID.", namedProgramKinds),
        row("footprint.linux.data-name", G::applicationSupport, data("{execName}"), M::execName, Risk::review, false,
            "Matches the program's name, not its app ID.", namedProgramKinds),
        row("footprint.linux.cache-name", G::caches, cache("{execName}"), M::execName, Risk::low, true,
            "Matches the program's name, not its app ID.", namedProgramKinds),
        row("footprint.linux.autostart", G::launchAgents, config("autostart/{desktopID}.desktop"), M::desktopID,
            Risk::protected_, false, "Starts with your session. Shown only: remove it by hand.", allKinds),
        row("footprint.linux.appimage-entry", G::other, data("applications/appimagekit_{md5}*"), M::md5, Risk::low, true,
            "Menu entry and icons added for this AppImage.", {K::appImage}),
        row("footprint.linux.appimage-icons", G::other, data("icons/hicolor/*/apps/appimagekit_{md5}*"), M::md5,
            Risk::low, true, "Menu entry and icons added for this AppImage.", {K::appImage}),
        row("footprint.linux.appimage-mime", G::other, data("mime/packages/appimagekit_{md5}*"), M::md5, Risk::low,
            true, "Menu entry and icons added for this AppImage.", {K::appImage}),
        row("footprint.linux.appimage-user-entry", G::other, data("applications/{desktopID}.desktop"), M::desktopID,
            Risk::low, false, "Your own menu entry that starts this AppImage.", {K::appImage}),
    };
    // clang-format on
}

// The rule for the AppImage's own file is not in this list and gives false. A new row for
// something made to start an AppImage needs its ID added here too.
bool madeForAppImage(std::string_view ruleID) {
    static constexpr std::array<std::string_view, 4> ids{
        "footprint.linux.appimage-entry", "footprint.linux.appimage-icons", "footprint.linux.appimage-mime",
        "footprint.linux.appimage-user-entry"};
    return std::ranges::find(ids, ruleID) != ids.end();
}

// Compares the whole entry name, case included: "Trash" is found, "trash" and "Trash-1000" are
// not.
bool isSharedDataName(std::string_view name) {
    // The size must equal the number of names. Too small does not compile; too large leaves empty
    // views at the end, and an empty name would then count as shared.
    static constexpr std::array<std::string_view, 41> names{
        // the desktop's own
        "applications", "icons", "mime", "fonts", "autostart", "systemd", "dconf", "mimeapps.list",
        "user-dirs.dirs", "user-dirs.locale", "recently-used.xbel", "gvfs-metadata", "fontconfig",
        "thumbnails", "mesa_shader_cache", "Trash", "keyrings", "gnome-shell", "xdg-desktop-portal",
        // secrets and keys
        "gnupg", "ssh", "pki",
        // where other programs keep many things
        "flatpak", "containers", "toolbox", "distrobox", "pnpm", "Steam", "evolution", "libreoffice",
        // browser profiles
        "mozilla", "google-chrome", "google-chrome-beta", "chromium", "BraveSoftware", "vivaldi",
        "microsoft-edge", "opera", "epiphany", "falkon", "qutebrowser"};
    return std::ranges::find(names, name) != names.end();
}

} // namespace kelvarin

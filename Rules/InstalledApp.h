#pragma once

#include "FileSystemPrimitives/EnumText.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// Who put an application on this system: the authority that can say it is installed, in trust order.
enum class AppSourceKind { flatpakUser, flatpakSystem, snap, appImage, package, basePackage, manual };
template <>
inline constexpr auto enumNames<AppSourceKind> = nameTable<AppSourceKind>({
    {AppSourceKind::flatpakUser, "flatpakUser"},
    {AppSourceKind::flatpakSystem, "flatpakSystem"},
    {AppSourceKind::snap, "snap"},
    {AppSourceKind::appImage, "appImage"},
    {AppSourceKind::package, "package"},
    {AppSourceKind::basePackage, "basePackage"},
    {AppSourceKind::manual, "manual"},
});

// The facts of a signature. Linux applications carry none that we can check, so only `developer`
// is ever filled (from a Flatpak app's metadata, or the publisher snapd names for a snap).
struct AppSignature {
    std::optional<std::string> developer;
    std::optional<std::string> teamID;
    std::vector<std::string> appGroups;

    static AppSignature none() { return {}; }
    friend bool operator==(const AppSignature&, const AppSignature&) = default;
};

// One installed application. Its identity is `path`: the deploy folder of a Flatpak app, the file
// of an AppImage, the desktop file of a package or a hand-installed program.
struct InstalledApp {
    enum class Source { applications, user, system, dropped };

    std::string path;
    std::string name;
    std::optional<std::string> version;
    // The Flatpak ID, the snap name or the desktop-file ID; none for an AppImage.
    std::optional<std::string> bundleID;
    std::vector<std::string> embeddedBundleIDs;
    Source source = Source::applications;
    AppSignature signature;
    std::optional<std::chrono::sys_seconds> lastUsed;
    std::optional<std::string> vendorUninstaller;
    AppSourceKind kind = AppSourceKind::manual;
    // A Flatpak app's "app/<id>/<arch>/<branch>"; empty otherwise.
    std::string ref;
    // A Flatpak app's installation as Flatpak's list names it ("user", "system", "system (<name>)").
    std::string flatpakInstallation;
    // The desktop entry's Icon value: a theme name or an absolute file.
    std::string icon;
    // The desktop-file ID without ".desktop", when an entry describes the app.
    std::optional<std::string> desktopID;
    // An AppImage's: the IDs of the user's other entries that start it.
    std::vector<std::string> otherDesktopIDs;
    // The file name of the program the entry starts, when it is no launcher or interpreter.
    std::optional<std::string> execName;
    // That program's file, links resolved: what a running process of a package, of a program
    // installed by hand or of an AppImage (its own file) shows as its own.
    std::optional<std::string> program;
    // The AppImage's desktop-integration ID: MD5 of its file URI, in lowercase hexadecimal, of its
    // path as an integrator most likely wrote it (as the user's entry names it, else through the
    // home as the user names it).
    std::optional<std::string> integrationID;
    // The same of the other ways its path is written (where it lies, as found), each once: an
    // integrator hashes the path it was given.
    std::vector<std::string> otherIntegrationIDs;
    // What the authority says the bundle takes, when the path alone cannot tell (a Flatpak app's
    // files are shared with its repository; a package's files are spread over the system).
    std::optional<std::int64_t> bundleBytes;

    friend bool operator==(const InstalledApp&, const InstalledApp&) = default;
};

template <>
inline constexpr auto enumNames<InstalledApp::Source> = nameTable<InstalledApp::Source>({
    {InstalledApp::Source::applications, "applications"},
    {InstalledApp::Source::user, "user"},
    {InstalledApp::Source::system, "system"},
    {InstalledApp::Source::dropped, "dropped"},
});

} // namespace kelvarin

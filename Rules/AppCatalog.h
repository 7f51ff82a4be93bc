#pragma once

#include "Rules/AppUsage.h"
#include "Rules/FlatpakFacts.h"
#include "Rules/InstalledApp.h"
#include "Rules/SnapFacts.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The installed applications of this system. The tools that install applications decide what is
// installed (Flatpak's list, dpkg's database, the AppImage files themselves); desktop entries only
// describe what those name, and name the programs installed by hand. Reads the disk afresh on every
// discovery; callable from any thread.
struct AppCatalog {
    struct Places {
        std::string home;      // where it lies, links resolved
        std::string namedHome; // as the user names it ($HOME), which may run through a link
        std::string dataHome;  // $XDG_DATA_HOME
        std::vector<std::string> dataDirectories; // $XDG_DATA_DIRS
        std::string flatpakUserInstallation;      // $FLATPAK_USER_DIR, else <dataHome>/flatpak
        // The system installations known without asking Flatpak: $FLATPAK_SYSTEM_DIR (else
        // /var/lib/flatpak) and those installations.d names. Their exported entries are Flatpak's
        // to describe, wherever they appear.
        std::vector<std::string> flatpakInstallations;
        std::string dpkgAdmin = "/var/lib/dpkg";
        std::string snapDesktop = "/var/lib/snapd/desktop";
        // Where snapd mounts each snap, and where it keeps each revision's file.
        std::string snapRoot = "/snap";
        std::string snapFiles = "/var/lib/snapd/snaps";
        // Where AppImages are kept: ~/Applications, ~/AppImages, ~/.local/bin.
        std::vector<std::string> appImageFolders;
        // Folders a program name without "/" is looked for in, in order.
        std::vector<std::string> searchPath;
        // Where programs installed by hand live besides the home folder: /opt and /usr/local.
        std::vector<std::string> handInstalledFolders;

        // This process's places from its environment.
        static Places fromEnvironment();
        friend bool operator==(const Places&, const Places&) = default;
    };

    // What Flatpak answered: its apps and the installations other than the user's.
    struct FlatpakAnswer {
        std::vector<FlatpakRow> rows;
        std::vector<std::string> systemInstallations;
    };

    Places places;
    // None when Flatpak is missing, failed or has no installation: then no Flatpak app is listed,
    // never "none installed".
    std::function<std::optional<FlatpakAnswer>()> flatpak;
    // snapd's list of installed snaps; none when snapd is missing or gives no answer: then no snap
    // is listed, and its entries are not taken for programs installed by hand either.
    std::function<std::optional<std::vector<SnapRow>>()> snaps;
    // When the desktop last saw each application; empty when nothing records it.
    std::function<AppUsage()> usage;

    // Every application, each path once, in name order.
    std::vector<InstalledApp> discover() const;
    // One AppImage file brought in by hand, listed where it lies (links resolved); none when the
    // file is no AppImage.
    std::optional<InstalledApp> readApp(const std::string& path, InstalledApp::Source source) const;

    // Whether the file (links followed) is an ELF file carrying the AppImage type 1 or 2 mark.
    static bool isAppImage(const std::string& path);
    // The desktop-integration ID of an AppImage at `path`: the MD5 of its file URI, lowercase
    // hexadecimal.
    static std::string integrationID(std::string_view path);
    // The application order: name order, stable.
    static void sortByName(std::vector<InstalledApp>& apps);
};

} // namespace kelvarin

#pragma once

#include "Integrations/CommandRunning.h"
#include "Integrations/ToolEnvironment.h"
#include "Integrations/ToolLocator.h"
#include "Rules/AppCatalog.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// Where Flatpak keeps its installations.
struct FlatpakPlaces {
    std::string userInstallation;                        // $FLATPAK_USER_DIR, else <data home>/flatpak
    std::string systemInstallation = "/var/lib/flatpak"; // $FLATPAK_SYSTEM_DIR
    std::string installationsConfig = "/etc/flatpak/installations.d"; // in $FLATPAK_CONFIG_DIR
    // The variables the tool must see to find the same installations we look at.
    std::map<std::string, std::string> variables;

    static FlatpakPlaces fromEnvironment();
    // Whether any installation folder exists: the user's, the default system one, or an extra one
    // configured in installations.d. Without one Flatpak is not asked at all.
    bool anyInstallationExists() const;
    // Whether the user's installation exists. Flatpak asked about one that does not makes it, a
    // repository in the home folder, so it is asked only once the user has one.
    bool userInstallationExists() const;
    // The extra installations configured in installations.d, in the order of their files' names.
    std::vector<FlatpakInstallation> configuredInstallations() const;
    friend bool operator==(const FlatpakPlaces&, const FlatpakPlaces&) = default;
};

// Asks the flatpak tool which apps are installed. Any failure is no answer, never an empty list:
// one unreadable installation makes the whole list fail.
struct FlatpakReader {
    std::shared_ptr<CommandRunning> runner;
    ToolLocator locator;
    std::string home;
    ToolWorkArea workArea;
    FlatpakPlaces places;
    CommandRunning::Duration timeout = std::chrono::seconds(20);

    // The installations other than the user's and the apps of all; none with the reason logged.
    // Without a user installation only the system ones are listed, each by name.
    std::optional<AppCatalog::FlatpakAnswer> read() const;
    // What one listed app takes as Flatpak counts it (`flatpak info --show-size`, one run, asked of
    // the app's own installation by its full ref): its deploy folder shares files with the
    // repository, so walking it says nothing. None without an answer.
    std::optional<std::int64_t> installedBytes(const FlatpakRow& row) const;
    // The reader of this process: its home, the shared work area, its environment's places.
    static std::optional<FlatpakReader> standard(std::shared_ptr<CommandRunning> runner);
};

// Asks snapd's `snap list` which snaps are installed, when snaps are mounted under `snapRoot`. Any
// failure is no answer, never an empty list.
struct SnapReader {
    std::shared_ptr<CommandRunning> runner;
    ToolLocator locator;
    std::string home;
    ToolWorkArea workArea;
    std::string snapRoot = "/snap";
    CommandRunning::Duration timeout = std::chrono::seconds(20);

    std::optional<std::vector<SnapRow>> read() const;
};

// The default catalog: this process's places, Flatpak through `reader`, snapd's list through the
// same runner and locator (none: neither Flatpak nor snap rows), and GNOME Shell's usage record
// and KDE's activity database for last-used dates.
AppCatalog defaultAppCatalog(std::optional<FlatpakReader> reader);
// The same over the given places.
AppCatalog defaultAppCatalog(std::optional<FlatpakReader> reader, AppCatalog::Places places);

} // namespace kelvarin

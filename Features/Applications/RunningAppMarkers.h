#pragma once

#include "Cleanup/Revalidation.h"
#include "Rules/InstalledApp.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kelvarin {

// What this user's running processes say of the applications they belong to: the ID of each
// Flatpak sandbox (its ".flatpak-info" name), the snap of each program under "/snap/<name>/", and
// each program's own file and AppImage ("APPIMAGE=" in its environment, as given; with links
// resolved too when it may name one of the `listed` AppImages through a link, which never waits on
// a mount no listed AppImage lies in). `procRoot` is "/proc".
std::set<std::string> runningAppMarkers(const std::string& procRoot = "/proc",
                                        const std::vector<InstalledApp>& listed = {});

// The IDs of the package apps whose package owns one of the running programs among `markers`: an
// app's desktop file and the program are asked of dpkg's lists in `dpkgAdmin` in one pass.
std::set<std::string> packageAppMarkers(const std::set<std::string>& markers,
                                        const std::vector<InstalledApp>& apps, const std::string& dpkgAdmin);

// The running applications the check right before a move compares with each item's guards
// (`UninstallPlan::guards`), and the Applications list with each app's: each app of `apps` that
// runs by its guard, named as the list names it (an AppImage by its file, a package's app when it
// is among `packageApps` (packageAppMarkers), a program installed by hand by its file), and every
// marker on its own: each Flatpak sandbox and snap by its name, each program and AppImage file by
// its path, so a guard that names a file holds without the list. In guard order.
std::vector<RunningApplication> runningAppGuards(const std::set<std::string>& markers,
                                                 const std::set<std::string>& packageApps,
                                                 const std::vector<InstalledApp>& apps);

// The running set of the Review store's checks, read from `procRoot` over the last applications
// the catalog listed. The package apps of the running programs are asked of dpkg only when the
// running programs, the apps or dpkg's database changed. Callable from any thread.
class RunningAppGuards {
public:
    RunningAppGuards(std::string procRoot, std::string dpkgAdmin);
    void remember(std::vector<InstalledApp> apps);
    bool knowsApps() const;
    std::vector<RunningApplication> read();

private:
    using Stamp = std::array<std::int64_t, 5>;
    const std::string procRoot_;
    const std::string dpkgAdmin_;
    mutable std::mutex mutex_;
    std::optional<std::vector<InstalledApp>> apps_;
    std::optional<Stamp> stamp_;
    std::set<std::string> markers_;
    bool answered_ = false;
    std::set<std::string> packageApps_;
};

} // namespace kelvarin

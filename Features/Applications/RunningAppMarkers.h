#pragma once

#include "Rules/InstalledApp.h"

#include <set>
#include <string>
#include <vector>

namespace kelvarin {

// What this user's running processes say of the applications they belong to: the ID of each
// Flatpak sandbox (its ".flatpak-info" name), the snap of each program under "/snap/<name>/", and
// each program's own file and AppImage ("APPIMAGE=" in its environment). `procRoot` is "/proc".
std::set<std::string> runningAppMarkers(const std::string& procRoot = "/proc");

// The IDs of the package apps whose package owns one of the running programs among `markers`: an
// app's desktop file and the program are asked of dpkg's lists in `dpkgAdmin` in one pass.
std::set<std::string> packageAppMarkers(const std::set<std::string>& markers,
                                        const std::vector<InstalledApp>& apps, const std::string& dpkgAdmin);

} // namespace kelvarin

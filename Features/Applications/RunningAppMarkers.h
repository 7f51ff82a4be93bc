#pragma once

#include <set>
#include <string>

namespace kelvarin {

// What this user's running processes say of the applications they belong to: the ID of each
// Flatpak sandbox (its ".flatpak-info" name), the snap of each program under "/snap/<name>/", and
// each program's own file and AppImage ("APPIMAGE=" in its environment). `procRoot` is "/proc".
std::set<std::string> runningAppMarkers(const std::string& procRoot = "/proc");

} // namespace kelvarin

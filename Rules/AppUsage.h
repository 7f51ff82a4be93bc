#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kelvarin {

// When the desktop last saw each application, by desktop-file ID ("org.gnome.TextEditor.desktop").
using AppUsage = std::unordered_map<std::string, std::chrono::sys_seconds>;

namespace AppUsageRecords {

// GNOME Shell's $XDG_DATA_HOME/gnome-shell/application_state: <application id="…" last-seen="…"/>
// in one or more contexts, "last-seen" in Unix seconds; the latest time of an ID wins. Entries
// without a whole positive time are left out.
AppUsage parseGnomeApplicationState(std::string_view xml);

} // namespace AppUsageRecords

} // namespace kelvarin

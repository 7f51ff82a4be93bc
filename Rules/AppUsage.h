#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kelvarin {

// When the desktop last saw each application, by desktop-file ID ("org.gnome.TextEditor.desktop").
using AppUsage = std::unordered_map<std::string, std::chrono::sys_seconds>;

namespace AppUsageRecords {

// GNOME Shell's $XDG_DATA_HOME/gnome-shell/application_state: <application id="…" last-seen="…"/>
// in one or more contexts, "last-seen" in Unix seconds; the latest time of an ID wins. Entries
// without a whole positive time are left out.
AppUsage parseGnomeApplicationState(std::string_view xml);

// KDE's activity manager's resources with their last use in Unix seconds: "applications:<desktop-
// file ID>" (the ID with or without ".desktop"); the latest time of an ID wins. Other resources,
// empty IDs, IDs with a "/" and times that are not positive are left out.
AppUsage fromKdeResources(const std::vector<std::pair<std::string, std::int64_t>>& resources);

// Both records in one: the later time of an ID wins.
void merge(AppUsage& into, const AppUsage& more);

} // namespace AppUsageRecords

} // namespace kelvarin

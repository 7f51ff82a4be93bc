#pragma once

#include "Rules/FootprintRule.h"
#include "Rules/LinuxPlaces.h"

#include <string_view>
#include <vector>

namespace kelvarin {

// The rule of a user Flatpak app itself, which Flatpak removes by its ref.
inline constexpr std::string_view flatpakAppRuleID = "footprint.linux.flatpak-app";

// The rule of an AppImage's own file, and the evidence its item shows when the file stays where it
// is: the rule's own evidence promises the Trash.
inline constexpr std::string_view appImageRuleID = "footprint.linux.appimage";
inline constexpr std::string_view appImageStaysEvidence =
    "The app itself, one file. It stays where it is: remove it by hand.";

// Whether a rule finds what was made for an AppImage to start it: the integrator's menu entry, icons
// and file types, and the user's own menu entry.
bool madeForAppImage(std::string_view ruleID);

// The footprint rules of Linux applications, in table order, their folders in the XDG base folders
// `bases` gives. Each names the kinds of application it applies to. Rule set builders append them
// to the Mac rules, which apply to no Linux application.
std::vector<FootprintRule> linuxFootprintRules(const XdgBases& bases);

// Entry names of the XDG base folders that belong to the desktop, to several programs or to no
// program at all: never an application's data, whatever its name.
bool isSharedDataName(std::string_view name);

} // namespace kelvarin

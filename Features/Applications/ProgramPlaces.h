#pragma once

#include "Rules/InstalledApp.h"

#include <map>
#include <string>
#include <vector>

namespace kelvarin {

// Where a package's or a hand-installed app's program lives: its desktop file says only what to
// start. The program found on the search path, else the package that owns the entry.
struct ProgramPlace {
    std::string program; // absolute path of the program file; empty when not found
    std::string package; // the dpkg package owning the desktop file; empty when none
    friend bool operator==(const ProgramPlace&, const ProgramPlace&) = default;
};

// The places of the package, base-package and hand-installed apps among `apps`, by app path: a
// hand-installed app's own program file, else each app's program looked up in `searchPath`
// (":"-separated folders) as a regular executable file,
// and for those not found there, the owner of its desktop file in dpkg's lists under `dpkgAdmin`
// (read once). Apps with neither are left out. Reads the disk: off the main thread.
std::map<std::string, ProgramPlace> programPlaces(const std::vector<InstalledApp>& apps,
                                                  const std::string& searchPath,
                                                  const std::string& dpkgAdmin);

// The search path of this process, or the usual system folders without one.
std::string programSearchPath();

} // namespace kelvarin

#pragma once

#include "Features/Overview/SystemDataReport.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// What a scan of the startup disk cannot see: its swap files and local snapshots. Slow (a file
// read and an outside program with a 3 s limit); never on the main thread. For a root other than
// "/" only `used` is filled in. `joined` are the mounts the startup scan enters.
SystemDataReport::Outside measureOutside(std::int64_t used, const std::string& rootPath,
                                         const std::vector<std::string>& joined,
                                         std::string_view swapsPath = "/proc/swaps");

} // namespace kelvarin

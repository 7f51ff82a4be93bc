#pragma once

#include "Integrations/CommandRunning.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// Local Time Machine snapshots of a volume, as "/usr/bin/tmutil listlocalsnapshots" lists them.
// Linux has no such utility: the run cannot start and both answers are absent (unknown).
namespace LocalSnapshots {

using Date = std::chrono::system_clock::time_point;

std::optional<std::size_t> count(const std::string& volume, CommandRunning& runner,
                                 CommandRunning::Duration timeout);
// Oldest first; names whose date part cannot be read are absent entries at the end.
std::optional<std::vector<std::optional<Date>>> dates(const std::string& volume, CommandRunning& runner,
                                                      CommandRunning::Duration timeout);

} // namespace LocalSnapshots

} // namespace kelvarin

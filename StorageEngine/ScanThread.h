#pragma once

#include "StorageEngine/ScanConfiguration.h"

#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace kelvarin {

// Starts a named engine thread at the scan priority: userInitiated runs at the normal nice
// level, utility at a lower one. The full name goes to the log; the kernel keeps 15 bytes.
std::jthread startThread(std::string name, ScanConfiguration::Priority priority, std::function<void()> body);

// The name as the kernel keeps it: at most 15 bytes, the "StorageEngine." prefix shortened to
// "SE." when the whole name does not fit, so worker numbers stay visible ("SE.scan.12").
std::string platformThreadName(std::string_view name);

} // namespace kelvarin

#pragma once

#include "Cleanup/Revalidation.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kelvarin {

// The running applications: the user's processes whose executable lies inside an application bundle
// of the application folders; other processes are skipped. Each bundle once, in process order.
std::vector<RunningApplication> runningApplications();
std::vector<RunningApplication> runningApplications(const std::filesystem::path& processTable,
                                                    const std::vector<std::string>& applicationFolders);

} // namespace kelvarin

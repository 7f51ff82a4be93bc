/*
 * Measures the swap and snapshot figures for a scan rooted at "/"; the snapshot count runs on a
 * thread of its own while the swap table is read, so the wait is close to the longer of the two,
 * not their sum.
 */
#include "Features/Overview/OutsideMeasure.h"

#include "Integrations/LocalSnapshots.h"
#include "Integrations/ProcessCommandRunner.h"
#include "StorageEngine/SystemVolumeUsage.h"

#include <chrono>
#include <future>

namespace kelvarin {

SystemDataReport::Outside measureOutside(std::int64_t used, const std::string& rootPath,
                                         const std::vector<std::string>& joined, std::string_view swapsPath) {
    SystemDataReport::Outside outside{.used = used};
    if (rootPath != "/")
        return outside;
    auto snapshots = std::async(std::launch::async, [] {
        ProcessCommandRunner runner;
        return LocalSnapshots::count("/", runner, std::chrono::seconds(3));
    });
    if (const auto usage = SystemVolumeUsage::readSwaps(swapsPath, rootPath, joined)) {
        outside.swapAndSleepImage = usage->total();
        outside.swapCountedByScan = usage->countedByScanBytes;
    }
    // Waits for the count; without a value snapshotCount keeps its default.
    if (const auto count = snapshots.get())
        outside.snapshotCount = static_cast<std::int64_t>(*count);
    return outside;
}

} // namespace kelvarin

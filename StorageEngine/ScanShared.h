#pragma once

#include "StorageEngine/CancelFlag.h"
#include "StorageEngine/DirectoryJob.h"
#include "StorageEngine/HardLinkRegistry.h"
#include "StorageEngine/PreviewRecorder.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/ScanHooks.h"
#include "StorageEngine/WorkQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace kelvarin {

// The state one scan shares between its coordinator, workers, progress reports and
// cancellation. Flags and counters are relaxed atomics: the counters are statistics, and the
// final figures are read after every worker has been joined.
struct ScanShared {
    static constexpr std::int64_t previewDepth = 2;

    ScanShared(ScanConfiguration configuration_, ScanHooks hooks_)
        : configuration(std::move(configuration_)), hooks(hooks_), queue(configuration.concurrency()),
          preview(previewDepth, hooks.effectivePreviewCapacity()) {}

    // Folders kept open for their subfolders' jobs. Past the budget a job opens its folder by path
    // instead, so a wide and deep tree cannot exhaust the process's descriptors.
    static constexpr std::int64_t heldFolderBudget = 256;
    std::atomic<std::int64_t> heldFolders{0};

    ScanConfiguration configuration;
    ScanHooks hooks;
    WorkQueue<DirectoryJob> queue;
    CancelFlag cancelFlag;
    alignas(64) std::atomic<std::int64_t> files{0};
    std::atomic<std::int64_t> directories{0};
    std::atomic<std::int64_t> allocatedBytes{0};
    HardLinkRegistry hardLinks;
    PreviewRecorder preview;

    // Shares an open folder with its subfolders' jobs, or gives none when the budget is spent.
    std::shared_ptr<const UniqueFd> holdFolder(UniqueFd folder) {
        if (heldFolders.fetch_add(1, std::memory_order_relaxed) >= heldFolderBudget) {
            heldFolders.fetch_sub(1, std::memory_order_relaxed);
            return {};
        }
        return std::shared_ptr<const UniqueFd>(new UniqueFd(std::move(folder)), [this](const UniqueFd* held) {
            delete held;
            heldFolders.fetch_sub(1, std::memory_order_relaxed);
        });
    }

    bool cancelled() const { return cancelFlag.isSet(); }
    // Also wakes every worker waiting for a job, so a stop is seen at once.
    void cancel() {
        cancelFlag.set();
        queue.requestStop();
    }
};

} // namespace kelvarin

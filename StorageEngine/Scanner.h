#pragma once

#include "FileSystemPrimitives/DirectoryReading.h"
#include "StorageEngine/HardLinkIndex.h"
#include "StorageEngine/InaccessibleItem.h"
#include "StorageEngine/MonotonicClock.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/ScanHooks.h"
#include "StorageEngine/ScanProgress.h"
#include "StorageEngine/ScanResult.h"
#include "StorageEngine/ScanTree.h"

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

struct ScanShared;

// Measures a whole volume or folder on a coordinator thread ("StorageEngine.scan") and
// `concurrency` workers ("StorageEngine.scan.N"). Never fails: what could not be read is in the
// result's `inaccessible` and node flags, and a stop request gives a partial result.
class Scanner final {
public:
    using Progress = std::function<void(const ScanProgress&)>;
    using ReaderFactory = std::function<std::unique_ptr<DirectoryReading>()>;

    // What the coordinator hands back.
    struct Run {
        ScanTree tree;
        std::vector<InaccessibleItem> inaccessible;
        std::vector<std::string> mountPoints;
        HardLinkIndex hardLinks;
        bool wasInterrupted = false;
    };

    Scanner() = default;
    explicit Scanner(ScanHooks hooks_) : hooks(hooks_) {}
    // Tests list through a scripted reader and time with a clock they move; the program always
    // uses the bulk reader and the system clock.
    Scanner(ScanHooks hooks_, ReaderFactory readers, MonotonicClock& clock = MonotonicClock::system())
        : hooks(hooks_), readers_(std::move(readers)), clock_(&clock) {}

    ScanHooks hooks;

    // Blocks the calling thread, which delivers `progress` about every progressInterval and once
    // more with the final counters just before returning; calls never overlap.
    ScanResult scan(const ScanConfiguration& configuration, const Progress& progress = {},
                    std::stop_token stop = {}) const;

    // The item's own modification time in whole seconds (a link is not followed), 0 when unreadable.
    static std::int64_t modificationSeconds(std::string_view path);

    static std::unique_ptr<DirectoryReading> makeBulkReader();

private:
    Run run(ScanShared& shared) const;

    ReaderFactory readers_;
    MonotonicClock* clock_ = &MonotonicClock::system();
};

} // namespace kelvarin

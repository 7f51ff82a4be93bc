#pragma once

#include "StorageEngine/CancelFlag.h"

#include <atomic>
#include <cstdint>

namespace kelvarin {

// Shared by an update's driver, its tree updater, its workers and its progress reporting. Every
// access is relaxed: the flag and the counters publish no other data.
struct UpdateSignals {
    CancelFlag cancelFlag;
    std::atomic<std::int64_t> foldersListed{0};
    std::atomic<std::int64_t> foldersProbed{0};
    std::atomic<std::int64_t> nodesAdded{0};

    bool cancelled() const { return cancelFlag.isSet(); }
    void cancel() { cancelFlag.set(); }
};

} // namespace kelvarin

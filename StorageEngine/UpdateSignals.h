#pragma once

#include <atomic>
#include <cstdint>

namespace kelvarin {

// Shared by an update's driver, its tree updater, its workers and its progress reporting. Every
// access is relaxed: the flag and the counters publish no other data.
struct UpdateSignals {
    std::atomic<bool> isCancelled{false};
    std::atomic<std::int64_t> foldersListed{0};
    std::atomic<std::int64_t> foldersProbed{0};
    std::atomic<std::int64_t> nodesAdded{0};
    // 0: no effect; otherwise the update cancels itself once this many folders were listed.
    std::int64_t cancelAfterListings = 0;

    explicit UpdateSignals(std::int64_t cancelAfter = 0) : cancelAfterListings(cancelAfter) {}

    bool cancelled() const { return isCancelled.load(std::memory_order_relaxed); }
    void cancel() { isCancelled.store(true, std::memory_order_relaxed); }
};

} // namespace kelvarin

#pragma once

#include <atomic>

namespace kelvarin {

// The cancellation of one scan or update: set by the caller's stop, read by every worker between
// batches. Every access is relaxed: the flag publishes no other data.
class CancelFlag final {
public:
    bool isSet() const { return set_.load(std::memory_order_relaxed); }
    void set() { set_.store(true, std::memory_order_relaxed); }

private:
    std::atomic<bool> set_{false};
};

} // namespace kelvarin

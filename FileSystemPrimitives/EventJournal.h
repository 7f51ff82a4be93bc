#pragma once

#include "FileSystemPrimitives/EventFlags.h"
#include "FileSystemPrimitives/RawEvent.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The event history of this process: every event the watches saw, numbered by one process-wide
// counter, and the regions that were watched without a gap ("coverage"). Linux keeps no history of
// its own, so a replay can only be served for a region some watch has covered since the saved id.
class EventJournal final {
public:
    static constexpr std::size_t defaultCapacity = 262144;

    explicit EventJournal(std::size_t capacity = defaultCapacity);
    EventJournal(const EventJournal&) = delete;
    EventJournal& operator=(const EventJournal&) = delete;

    // The one journal the event streams of this process feed.
    static EventJournal& shared();

    std::uint64_t currentID() const { return counter_.load(std::memory_order_acquire); }
    // A new, larger id.
    std::uint64_t nextID() { return counter_.fetch_add(1, std::memory_order_acq_rel) + 1; }

    void record(dev_t device, std::string path, EventFlags flags, std::uint64_t id);

    // Starts watching a region without gaps; the region counts from a fresh id, so a mark taken
    // before this instant is never served from it. Returns the coverage key.
    std::uint64_t beginCoverage(dev_t device, std::string path);
    void endCoverage(std::uint64_t key);
    // Events of the region up to `id` may be missing (the kernel queue overflowed).
    void noteLoss(std::uint64_t key, std::uint64_t id);
    // Part of the region is not watched at all (no watches left): it never serves a replay again.
    void noteBlind(std::uint64_t key);
    std::optional<std::uint64_t> coverageStart(std::uint64_t key) const;

    // The recorded events of the region (device, path) with ids in (since, upTo], in id order; none
    // when no gap-free coverage of the whole region reaches back to `since`, or the journal has
    // already let go of events after it.
    std::optional<std::vector<RawEvent>> history(dev_t device, std::string_view path, std::uint64_t since,
                                                 std::uint64_t upTo) const;

    // The recorded events below (device, path) with ids in (since, upTo], whatever watched them;
    // none when the journal has already let go of events after `since`.
    std::optional<std::vector<RawEvent>> recorded(dev_t device, std::string_view path, std::uint64_t since,
                                                  std::uint64_t upTo) const;

    // The highest recorded id on the device before `date`; 0 when none.
    std::uint64_t lastEventID(dev_t device, std::chrono::system_clock::time_point date) const;

private:
    struct Entry {
        dev_t device;
        std::string path;
        EventFlags flags;
        std::uint64_t id;
        std::chrono::system_clock::time_point time;
    };
    struct Coverage {
        std::uint64_t key;
        dev_t device;
        std::string path;
        std::uint64_t start;
        std::optional<std::uint64_t> lastLoss;
        bool blind = false;
    };

    std::optional<std::vector<RawEvent>> recordedLocked(dev_t device, std::string_view path,
                                                        std::uint64_t since, std::uint64_t upTo) const;

    const std::size_t capacity_;
    std::atomic<std::uint64_t> counter_{0};
    mutable std::mutex mutex_;
    std::deque<Entry> entries_;
    std::uint64_t evictedThrough_ = 0;
    std::vector<Coverage> coverages_;
    std::uint64_t nextKey_ = 1;
};

} // namespace kelvarin

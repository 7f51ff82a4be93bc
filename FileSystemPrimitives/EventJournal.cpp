/*
 * Keeps recent events in a bounded deque and answers replays from it, refusing when events may be
 * missing. Evictions are remembered in evictedThrough_, while each coverage carries its start,
 * last loss and blind flag. A watcher begins a coverage, reports trouble against its key and ends
 * it. The history call checks both coverage and eviction, recorded checks eviction alone. One
 * mutex guards entries and coverages; the id counter is atomic and needs no lock.
 */
#include "FileSystemPrimitives/EventJournal.h"

#include "FileSystemPrimitives/PathComponents.h"

#include <algorithm>
#include <utility>

namespace kelvarin {

// With a capacity of 0 the eviction loop in record would call front() on an empty deque.
EventJournal::EventJournal(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

EventJournal& EventJournal::shared() {
    static EventJournal journal;
    return journal;
}

void EventJournal::record(dev_t device, std::string path, EventFlags flags, std::uint64_t id) {
    std::lock_guard lock(mutex_);
    while (entries_.size() >= capacity_) {
        // Ids are assigned before this lock is taken, so they may arrive out of order; max keeps
        // the highest id let go.
        evictedThrough_ = std::max(evictedThrough_, entries_.front().id);
        entries_.pop_front();
    }
    entries_.push_back(Entry{device, std::move(path), flags, id, std::chrono::system_clock::now()});
}

std::uint64_t EventJournal::beginCoverage(dev_t device, std::string path) {
    // With the counter at 41 the region starts at 42, so a replay since 41 is refused and one
    // since 42 can be served.
    const std::uint64_t start = nextID();
    std::lock_guard lock(mutex_);
    const std::uint64_t key = nextKey_++;
    coverages_.push_back(Coverage{key, device, std::move(path), start, std::nullopt, false});
    return key;
}

void EventJournal::endCoverage(std::uint64_t key) {
    std::lock_guard lock(mutex_);
    std::erase_if(coverages_, [&](const Coverage& c) { return c.key == key; });
}

void EventJournal::noteLoss(std::uint64_t key, std::uint64_t id) {
    std::lock_guard lock(mutex_);
    for (auto& c : coverages_)
        if (c.key == key)
            c.lastLoss = std::max(c.lastLoss.value_or(0), id);
}

void EventJournal::noteBlind(std::uint64_t key) {
    std::lock_guard lock(mutex_);
    for (auto& c : coverages_)
        if (c.key == key)
            c.blind = true;
}

std::optional<std::uint64_t> EventJournal::coverageStart(std::uint64_t key) const {
    std::lock_guard lock(mutex_);
    for (const auto& c : coverages_)
        if (c.key == key)
            return c.start;
    return std::nullopt;
}

std::optional<std::vector<RawEvent>> EventJournal::history(dev_t device, std::string_view path,
                                                           std::uint64_t since, std::uint64_t upTo) const {
    std::lock_guard lock(mutex_);
    // One coverage must meet all the conditions by itself; two partial ones do not add up. With
    // start 42 and a last loss at 50, a replay since 45 is refused and one since 50 is served.
    const bool covered = std::ranges::any_of(coverages_, [&](const Coverage& c) {
        return c.device == device && pathLiesWithin(path, c.path) && c.start <= since && !c.blind &&
               (!c.lastLoss || *c.lastLoss <= since);
    });
    if (!covered)
        return std::nullopt;
    return recordedLocked(device, path, since, upTo);
}

std::optional<std::vector<RawEvent>> EventJournal::recorded(dev_t device, std::string_view path,
                                                            std::uint64_t since, std::uint64_t upTo) const {
    std::lock_guard lock(mutex_);
    return recordedLocked(device, path, since, upTo);
}

std::optional<std::vector<RawEvent>> EventJournal::recordedLocked(dev_t device, std::string_view path,
                                                                  std::uint64_t since,
                                                                  std::uint64_t upTo) const {
    // Evictions are not tracked per device, so one on another device also refuses the answer. With
    // evictedThrough_ at 100, since 99 gets none and since 100 is answered.
    if (evictedThrough_ > since)
        return std::nullopt;
    std::vector<RawEvent> events;
    for (const auto& e : entries_) {
        if (e.id <= since || e.id > upTo || e.device != device)
            continue;
        if (!pathLiesWithin(e.path, path))
            continue;
        events.push_back(RawEvent{e.path, e.flags, e.id});
    }
    return events;
}

std::uint64_t EventJournal::lastEventID(dev_t device, std::chrono::system_clock::time_point date) const {
    std::lock_guard lock(mutex_);
    std::uint64_t last = 0;
    // Scans all entries instead of stopping at the first late one, because the system clock can be
    // set back and times need not rise with position.
    for (const auto& e : entries_)
        if (e.device == device && e.time < date)
            last = std::max(last, e.id);
    return last;
}

} // namespace kelvarin

#pragma once

#include "CrashReports/CrashReport.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kelvarin {

// Where the pending list is kept: one stored JSON text under "crashReports.pending".
class CrashPendingStore {
public:
    virtual ~CrashPendingStore() = default;
    virtual std::optional<std::string> readPending() const = 0;
    virtual void writePending(const std::string& json) = 0;
    virtual void removePending() = 0;
};

// The reports waiting for the user's consent or for delivery: at most 10, each for 7 days.
class CrashQueue final {
public:
    using Clock = CrashReport::Clock;
    static constexpr std::size_t capacity = 10;
    static constexpr std::chrono::seconds lifetime{604800};

    explicit CrashQueue(CrashPendingStore& store) : store_(store) {}

    // The reports younger than 7 days (or dated in the future), in stored order. An element that
    // cannot be read is logged and left out; the others stay. Nothing is written here.
    std::vector<CrashReport> load(Clock::time_point now) const;
    // Replaces a report of the same id and appends; keeps the 10 newest.
    void add(const CrashReport& report, Clock::time_point now);
    // An empty list removes the key.
    void save(const std::vector<CrashReport>& reports);
    void remove(const std::set<std::string>& ids, Clock::time_point now);
    void clear();
    bool contains(const std::string& id, Clock::time_point now) const;

private:
    CrashPendingStore& store_;
};

} // namespace kelvarin

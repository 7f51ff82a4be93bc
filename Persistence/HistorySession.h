/*
 * Describes one cleanup run with its times, counts and byte totals, and declares its conversions
 * from a database row and to and from JSON. A session starts with zero totals; finishing it
 * computes them from its items.
 */
#pragma once

#include "FileSystemPrimitives/JsonDecodeError.h"
#include "FileSystemPrimitives/Uuid.h"
#include "Persistence/DatabaseError.h"
#include "Persistence/SessionCounts.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace kelvarin {

class DatabaseRow;

// One cleanup run as stored in `sessions`. Dates are seconds since 2001-01-01 00:00:00 UTC.
struct HistorySession {
    Uuid id;
    std::string source;
    double startedAt = 0;
    // Empty until the session is finished. New items are refused once it is set.
    std::optional<double> finishedAt;
    bool interrupted = false;
    // Companion items are left out of these counts, yet the bytes of a trashed companion are part
    // of `trashedBytes`.
    SessionCounts counts;
    std::int64_t trashedBytes = 0;
    // Summed from the items a tool cleaned, taking an unknown amount as 0.
    std::int64_t freedBytes = 0;

    static std::expected<HistorySession, DatabaseError> fromRow(const DatabaseRow& row);

    nlohmann::json toJson() const;
    static std::expected<HistorySession, JsonDecodeError> fromJson(const nlohmann::json& json);

    friend bool operator==(const HistorySession&, const HistorySession&) = default;
};

} // namespace kelvarin

template <> struct std::hash<kelvarin::HistorySession> {
    std::size_t operator()(const kelvarin::HistorySession& session) const noexcept;
};

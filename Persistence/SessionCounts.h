#pragma once

#include "FileSystemPrimitives/JsonDecodeError.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>

namespace kelvarin {

// The item counts of a finished session; companions are not counted. All 0 until it is finished.
struct SessionCounts {
    std::int64_t total = 0;
    std::int64_t trashed = 0;
    std::int64_t failed = 0;
    std::int64_t skipped = 0;
    std::int64_t needsReview = 0;
    std::int64_t unknown = 0;
    std::int64_t cleanedByTool = 0;

    static constexpr SessionCounts zero() { return {}; }

    nlohmann::json toJson() const;
    static std::expected<SessionCounts, JsonDecodeError> fromJson(const nlohmann::json& json);

    friend bool operator==(const SessionCounts&, const SessionCounts&) = default;
};

} // namespace kelvarin

template <> struct std::hash<kelvarin::SessionCounts> {
    std::size_t operator()(const kelvarin::SessionCounts& counts) const noexcept;
};

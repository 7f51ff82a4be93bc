#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The user's rule for when a project counts as no longer worked on.
struct InactivityPolicy {
    using Date = std::chrono::system_clock::time_point;

    std::int64_t days = 90;
    std::map<std::string, Date> keepActive; // project path -> active until
    std::vector<std::string> ignored;       // projects never judged

    // Days below 1 become 1; keep-active entries not later than `asOf` are dropped.
    static InactivityPolicy make(Date asOf, std::int64_t days, std::map<std::string, Date> keepActive,
                                 std::vector<std::string> ignored);

    // The path is an ignored project or lies inside one.
    bool isIgnored(std::string_view path) const;
    // The path has a keep-active entry later than `date`.
    bool isKeptActive(std::string_view path, Date date) const;

    friend bool operator==(const InactivityPolicy&, const InactivityPolicy&) = default;
};

} // namespace kelvarin

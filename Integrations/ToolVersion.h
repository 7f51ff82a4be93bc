#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

// A tool's version as three numbers, compared major first.
struct ToolVersion {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;

    // The first number in the text with up to two more dot-separated numbers ("pip 24.0 from ..."
    // gives 24.0.0). Absent without digits or when the first number does not fit; a later number
    // that does not fit reads as 0.
    static std::optional<ToolVersion> parse(std::string_view text);
    // "10.2.0".
    std::string description() const;

    friend bool operator==(const ToolVersion&, const ToolVersion&) = default;
    friend auto operator<=>(const ToolVersion&, const ToolVersion&) = default;
};

} // namespace kelvarin

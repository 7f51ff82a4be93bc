/*
 * Finds a dotted version inside free text by skipping to the first digit and collecting runs of
 * digits, and writes one back as text.
 */
#include "Integrations/ToolVersion.h"

#include <charconv>

namespace kelvarin {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t digitsFrom(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    return end;
}

// An overflowing run of digits gives nullopt rather than a wrapped value.
std::optional<std::int64_t> number(std::string_view digits) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<ToolVersion> ToolVersion::parse(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && !isDigit(text[start]))
        ++start;
    if (start == text.size())
        return std::nullopt;
    std::size_t end = digitsFrom(text, start);
    const auto major = number(text.substr(start, end - start));
    if (!major)
        return std::nullopt;
    ToolVersion version{.major = *major};
    // A dot counts only with a digit right after it, and the length test keeps that look ahead
    // inside the text. "v10.2-rc1" sets minor to 2, stops at "-" and leaves patch 0; "24." stays
    // 24.0.0.
    for (auto* part : {&version.minor, &version.patch}) {
        if (end + 1 >= text.size() || text[end] != '.' || !isDigit(text[end + 1]))
            break;
        const auto next = digitsFrom(text, end + 1);
        *part = number(text.substr(end + 1, next - end - 1)).value_or(0);
        end = next;
    }
    return version;
}

std::string ToolVersion::description() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

} // namespace kelvarin

#pragma once

#include <cstddef>
#include <expected>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The newest modification date under a folder, by a live depth-first walk that skips folders with
// excluded names, never enters other file systems or follows a symbolic link, and stops as soon as
// it has seen the stop date. Dates are seconds since 2001-01-01 00:00:00 UTC.
class ProjectActivityReader final {
public:
    struct Failure {
        enum class Kind { unreadable, notAFolder } kind = Kind::unreadable;
        std::string text; // where, for unreadable
        friend bool operator==(const Failure&, const Failure&) = default;
    };

    std::expected<double, Failure>
    newestChange(std::string_view path, const std::vector<std::string>& excludedNames, double stopDate) const;
    // True only for a regular file, not following a final symbolic link; any error gives false.
    static bool isRegularFile(std::string_view path);
};

} // namespace kelvarin

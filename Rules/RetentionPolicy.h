#pragma once

#include "FileSystemPrimitives/EnumText.h"

#include <chrono>
#include <cstdint>

namespace kelvarin {

// Which retention period keeps recently changed items.
enum class RetentionClass { logs, temporary, installers };
template <>
inline constexpr auto enumNames<RetentionClass> = nameTable<RetentionClass>({
    {RetentionClass::logs, "logs"},
    {RetentionClass::temporary, "temporary"},
    {RetentionClass::installers, "installers"},
});

// Days that items of each retention class are kept after their last change.
struct RetentionPolicy {
    std::int64_t logs = 7;
    std::int64_t temporary = 3;
    std::int64_t installers = 30;

    static RetentionPolicy standard() { return RetentionPolicy{}; }

    std::int64_t days(RetentionClass retention) const;
    // `asOf` minus the class's days of 86,400 seconds.
    std::chrono::system_clock::time_point cutoff(RetentionClass retention,
                                                 std::chrono::system_clock::time_point asOf) const;

    friend bool operator==(const RetentionPolicy&, const RetentionPolicy&) = default;
};

} // namespace kelvarin
